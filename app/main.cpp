#include "common/QRCHelper.h"
#include "common/VeltropUtil.h"
#include "core/Startup.h"
#include "core/VtApplication.h"
#include "maps/GeonamesCity.h"
#include "plots/TrayMessageHook.h"
#include "sites/SiteMapBridge.h"
#include "windows/EntryWindow.h"

#include <QDesktopServices>
#include <QFile>
#include <QIcon>
#include <QtDebug>

namespace {
// The city list of the maps, from the program's resources; a missing list only costs the nearest-city
// look-up, so start-up goes on.
void loadGeonames() {
    QFile file(":/geonames/cities5000.txt");
    if (!GeonamesCity::instance()->loadGeonamesCityFile(file))
        qDebug() << "Failed to load the city file" << file.fileName();
}
} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(myMessageOutput);
    VtApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Orvanta");
    QApplication::setApplicationName("Orvanta");
    QApplication::setOrganizationName("Veltrop Geophysics");
    QApplication::setOrganizationDomain("veltrop-geophysics.example");
    QApplication::setApplicationVersion("v2.56.1.3");
    QApplication::setWindowIcon(QIcon(":icons/icon_128.png"));
    TrayMessageHook::setHandler(&VtApplication::pushSavedMessage);
    loadStyleSheet(app);
    loadGeonames();
    // The library and site maps read the group models and the processed sites through it.
    SiteMapBridge::install();

    QRCHelper qrcHelper;
    QDesktopServices::setUrlHandler("qrc", &qrcHelper, "showResource");

    EntryWindow entryWindow(nullptr);
    entryWindow.show();
    VeltropUtil::putWidgetToCenter(&entryWindow, true);
    return app.exec();
}
