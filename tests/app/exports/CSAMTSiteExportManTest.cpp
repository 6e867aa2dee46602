/*
 * Runs CSAMTSiteExportMan end to end. ModalDriver answers its dialog, a scripted file dialog
 * supplies the target, and a tray hook captures announcements. The tests check which workbenches
 * the dialog lists and the manager records. A written file is announced once in the tray. Each
 * failure throws, announces nothing, leaves no override cursor and no target file.
 */
#include "exports/CSAMTSiteExportMan.h"

#include "CsamtExportFixtures.h"

#include "common/VtFileDialog.h"
#include "exports/ExportCSAMTSitesDlg.h"
#include "plots/TrayMessageHook.h"
#include "support/ModalDriver.h"
#include "vtlib/base/VtException.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringListModel>

#include <gtest/gtest.h>

using namespace csamtexport;

namespace {

// Records each tray announcement as "title|message". The destructor removes the handler, so later
// tests do not write into a destroyed object.
struct TrayLog {
    QStringList messages;
    TrayLog() {
        TrayMessageHook::setHandler([this](const QString& t, const QString& m) { messages << t + "|" + m; });
    }
    ~TrayLog() { TrayMessageHook::setHandler(nullptr); }
};

// Makes every file dialog return the one given path until the guard goes out of scope.
struct FileAnswer {
    explicit FileAnswer(const QString& path) {
        VtFileDialog::setAnswerer([path](const VtFileDialog::Request&) { return QStringList{path}; });
    }
    ~FileAnswer() { VtFileDialog::setAnswerer({}); }
};

bool isCsamtDialog(QWidget* w) { return qobject_cast<ExportCSAMTSitesDlg*>(w) != nullptr; }

// Clicks the named button first when one is given, such as the field-export radio button, then
// accepts the dialog.
void press(QWidget* dlg, const char* button) {
    if (button)
        dlg->findChild<QAbstractButton*>(button)->click();
    qobject_cast<QDialog*>(dlg)->accept();
}

} // namespace

TEST(CSAMTSiteExportManTest, AllSitesExportTheWorkbenchesTheModelHolds) {
    csamttest::Project project;
    Station st(project.dir.path(), 10001);
    auto site = st.site(project.sitePath(), "L1_S3", QGeoCoordinate(-31.0, 116.0));
    addWorkbench(*site, "one", {});
    addWorkbench(*site, "two", {});
    addWorkbench(*site, "three", {1});
    // The three new workbenches take ids 1 to 3. Removing "one" leaves the unedited workbench and
    // ids 2 and 3, which is what the export must list.
    site->getMaskModel(CsamtE)->removeWorkbench(1);

    QStringList shown;
    ModalDriver driver;
    // The list is read from the dialog before rejecting it. The null site in the input adds no
    // entry to that list.
    driver.then(isCsamtDialog, [&](QWidget* w) {
        auto* view = w->findChild<QAbstractItemView*>("sitesListView");
        shown = qobject_cast<QStringListModel*>(view->model())->stringList();
        qobject_cast<QDialog*>(w)->reject();
    });
    CSAMTSiteExportMan man;
    man.exportAllSites({site, QSharedPointer<CSAMTProcessSite>()});
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(man.chosenSites().value(site), (QList<unsigned>{0, 2, 3}));
    EXPECT_EQ(shown, (QStringList{"L1_S3 - Unedited", "L1_S3 - two", "L1_S3 - three"}));

    // Nothing to export: no dialog at all.
    CSAMTSiteExportMan::runExportAll({});
    CSAMTSiteExportMan::runExport({{QSharedPointer<CSAMTProcessSite>(), {0}}});
}

TEST(CSAMTSiteExportManTest, WrittenFileIsAnnouncedAndFailuresAreNot) {
    csamttest::Project project;
    Station st(project.dir.path(), 10001);
    auto site = st.site(project.sitePath(), "A", QGeoCoordinate(-31.0, 116.0));
    setOutput(*site, 0, {8.0}, Degrees, 10.0, 1.0);
    const QString root = QString::fromStdString(project.dir.path());
    TrayLog tray;
    {
        const QString out = root + "/data.csv";
        FileAnswer answer(out);
        ModalDriver driver;
        driver.then(isCsamtDialog, [](QWidget* w) { press(w, nullptr); });
        CSAMTSiteExportMan::runExport({{site, {0}}});
        EXPECT_TRUE(QFile::exists(out));
        // The announcement path uses native separators, so it is compared through
        // QDir::toNativeSeparators.
        EXPECT_EQ(tray.messages, QStringList{"CSV Saved|CSV saved to " + QDir::toNativeSeparators(out)});
    }
    struct Failure {
        QString target;
        const char* choice;
        QString recordingPath; // replaces the site's recording folder when set
    };
    // The first failure writes site data into a folder that does not exist. The second picks field
    // export after the recording path is pointed at a missing folder.
    const QList<Failure> failures = {
        {root + "/removed/data.csv", nullptr, QString()},
        {root + "/fields.csv", "ExportFieldRadioButton", root + "/gone/10001_2020-01-02-030405"},
    };
    for (const Failure& f : failures) {
        tray.messages.clear();
        if (!f.recordingPath.isEmpty())
            st.rec.rec.set(RecordingDataCol::FilePath, f.recordingPath);
        FileAnswer answer(f.target);
        ModalDriver driver;
        driver.then(isCsamtDialog, [&](QWidget* w) { press(w, f.choice); });
        // Each failure must reach the caller as a VtException, with no tray message, the override
        // cursor restored and no file at the target.
        EXPECT_THROW(CSAMTSiteExportMan::runExport({{site, {0}}}), VtException) << f.target.toStdString();
        EXPECT_TRUE(tray.messages.isEmpty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(QFile::exists(f.target));
    }
}
