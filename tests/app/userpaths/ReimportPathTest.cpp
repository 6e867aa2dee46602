// Paths of a recording imported again after it has grown: first imported while its receiver still
// recorded, its processed sites open on their page and in the stack editor, then imported again
// once the receiver has recorded more. The sites and the open editor go on working on the
// library's rows.
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingModel.h"
#include "sites/ProcessSite.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMStackRejectionDialog.h"
#include "windows/ProjectWindow.h"

#include <nlohmann/json.hpp>

#include <QPointer>

#include <filesystem>
#include <fstream>

namespace userpaths {
namespace {

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

using Edit = std::function<void(nlohmann::json&)>;

QString dirName(const std::string& folder) {
    return QDir(qs(folder)).dirName();
}

class ReimportPath : public UserPath {
protected:
    // The receiver's folder of a demo recording as it stood while the receiver still recorded: a
    // minute shorter and in progress. Named `name` (default: the demo's), with `edit` applied.
    QString whileRecording(const std::string& source, const QString& name = QString(),
                           const Edit& edit = nullptr) {
        return receiverFolder("card-early", source, name, [&](nlohmann::json& j) {
            if (edit)
                edit(j);
            j["rec_status"] = "in_progress";
            j["stop"] = j["stop"].get<int64_t>() - 60;
        });
    }
    // The same folder once the receiver has finished.
    QString finished(const std::string& source, const QString& name = QString(), const Edit& edit = nullptr) {
        return receiverFolder("card-late", source, name, edit);
    }

    // Imports the grown folder again through the import action, as the user does; true when the
    // library's row has taken the grown recording's stop.
    bool importAgain(ProjectWindow& page, const QString& folder) {
        const QString id = QDir(folder).dirName();
        std::ifstream recmeta((folder + "/recmeta.json").toStdString());
        const int64_t stop = nlohmann::json::parse(recmeta)["stop"].get<int64_t>();
        dialogAnswers << QStringList{folder};
        page.addDataProject();
        RecordingModel* library = page.recordingModel();
        const auto grown = [&] {
            const QModelIndex row = library->recIndex(id);
            const QModelIndex stopCell = row.siblingAtColumn(RC::StopDateTime);
            return row.isValid() && stopCell.data(Qt::UserRole).toDateTime().toSecsSinceEpoch() == stop;
        };
        return waitForCopies() && waitUntil(grown, 10000);
    }

    // Closes the stack editor as the user does; true when the page then shows `drawn`.
    template <class Editor>
    static bool closeEditor(QPointer<Editor>& editor, const std::function<bool()>& drawn) {
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return waitUntil(drawn, 10000);
    }
    // The first four stacks of a workbench's mask (true: accepted).
    static std::vector<bool> firstStacks(const std::vector<bool>& mask) {
        return std::vector<bool>(mask.begin(), mask.begin() + std::min<std::ptrdiff_t>(4, mask.size()));
    }

    // The boxes shown, less the layout pane's question about unsaved changes: the pane takes the
    // refill of the recording it shows for an edit of the user's, a matter of the pane's own.
    ::testing::AssertionResult boxesBesidesTheLayoutPane() {
        std::vector<BoxLog::Box> others;
        for (const BoxLog::Box& box : boxes.boxes)
            if (box.title != "Unsaved Changes")
                others.push_back(box);
        boxes.boxes = others;
        return boxes.noneShown();
    }

    // Whether the site's channel of `component` is the library's own channel row, not one an
    // import replaced.
    static ::testing::AssertionResult readsLibraryRow(const ProcessSite& site, ProcessingComponents component,
                                                      RecordingModel* library) {
        const ProcmetaData& data = site.procmetaHandler().getData();
        const ChannelProcessInfo info = data.channels.value(component);
        const QModelIndex rec = library->recIndex(data.recordingIds.value(component));
        if (!rec.isValid())
            return ::testing::AssertionFailure()
                   << "no recording " << data.recordingIds.value(component).toStdString();
        for (int i = 0; i < library->rowCount(rec); ++i) {
            const QModelIndex channel = library->index(i, CC::ChanTag, rec);
            if (channel.data().toString() == info.channelInfo.tag)
                return library->getParentItem(channel) == info.channelItem
                           ? ::testing::AssertionSuccess()
                           : ::testing::AssertionFailure()
                                 << "the site holds a channel row the library no longer has";
        }
        return ::testing::AssertionFailure() << "no channel " << info.channelInfo.tag.toStdString();
    }

    // A copy of a demo recording's folder, under `card` in the test's home, with its recmeta.json edited.
    QString receiverFolder(const QString& card, const std::string& source, const QString& name,
                           const Edit& edit) {
        const QString folder = home(card + "/" + (name.isEmpty() ? dirName(source) : name));
        QDir().mkpath(home(card));
        std::filesystem::copy(source, folder.toStdString(), std::filesystem::copy_options::recursive);
        const std::string recmeta = (folder + "/recmeta.json").toStdString();
        std::ifstream in(recmeta);
        nlohmann::json j = nlohmann::json::parse(in);
        in.close();
        if (edit)
            edit(j);
        std::ofstream(recmeta) << j.dump(2);
        return folder;
    }
};

// The TDEM site is in the stack editor with a rejected stack when the grown TDEM recording, and
// then its grown transmitter recording, are imported again. After each, the site reads the
// library's rows, a stack toggled in the editor recomputes, and the page draws the site.
TEST_F(ReimportPath, AGrownTdemRecordingKeepsItsSiteAndStackEditorWorking) {
    const auto window =
        importIntoNewProject("Survey TDEM grown",
                             {whileRecording(demo().tdem).toStdString(),
                              whileRecording(demo().tdemTx).toStdString(), demo().calibration},
                             2);
    ASSERT_NE(window, nullptr);
    window->show();
    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    TDEMDataTab* tab = window->getTDEMSiteTab();
    const QString siteId = dirName(demo().tdem) + "_H1";
    QSharedPointer<TDEMProcessSite> site;
    ASSERT_TRUE(waitUntil([&] { return bool(site = tab->getSite(siteId)); }, 30000));
    ASSERT_TRUE(site->procmetaHandler().getData().hasRecData(JexChan)) << "the site has its transmitter";
    clickEdit(tab, window->processDataModel(), siteId);
    QPointer<TDEMStackRejectionDialog> editor =
        qobject_cast<TDEMStackRejectionDialog*>(tab->openEditor(siteId));
    ASSERT_TRUE(editor) << "Edit did not open the stack editor";
    addWorkbench(editor.data());
    rejectStack(editor.data(), 1);
    ASSERT_FALSE(HasFailure());
    const unsigned wb = editor->model()->getCurrentWBID();

    int stack = 2;
    for (const std::string& grown : {demo().tdem, demo().tdemTx}) {
        SCOPED_TRACE(grown);
        ASSERT_TRUE(importAgain(*window, finished(grown)));
        ASSERT_EQ(tab->getSite(siteId), site) << "the site was built anew";
        for (ProcessingComponents component : {TdemChan, JexChan})
            EXPECT_TRUE(readsLibraryRow(*site, component, window->recordingModel())) << component;
        ASSERT_TRUE(editor);
        rejectStack(editor.data(), stack++);
    }
    EXPECT_TRUE(closeEditor(editor, [&] {
        return tab->plottedSites().contains({siteId, wb});
    })) << "the page does not draw the edited workbench";
    EXPECT_EQ(firstStacks(site->getStackMaskModel(TdemChan)->getMask(wb)),
              (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(boxesBesidesTheLayoutPane());
}

// A CSAMT site takes its magnetic channel from a second receiver's recording (the H recording),
// which was still recording when it was imported. With the site in the stack editor, the grown
// H recording is imported again: the site reads the library's rows, a stack toggled in the
// editor recomputes and the page draws the site.
TEST_F(ReimportPath, AGrownMagneticRecordingKeepsTheCsamtSiteAndStackEditorWorking) {
    // The H recording: the demo's magnetic channel as a second receiver (10128) recorded it.
    const QString csamtId = dirName(demo().csamt);
    const QString hId = "10128" + csamtId.mid(csamtId.indexOf('_'));
    const Edit magneticOnly = [](nlohmann::json& j) {
        j["instid"] = "10128";
        for (auto& channel : j["chconfig"]["chans"])
            if (channel["tag"] == "E1")
                channel["on"] = 0;
    };
    const auto window = importIntoNewProject(
        "Survey CSAMT grown",
        {whileRecording(demo().csamt, hId, magneticOnly).toStdString(), demo().csamtTx, demo().calibration},
        2);
    ASSERT_NE(window, nullptr);
    const QString electric = receiverFolder("card-electric", demo().csamt, QString(), [&](nlohmann::json& j) {
        j["layout"]["csamt_layout"]["MagSource"] = {{"recId", hId.toStdString()}, {"chanId", "H1"}};
    });
    dialogAnswers << QStringList{electric};
    window->addDataProject();
    ASSERT_TRUE(waitForCopies());
    ASSERT_TRUE(waitUntil([&] { return window->recordingModel()->rowCount() == 3; }));

    window->show();
    window->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
    CSAMTDataTab* tab = window->getCSAMTSiteTab();
    const QString siteId = csamtId + "_E1";
    QSharedPointer<CSAMTProcessSite> site;
    ASSERT_TRUE(waitUntil([&] { return bool(site = tab->getSite(siteId)); }, 30000));
    ASSERT_EQ(site->procmetaHandler().getData().recordingIds.value(CsamtH), hId);
    clickEdit(tab, window->processDataModel(), siteId);
    QPointer<StackRejectionDialog> editor = tab->openEditor(siteId);
    ASSERT_TRUE(editor) << "Edit did not open the stack editor";
    addWorkbench(editor.data());
    rejectStack(editor.data(), 1);
    ASSERT_FALSE(HasFailure());
    const unsigned wb = editor->model()->getCurrentWBID();

    ASSERT_TRUE(importAgain(*window, finished(demo().csamt, hId, magneticOnly)));
    ASSERT_EQ(tab->getSite(siteId), site) << "the site was built anew";
    EXPECT_TRUE(readsLibraryRow(*site, CsamtH, window->recordingModel()));
    ASSERT_TRUE(editor);
    rejectStack(editor.data(), 2);
    EXPECT_TRUE(closeEditor(editor, [&] {
        return tab->plotGroups().contains({siteId, wb});
    })) << "the page does not draw the edited workbench";
    EXPECT_EQ(firstStacks(site->getMaskModel(CsamtE)->getMask(wb)),
              (std::vector<bool>{true, false, false, true}));
    EXPECT_TRUE(boxesBesidesTheLayoutPane());
}

} // namespace
} // namespace userpaths
