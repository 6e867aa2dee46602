// The tools the processed-MT page reaches through the project window's services.
#include "windows/MTSiteTabServices.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sitebrowser/ProcessSiteTab.h"

#include "support/SyntheticProcessedSites.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Answers every box and keeps its title and text.
struct Boxes : MessageBoxPresenter {
    Boxes() : previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~Boxes() override { VtExceptionHandler::setPresenter(previous); }
    int execBox(QMessageBox& box) override {
        shown << box.windowTitle() + ": " + box.text();
        return QMessageBox::Ok;
    }
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        shown << title + ": " + text;
    }
    QStringList shown;
    MessageBoxPresenter* previous;
};

} // namespace

// The cross-power file went after the project opened: the editor cannot open, and the user
// reads why in one box, not followed by one that calls the editor missing from this version.
TEST(MTSiteTabServicesTest, AnEditorThatCannotOpenIsReportedOnce) {
    QSettings().remove("ProcessSiteManager");
    orvtest::ProcessedProject project;
    const QSharedPointer<MTProcessSite> site = project.writeMTSite("Alpha", orvtest::siteUuid(1));
    ASSERT_TRUE(site);
    ProcessDataModel model;
    model.insertSites(QList<QSharedPointer<MTProcessSite>>{site});
    ProcessSiteLoader loader(project.path());
    MTSiteTabServices services;
    ProcessSiteTab tab(nullptr, &model, &loader, project.path());
    tab.setServices(&services);
    Boxes boxes;

    ASSERT_TRUE(QFile::remove(site->getPath("xp.bin")));
    tab.startEditing({site->getUuid(), 0});

    ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.join("\n").toStdString();
    EXPECT_TRUE(boxes.shown[0].startsWith("The cross-power editor: The cross-power editor could not be opened: "))
        << boxes.shown[0].toStdString();
    EXPECT_TRUE(tab.getXPeditorsOpenList().isEmpty());
}
