// The recording library's layout pane as a user meets it: edits typed into it and asked about
// while imports land, its details and buttons on a small screen, and the mouse wheel over it.
#include "UserPathFixture.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "receditors/TdemMagMetaWidget.h"
#include "recordings/MapTimelineController.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "support/WidgetFit.h"

#include <nlohmann/json.hpp>

#include <QAbstractSpinBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>

namespace userpaths {
namespace {

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

// Runs the boxes for real, each in its own event loop as the user meets it (a ModalDriver
// answers them); the other messages go to the fixture's log.
class BoxesForReal : public MessageBoxPresenter {
public:
    explicit BoxesForReal(BoxLog& log) : m_log(log) { VtExceptionHandler::setPresenter(this); }
    ~BoxesForReal() override { VtExceptionHandler::setPresenter(&m_log); }
    int execBox(QMessageBox& box) override {
        m_log.boxes.push_back({box.windowTitle(), box.text(), box.detailedText()});
        return MessageBoxPresenter::execBox(box);
    }
    void showError(const QString& title, const QString& text, QMessageBox::Icon icon) override {
        m_log.showError(title, text, icon);
    }
    void showWarning(QWidget* parent, const QString& title, const QString& text) override {
        m_log.showWarning(parent, title, text);
    }
    bool askQuestion(const QString& title, const QString& text, const QString& accept,
                     const QString& reject) override {
        return m_log.askQuestion(title, text, accept, reject);
    }
    void showLogFileError(const QString&, const QString&) override {}

private:
    BoxLog& m_log;
};

class LayoutPanePath : public UserPath {
protected:
    // A copy of a demo recording's folder under `card`; `recording` keeps it as the receiver
    // left it while it still recorded (a minute shorter, in progress).
    QString card(const QString& name, const std::string& source, bool recording = false) {
        const QString folder = home(name + "/" + QDir(qs(source)).dirName());
        QDir().mkpath(home(name));
        std::filesystem::copy(source, folder.toStdString(), std::filesystem::copy_options::recursive);
        if (recording) {
            const std::string recmeta = (folder + "/recmeta.json").toStdString();
            nlohmann::json j = nlohmann::json::parse(std::ifstream(recmeta));
            j["rec_status"] = "in_progress";
            j["stop"] = j["stop"].get<int64_t>() - 60;
            std::ofstream(recmeta) << j.dump(2);
        }
        return folder;
    }

    // The TDEM recording, imported while it still recorded, shown in the pane as the user's click
    // on its timeline bar leaves it, with notes and a sensor serial number typed and not saved.
    std::unique_ptr<ProjectWindow> editedInThePane(const QString& project) {
        auto window = importIntoNewProject(project, {card("card-early", demo().tdem, true).toStdString()}, 1);
        if (!window)
            return nullptr;
        window->resize(1366, 768);
        window->show();
        const QString id = QDir(qs(demo().tdem)).dirName();
        Timeline* timeline = window->timeline();
        EXPECT_TRUE(waitUntil([&] { return timeline->bar(id) != nullptr; }));
        if (!timeline->bar(id))
            return nullptr;
        timeline->ensureVisible(timeline->bar(id));
        QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                          timeline->mapFromScene(timeline->bar(id)->sceneBoundingRect().center()));
        DialogLayout* pane = window->layoutPanel();
        EXPECT_EQ(QModelIndex(pane->getCurrentIndex()).siblingAtColumn(RC::UniqueID).data().toString(), id);
        auto* notes = pane->findChild<QPlainTextEdit*>("edtNotes");
        notes->setFocus();
        notes->moveCursor(QTextCursor::End);
        QTest::keyClicks(notes, " loop re-laid at 17:05");
        typedNotes = notes->toPlainText();
        auto* serial = qobject_cast<QLineEdit*>(
            pane->findChild<TdemMagMetaWidget*>()->row("H1")->widget(TdemMagMetaWidget::SerialCol));
        EXPECT_NE(serial, nullptr);
        if (!serial)
            return nullptr;
        serial->selectAll();
        QTest::keyClicks(serial, "4321");
        return HasFailure() ? nullptr : std::move(window);
    }

    // Imports the folders in one go, as one pick in the import dialog; the copy queue brings them
    // in one after the other. True once it ran dry and the library holds `rows` recordings.
    bool importTogether(ProjectWindow& window, const QStringList& folders, int rows) {
        dialogAnswers << folders;
        window.addDataProject();
        return waitForCopies() &&
               waitUntil([&] { return window.recordingModel()->rowCount() == rows; }, 20000);
    }

    QString typedNotes;
};

bool boxOpen(QWidget* w, const char* title) {
    auto* box = qobject_cast<QMessageBox*>(w);
    return box && box->isVisible() && box->windowTitle() == title;
}

void click(QWidget* w, const char* button) {
    for (QAbstractButton* b : static_cast<QMessageBox*>(w)->buttons())
        if (b->text() == button)
            b->click();
}

// The grown TDEM recording and a new recording are picked in one import. The grown one lands
// first: the pane asks about the edits typed into it; the other lands while the question is
// open. "Save changes" saves what was typed.
TEST_F(LayoutPanePath, EditsAskedAboutAreSavedThoughAnotherImportLandsWhileTheQuestionIsOpen) {
    const auto window = editedInThePane("Survey question");
    ASSERT_NE(window, nullptr);
    RecordingModel* library = window->recordingModel();
    BoxesForReal real(boxes);
    ModalDriver driver(90000);
    driver.then(
        [&](QWidget* w) {
            return boxOpen(w, "Unsaved Changes") && library->rowCount() == 2 &&
                   ThreadQueueManager::getInstance()->getNumTasks() == 0;
        },
        [](QWidget* w) { click(w, "&Save changes"); });
    ASSERT_TRUE(
        importTogether(*window, {card("card-late", demo().tdem), card("card-late", demo().tdemTx)}, 2));
    ASSERT_TRUE(waitUntil([&] { return driver.done(); }, 10000))
        << "no question while the other import landed";

    const QModelIndex rec = library->recIndex(QDir(qs(demo().tdem)).dirName());
    EXPECT_EQ(rec.siblingAtColumn(RC::Notes).data().toString().toStdString(), typedNotes.toStdString());
    EXPECT_EQ(library->index(0, CC::ChanSensorSerial, rec).data().toInt(), 4321);
    boxes.forget("Unsaved Changes");
    EXPECT_TRUE(boxes.noneShown());
}

// The other way round: the new recording lands first and the question opens; the grown TDEM
// recording is read again while it is open, which refills the pane. "Save changes" cannot save
// what was typed any more, and the user is told so.
TEST_F(LayoutPanePath, EditsThatAReloadReplacedWhileTheQuestionWasOpenAreToldAsNotSaved) {
    const auto window = editedInThePane("Survey question reloaded");
    ASSERT_NE(window, nullptr);
    RecordingModel* library = window->recordingModel();
    const QModelIndex rec = library->recIndex(QDir(qs(demo().tdem)).dirName());
    const QDateTime stop = rec.siblingAtColumn(RC::StopDateTime).data(Qt::UserRole).toDateTime();
    BoxesForReal real(boxes);
    ModalDriver driver(90000);
    driver.then(
        [&](QWidget* w) {
            return boxOpen(w, "Unsaved Changes") && ThreadQueueManager::getInstance()->getNumTasks() == 0 &&
                   rec.siblingAtColumn(RC::StopDateTime).data(Qt::UserRole).toDateTime() > stop;
        },
        [](QWidget* w) { click(w, "&Save changes"); });
    ASSERT_TRUE(
        importTogether(*window, {card("card-late", demo().tdemTx), card("card-late", demo().tdem)}, 2));
    ASSERT_TRUE(waitUntil([&] { return driver.done(); }, 10000)) << "no question while the reload landed";

    boxes.forget("Unsaved Changes");
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
    EXPECT_EQ(boxes.boxes[0].title, "Changes Not Saved");
    EXPECT_TRUE(boxes.boxes[0].text.contains(QDir(qs(demo().tdem)).dirName()));
}

} // namespace
} // namespace userpaths
