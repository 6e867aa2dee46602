// Both dialogs open at a size that holds their whole form; with ORV_SCREENSHOT_DIR set the
// test also leaves a picture of each for a look by eye.
#include "live/DialogLiveInstMonitoring.h"
#include "live/VtRemoteControlDialog.h"

#include "support/WidgetFit.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Shows the dialog and lets the event loop run 50 ms so the layout settles, then checks its size
// against the minimum size hint and that no text is cut. Every failure names the dialog. A picture
// is saved only when the folder variable is non-empty.
void expectFits(QDialog& dialog, const char* name) {
    dialog.show();
    QTest::qWait(50);
    const QSize hint = dialog.minimumSizeHint();
    EXPECT_GE(dialog.width(), hint.width()) << name;
    EXPECT_GE(dialog.height(), hint.height()) << name;
    const QStringList cut = orvtest::cutTexts(&dialog);
    EXPECT_TRUE(cut.isEmpty()) << name << "\n" << orvtest::lines(cut);
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        dialog.grab().save(QDir(folder).filePath(QString::fromLatin1(name) + ".png"));
}
} // namespace

TEST(LiveDialogsLook, BothDialogsHoldTheirWholeForm) {
    // Stored values from earlier runs are cleared first, so the fields hold only the texts set
    // below.
    QSettings().remove(VtRemoteControlDialog::SETTINGS_GROUP);
    VtRemoteControlDialog remote;
    remote.findChild<QLineEdit*>("lineEditHost")->setText("broker.example.org");
    remote.findChild<QLineEdit*>("lineEditUser")->setText("field");
    remote.findChild<QLineEdit*>("lineEditPassword")->setText("secret");
    remote.findChild<QLineEdit*>("lineEditTopic")->setText("receivers/rx-17/config");
    // The fields are filled with long texts before the check, so the layout is measured with them.
    expectFits(remote, "remote-control");

    DialogLiveInstMonitoring monitor;
    monitor.setHost("192.168.1.40");
    monitor.findChild<QLineEdit*>("lineEditInstrumentId")->setText("2147483647");
    expectFits(monitor, "live-monitor");
}
