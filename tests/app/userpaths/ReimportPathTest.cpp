// Paths of a recording imported again after it has grown: first imported while its receiver still
// recorded, its processed sites open on their page and in the stack editor, then imported again
// once the receiver has recorded more. The sites and the open editor go on working on the
// library's rows.
#include "SiteTreeClick.h"
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VtMessageWidget.h"
#include "csamt/CSAMTDataTab.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "fieldqc/EvaluateSelectType.h"
#include "fieldqc/InstrumentSelfCheck.h"
#include "receditors/TdemMagMetaWidget.h"
#include "recmeta/RecDataIO.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingModel.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "sites/ProcessSite.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMStackRejectionDialog.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/recording/ChannelMap.h"
#include "windows/EntryWindow.h"
#include "windows/ProjectWindow.h"

#include <nlohmann/json.hpp>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>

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
                           const Edit& edit = nullptr, const QString& card = "card-early") {
        return receiverFolder(card, source, name, [&](nlohmann::json& j) {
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

    // Imports the folder again through the import action, as the user does, when the import
    // leaves the library's row as it was; true once the import's box was shown.
    bool importAgainTold(ProjectWindow& page, const QString& folder) {
        const size_t shown = boxes.boxes.size();
        dialogAnswers << QStringList{folder};
        page.addDataProject();
        return waitForCopies() && waitUntil([&] { return boxes.boxes.size() > shown; }, 10000);
    }

    // The demo's TDEM recording, imported while it still recorded with its transmitter recording
    // into a new project with the recording's TDEM site; null (and a failure) when
    // the site does not come.
    std::unique_ptr<ProjectWindow> tdemWithSite(const QString& project, const QString& card,
                                                QSharedPointer<TDEMProcessSite>& site) {
        const QString early = whileRecording(demo().tdem, QString(), nullptr, card);
        auto window =
            importIntoNewProject(project, {early.toStdString(), demo().tdemTx, demo().calibration}, 2);
        if (!window)
            return nullptr;
        const QString siteId = dirName(demo().tdem) + "_H1";
        EXPECT_TRUE(waitUntil([&] { return bool(site = window->getTDEMSiteTab()->getSite(siteId)); }, 30000));
        return site ? std::move(window) : nullptr;
    }

    // The user's click on the recording's bar on the library's timeline, which shows it in the
    // layout pane.
    static void clickTimelineBar(ProjectWindow& page, const QString& id) {
        Timeline* timeline = page.timeline();
        ASSERT_TRUE(waitUntil([&] { return timeline->bar(id) != nullptr; }));
        TimelineItem* bar = timeline->bar(id);
        timeline->ensureVisible(bar);
        QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                          timeline->mapFromScene(bar->sceneBoundingRect().center()));
        const QModelIndex shown = page.layoutPanel()->getCurrentIndex();
        ASSERT_EQ(shown.siblingAtColumn(RC::UniqueID).data().toString(), id) << "the pane does not show it";
    }
    // The demo's TDEM recording, imported while it still recorded into a new project whose page
    // shows it in the layout pane, as the user's click on the timeline leaves it.
    std::unique_ptr<ProjectWindow> tdemShownInThePane(const QString& project) {
        auto window = importIntoNewProject(project, {whileRecording(demo().tdem).toStdString()}, 1);
        if (!window)
            return nullptr;
        window->resize(1366, 768);
        window->show();
        clickTimelineBar(*window, dirName(demo().tdem));
        return HasFailure() ? nullptr : std::move(window);
    }

    // Cuts the stacked file of each channel of the receiver's folder to its first `stacks` stacks,
    // as the receiver had written them by then.
    static void keepFirstStacks(const QString& folder, unsigned stacks) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.toStdString())) {
            if (entry.path().extension() != ".stacked")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            const auto u32 = [&](size_t at) {
                return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                       uint32_t(bytes[at + 3]) << 24;
            };
            // A 128-byte header, then per stack 24 bytes of header (sample count at 20) and the samples.
            size_t end = 128;
            for (unsigned i = 0; i < stacks && end + 24 <= bytes.size(); ++i)
                end += 24 + size_t(u32(end + 20)) * 4;
            ASSERT_LT(end, bytes.size()) << "the file holds no more than " << stacks << " stacks";
            std::filesystem::resize_file(entry.path(), end);
        }
    }

    // Field QC's Self Test on the card, started from the entry window's Evaluate as in the field:
    // it opens the card for writing, which leaves the program's own metadata copy in it.
    void selfTestOn(const QString& card) {
        dialogAnswers << QStringList{card};
        EntryWindow entry;
        entry.show();
        ModalDriver driver(30000);
        driver
            .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
                  [](QWidget* w) { w->findChild<QPushButton*>("pushButtonSelfTest")->click(); })
            .then([](QWidget* w) { return qobject_cast<InstrumentSelfCheck*>(w) != nullptr; },
                  [](QWidget* w) { w->close(); });
        entry.findChild<QPushButton*>("pushButtonEvaluate")->click();
        ASSERT_TRUE(driver.done());
        ASSERT_TRUE(QFile::exists(card + "/" + RecDataIO::OwnFileName))
            << "the Self Test left no copy on the card";
    }

    // The project's page with the demo's TDEM recording imported while it still recorded; null
    // (and a failure) when it does not come.
    std::unique_ptr<ProjectWindow> tdemWhileRecordingIn(const Project& project) {
        auto window = std::make_unique<ProjectWindow>(project);
        dialogAnswers << QStringList{whileRecording(demo().tdem)};
        window->addDataProject();
        const bool imported =
            waitForCopies() && waitUntil([&] { return window->recordingModel()->rowCount() == 1; });
        EXPECT_TRUE(imported);
        return imported ? std::move(window) : nullptr;
    }

    // The project's page opened again, as after the program was restarted; null (and a failure)
    // when its library does not come back with `rows` recordings.
    static std::unique_ptr<ProjectWindow> reopened(std::unique_ptr<ProjectWindow> window,
                                                   const Project& project, int rows) {
        window.reset();
        auto again = std::make_unique<ProjectWindow>(project);
        const bool loaded = waitUntil([&] { return again->recordingModel()->rowCount() == rows; });
        EXPECT_TRUE(loaded) << again->recordingModel()->rowCount() << " recordings after the reopen";
        return loaded ? std::move(again) : nullptr;
    }

    static QStringList channelTags(RecordingModel* library, const QString& id) {
        QStringList tags;
        const QModelIndex rec = library->recIndex(id);
        for (int i = 0; i < library->rowCount(rec); ++i)
            tags << library->index(i, CC::ChanTag, rec).data().toString();
        return tags;
    }

    // The receiver model's default channel map, as the recovery program writes it when it rebuilds
    // the metadata: other channels than the demo recording's.
    static void receiversDefaultMap(nlohmann::json& j) {
        ChannelMap map;
        ASSERT_TRUE(map.loadFromReceiverType(findReceiverType(j["receiver_model"].get<std::string>())));
        nlohmann::json mapping = nlohmann::json::array();
        for (const std::string& tag : map.getChannelTagList())
            mapping.push_back({{"tag", tag}, {"idx", map[tag]}});
        ASSERT_GT(mapping.size(), 1u) << "the receiver's default is the recording's own map";
        j["channel_map"]["mapping"] = mapping;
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
    EXPECT_TRUE(boxes.noneShown());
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
    EXPECT_TRUE(boxes.noneShown());
}

// The TDEM recording grows after its first import: its site on the TDEM page takes the grown
// recording's stop and stacks once it is imported again, and the page draws it from all of them.
TEST_F(ReimportPath, AGrownTdemRecordingShowsItsNewSpanAndStacksOnTheTdemPage) {
    const QString early = whileRecording(demo().tdem);
    keepFirstStacks(early, 10);
    ASSERT_FALSE(HasFailure());
    const auto window =
        importIntoNewProject("Survey TDEM span", {early.toStdString(), demo().tdemTx, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->resize(1366, 768);
    window->show();
    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    TDEMDataTab* tab = window->getTDEMSiteTab();
    const QString siteId = dirName(demo().tdem) + "_H1";
    QSharedPointer<TDEMProcessSite> site;
    ASSERT_TRUE(waitUntil([&] { return bool(site = tab->getSite(siteId)); }, 30000));
    clickSiteRow(tab, window->processDataModel(), siteId);
    ASSERT_TRUE(waitUntil([&] { return tab->plottedSites().contains({siteId, 0}); }, 10000));
    ASSERT_EQ(site->getStackMaskModel(TdemChan)->stackCount(), 10);

    const int drawnBefore = site->computationCount();

    ASSERT_TRUE(importAgain(*window, finished(demo().tdem)));
    const QModelIndex rec = window->recordingModel()->recIndex(dirName(demo().tdem));
    const QModelIndex row = window->processDataModel()->indexOfSite(siteId);
    for (const auto& [column, recColumn] : {std::pair{StopColumn, RC::StopDateTime}, {DurationColumn, RC::Duration}})
        EXPECT_EQ(row.siblingAtColumn(column).data(Qt::UserRole).toLongLong(),
                  column == StopColumn ? rec.siblingAtColumn(recColumn).data(Qt::UserRole).toDateTime().toSecsSinceEpoch()
                                       : rec.siblingAtColumn(recColumn).data(Qt::UserRole).toLongLong())
            << "column " << column;
    StackRejectionModel* stacks = site->getStackMaskModel(TdemChan);
    EXPECT_EQ(stacks->stackCount(), 20);
    EXPECT_EQ(stacks->rowCount(stacks->indexByID(0, 0)), 20) << "the stack list of the unedited workbench";
    // The page draws the site again, from all twenty stacks.
    EXPECT_GT(site->computationCount(), drawnBefore);
    EXPECT_TRUE(tab->plottedSites().contains({siteId, 0}));
    EXPECT_EQ(site->getProcessingMeta(0).stackMask.size(), 20u);
    EXPECT_TRUE(boxes.noneShown());
}

// The recording shown in the layout pane is imported again once grown: the pane's form refilled
// from the grown recording is no edit of the user's, so the pane says nothing of edits and asks
// nothing when the user moves on to another recording.
TEST_F(ReimportPath, ARecordingShownInTheLayoutPaneIsImportedAgainWithoutAQuestion) {
    const auto window = tdemShownInThePane("Survey pane");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(importAgain(*window, finished(demo().tdem)));
    EXPECT_FALSE(window->layoutPanel()->findChild<QWidget*>("layoutMessage")->isVisible())
        << "the pane shows its bar of unsaved edits";

    const QString other = finished(demo().tdemTx);
    dialogAnswers << QStringList{other};
    window->addDataProject();
    ASSERT_TRUE(waitForCopies() && waitUntil([&] { return window->recordingModel()->rowCount() == 2; }));
    clickTimelineBar(*window, dirName(demo().tdemTx));
    EXPECT_TRUE(boxes.noneShown());
}

// Notes and a sensor serial number the user typed into the pane and did not save yet are asked
// about when the grown recording is imported again, and saving keeps them.
TEST_F(ReimportPath, EditsTypedInTheLayoutPaneAreAskedAboutAndKeptWhenTheRecordingIsImportedAgain) {
    const auto window = tdemShownInThePane("Survey edits");
    ASSERT_NE(window, nullptr);
    auto* notes = window->layoutPanel()->findChild<QPlainTextEdit*>("edtNotes");
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes, " loop re-laid at 17:05");
    const QString typedNotes = notes->toPlainText();
    auto* panel = window->layoutPanel()->findChild<TdemMagMetaWidget*>();
    auto* serial = qobject_cast<QLineEdit*>(panel->row("H1")->widget(TdemMagMetaWidget::SerialCol));
    ASSERT_NE(serial, nullptr);
    serial->selectAll();
    QTest::keyClicks(serial, "4321");

    ButtonAnswer save(boxes, "&Save changes");
    ASSERT_TRUE(importAgain(*window, finished(demo().tdem)));
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
    EXPECT_EQ(boxes.boxes[0].title, "Unsaved Changes");
    RecordingModel* library = window->recordingModel();
    const QModelIndex rec = library->recIndex(dirName(demo().tdem));
    EXPECT_EQ(rec.siblingAtColumn(RC::Notes).data().toString().toStdString(), typedNotes.toStdString());
    EXPECT_EQ(library->index(0, CC::ChanSensorSerial, rec).data().toInt(), 4321);
}

// The grown recording's metadata lists other channels than the library's rows hold: the receiver
// model's default channel map, as the recovery program writes it when it rebuilds the metadata,
// or a map the program refuses. The import keeps the recording's rows, its metadata copy and the
// TDEM site on the rows, and its warnings name the recording and the reason.
TEST_F(ReimportPath, GrownMetadataWithOtherChannelsKeepsTheRowsAndTheSiteAndSaysWhy) {
    struct Case {
        const char* name;
        Edit edit;
        QString reason;
    };
    const Edit defaultMap = receiversDefaultMap;
    const Edit tooManyChannels = [](nlohmann::json& j) {
        nlohmann::json& mapping = j["channel_map"]["mapping"];
        for (int idx = static_cast<int>(mapping.size()); idx < 9; ++idx)
            mapping.push_back({{"tag", "X" + std::to_string(idx)}, {"idx", idx}});
    };
    const Case cases[] = {
        {"the receiver's default channel map", defaultMap, "its channels would change from H1 to "},
        {"a channel map the program refuses", tooManyChannels,
         "The recording metadata lists more channels than any receiver has (9, "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        QSharedPointer<TDEMProcessSite> site;
        const auto window =
            tdemWithSite(QString("Survey channels %1").arg(n), QString("card-early-%1").arg(n), site);
        ASSERT_NE(window, nullptr);
        RecordingModel* library = window->recordingModel();
        const QModelIndex rec = library->recIndex(dirName(demo().tdem));
        const QString copy =
            rec.siblingAtColumn(RC::FilePath).data().toString() + "/" + RecDataIO::OwnFileName;
        QFile before(copy);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray copyBefore = before.readAll();
        const qint64 stopBefore =
            rec.siblingAtColumn(RC::StopDateTime).data(Qt::UserRole).toDateTime().toSecsSinceEpoch();
        std::vector<RecordingTreeItem*> rows;
        for (int i = 0; i < library->rowCount(rec); ++i)
            rows.push_back(library->getParentItem(library->index(i, 0, rec)));

        boxes.boxes.clear();
        const QString grown = receiverFolder(QString("card-late-%1").arg(n), demo().tdem, QString(), c.edit);
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(importAgainTold(*window, grown));
        std::vector<RecordingTreeItem*> rowsAfter;
        for (int i = 0; i < library->rowCount(rec); ++i)
            rowsAfter.push_back(library->getParentItem(library->index(i, 0, rec)));
        EXPECT_EQ(rowsAfter, rows) << "the channel rows were replaced";
        EXPECT_EQ(window->getTDEMSiteTab()->getSite(dirName(demo().tdem) + "_H1"), site);
        EXPECT_TRUE(readsLibraryRow(*site, TdemChan, library));
        EXPECT_EQ(rec.siblingAtColumn(RC::StopDateTime).data(Qt::UserRole).toDateTime().toSecsSinceEpoch(),
                  stopBefore);
        QFile after(copy);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), copyBefore) << "the metadata copy no longer matches the rows";

        ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
        const QString details = boxes.boxes[0].details;
        EXPECT_TRUE(details.contains("imported again, but their new metadata was not taken"))
            << details.toStdString();
        EXPECT_TRUE(details.contains(window->projectPath() + "/" + dirName(demo().tdem) + ": " + c.reason))
            << details.toStdString();
    }
}

// The TDEM recording, imported while it still recorded, gets notes and a sensor serial number
// typed and saved in the layout pane. Field QC's Self Test then runs on the finished card, which
// leaves the program's metadata copy on it, and the card is imported again: the library takes
// the grown recording and keeps the project's edits, also once the project is opened again.
TEST_F(ReimportPath, EditsSavedInTheProjectSurviveTheImportOfACardThatFieldQcOpened) {
    const Project project = newProject("Survey card copy");
    auto window = tdemWhileRecordingIn(project);
    ASSERT_NE(window, nullptr);
    window->resize(1366, 768);
    window->show();
    const QString id = dirName(demo().tdem);
    clickTimelineBar(*window, id);
    ASSERT_FALSE(HasFailure());
    DialogLayout* pane = window->layoutPanel();
    auto* notes = pane->findChild<QPlainTextEdit*>("edtNotes");
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes, " loop re-laid at 17:05");
    const QString typedNotes = notes->toPlainText();
    auto* serial = qobject_cast<QLineEdit*>(
        pane->findChild<TdemMagMetaWidget*>()->row("H1")->widget(TdemMagMetaWidget::SerialCol));
    ASSERT_NE(serial, nullptr);
    serial->selectAll();
    QTest::keyClicks(serial, "4321");
    pane->findChild<VtMessageWidget*>("layoutMessage")->buttonForRole(VtMessageWidget::AcceptRole)->click();

    const QString card = finished(demo().tdem);
    selfTestOn(card);
    ASSERT_FALSE(HasFailure());

    const auto edited = [&](RecordingModel* library, const char* when) {
        const QModelIndex rec = library->recIndex(id);
        EXPECT_EQ(rec.siblingAtColumn(RC::Notes).data().toString().toStdString(), typedNotes.toStdString())
            << when;
        EXPECT_EQ(library->index(0, CC::ChanSensorSerial, rec).data().toInt(), 4321) << when;
    };
    EXPECT_TRUE(importAgain(*window, card)) << "the library did not take the grown recording";
    edited(window->recordingModel(), "after the import");
    EXPECT_TRUE(boxes.noneShown());

    window = reopened(std::move(window), project, 1);
    ASSERT_NE(window, nullptr);
    edited(window->recordingModel(), "after the reopen");
}

// A recording whose folder in the project holds no metadata copy of the program's own is imported
// again with metadata that lists other channels. The import is refused, and it leaves the folder
// as it was: once the project is opened again the recording has its earlier channels. The box
// names the step that takes the grown recording in.
TEST_F(ReimportPath, ARefusedReimportLeavesAFolderWithoutItsOwnCopyAsItWas) {
    const Project project = newProject("Survey refused");
    auto window = tdemWhileRecordingIn(project);
    ASSERT_NE(window, nullptr);
    const QString id = dirName(demo().tdem);
    const QString folder = window->projectPath() + "/" + id;
    ASSERT_TRUE(QFile::remove(folder + "/" + RecDataIO::OwnFileName));
    const auto filesBefore = checksums(folder);
    const QStringList channelsBefore = channelTags(window->recordingModel(), id);
    ASSERT_FALSE(channelsBefore.isEmpty());

    const QString grown = receiverFolder("card-late", demo().tdem, QString(), receiversDefaultMap);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(importAgainTold(*window, grown));
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
    const QString details = boxes.boxes[0].details;
    EXPECT_TRUE(details.contains(folder + ": its channels would change")) << details.toStdString();
    EXPECT_TRUE(details.contains("delete it from the library and import its folder again"))
        << details.toStdString();
    // The advice says what the deletion costs this TDEM recording.
    for (const char* cost : {"the edits made to it in the layout pane", "the stack masks of its TDEM sites",
                             "its copy in the project with the files in its attachments folder"})
        EXPECT_TRUE(details.contains(cost)) << "not told: " << cost << "\n" << details.toStdString();
    EXPECT_EQ(copytest::sumsDiffer(checksums(folder), filesBefore), "");

    window = reopened(std::move(window), project, 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(channelTags(window->recordingModel(), id), channelsBefore);
}

// The project's metadata copy of a recording imported while it still recorded was damaged
// (cut short while being written) before the grown recording was imported again: the copy is
// replaced, kept beside it under its own name, and the import's warnings say so.
TEST_F(ReimportPath, ADamagedMetadataCopyReplacedByAGrownRecordingIsKeptAndNamed) {
    const auto window =
        importIntoNewProject("Survey damaged", {whileRecording(demo().tdem).toStdString()}, 1);
    ASSERT_NE(window, nullptr);
    const QString folder = window->projectPath() + "/" + dirName(demo().tdem);
    const QByteArray damaged = "{\"version\": 12, \"layout\": {\"Notes\": \"loop re-laid at 17";
    {
        QFile own(folder + "/" + RecDataIO::OwnFileName);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write(damaged);
    }

    ASSERT_TRUE(importAgain(*window, finished(demo().tdem)));
    const QString kept = folder + "/" + RecDataIO::OwnFileName + ".damaged";
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly)) << "the damaged copy is gone";
    EXPECT_EQ(keptFile.readAll(), damaged);
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }));
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
    const QString details = boxes.boxes[0].details;
    EXPECT_TRUE(details.contains("metadata copies of the following recordings were damaged"))
        << details.toStdString();
    EXPECT_TRUE(details.contains(folder + ": the damaged copy is kept as orvanta_recmeta.json.damaged"))
        << details.toStdString();
}

} // namespace
} // namespace userpaths
