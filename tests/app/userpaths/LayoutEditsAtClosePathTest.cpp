// Edits typed into the library's layout pane and not saved when the user closes their project:
// every way of closing asks about them as a change of selection does, and the answer holds
// (saved and there after a reopen, dropped, or the project kept open with the edits).
#include "EntryWindowSteps.h"
#include "UserPathFixture.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "receditors/MagMetaWidget.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "windows/EntryWindow.h"

#include <QMenu>
#include <QPlainTextEdit>

namespace userpaths {
namespace {

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

// What the layout pane shows or the library holds of the MT recording.
struct Layout {
    QString notes;
    QString serial;
    bool operator==(const Layout& o) const { return notes == o.notes && serial == o.serial; }
};

void PrintTo(const Layout& l, std::ostream* os) {
    *os << "notes \"" << l.notes.toStdString() << "\", H1 serial " << l.serial.toStdString();
}

class LayoutEditsAtClose : public UserPath {
protected:
    void SetUp() override {
        UserPath::SetUp();
        entry = std::make_unique<EntryWindow>();
        entry->show();
        id = QDir(qs(demo().mtLocal)).dirName();
    }
    void TearDown() override {
        delete main.data();
        entry.reset();
        UserPath::TearDown();
    }

    // A project opened with Manage on the entry window, the MT recording imported into it
    // (`import`) or already there.
    ProjectWindow* openWithRecording(const Project& project, bool import = true) {
        manage(*entry, project.path);
        main = entry->mainWindow();
        if (!main)
            return nullptr;
        ProjectWindow* page = main->activePrjWindow();
        if (!page || page->getPath() != project.path)
            return nullptr;
        if (import) {
            dialogAnswers << QStringList{qs(demo().mtLocal), qs(demo().calibration)};
            main->addDataProject();
        }
        return waitForCopies() && waitUntil([&] { return page->recordingModel()->rowCount() == 1; })
                   ? page
                   : nullptr;
    }

    // The recording selected by a click on its timeline bar, notes and H1's serial typed into
    // the pane and not saved. What the pane shows then.
    Layout typeEdits(ProjectWindow* page, const QString& notesAdded, const QString& serial) {
        page->setCurrentTab(ProjectWindow::RecordingLibraryTab);
        Timeline* timeline = page->timeline();
        EXPECT_TRUE(waitUntil([&] { return timeline->bar(id) != nullptr; }));
        if (!timeline->bar(id))
            return {};
        timeline->ensureVisible(timeline->bar(id));
        QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                          timeline->mapFromScene(timeline->bar(id)->sceneBoundingRect().center()));
        DialogLayout* pane = page->layoutPanel();
        auto* notes = pane->findChild<QPlainTextEdit*>("edtNotes");
        notes->setFocus();
        notes->moveCursor(QTextCursor::End);
        QTest::keyClicks(notes, notesAdded);
        QLineEdit* box = serialBox(page);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, serial);
        EXPECT_EQ(pane->getEditState(), DialogLayout::Editing);
        return inThePane(page);
    }
    static QLineEdit* serialBox(ProjectWindow* page, const QString& tag = "H1") {
        auto* mag = page->layoutPanel()->findChild<MagMetaWidget*>("magWidget");
        return qobject_cast<QLineEdit*>(mag->row(tag)->widget(MagMetaWidget::SerialCol));
    }
    static Layout inThePane(ProjectWindow* page) {
        return {page->layoutPanel()->findChild<QPlainTextEdit*>("edtNotes")->toPlainText(),
                serialBox(page)->text()};
    }
    Layout inTheLibrary(ProjectWindow* page) const {
        const QModelIndex rec = page->recordingView()->recIndex(id);
        return {rec.siblingAtColumn(RC::Notes).data().toString(),
                page->recordingView()->chanData(rec, "H1", CC::ChanSensorSerial).toString()};
    }
    // The library of the project opened again with Manage.
    Layout afterReopen(const Project& project) {
        ProjectWindow* page = openWithRecording(project, false);
        EXPECT_NE(page, nullptr);
        return page ? inTheLibrary(page) : Layout{};
    }

    bool stillOpen(const Project& project) const {
        if (!main)
            return false;
        for (ProjectWindow* page : main->getAllProjectWindows())
            if (page->getPath() == project.path)
                return true;
        return false;
    }

    std::unique_ptr<EntryWindow> entry;
    QPointer<ManageMainWindow> main;
    QString id;
};

void chooseInFileMenu(ManageMainWindow* main, const QString& text) {
    for (QAction* action : main->fileMenu()->actions())
        if (action->text() == text)
            action->trigger();
}

// Each way of closing the project, alone or beside a second open project: "Continue Editing"
// keeps it open with the edits in the pane; "Save changes" closes it and the reopened project
// holds them.
TEST_F(LayoutEditsAtClose, EveryCloseAsksSavesWhenToldAndKeepsTheProjectOnContinueEditing) {
    struct Route {
        const char* name;
        bool secondProject;
        std::function<void()> close;
    };
    const Route routes[] = {
        {"Close Current Project", false, [this] { chooseInFileMenu(main, "&Close Current Project"); }},
        {"Exit on the entry window", false,
         [this] { entry->findChild<QPushButton*>("pushButtonExit")->click(); }},
        {"the main window's close button", false, [this] { main->close(); }},
        {"Close Current Project beside another project", true,
         [this] { chooseInFileMenu(main, "&Close Current Project"); }},
        {"Exit on the entry window beside another project", true,
         [this] { entry->findChild<QPushButton*>("pushButtonExit")->click(); }},
    };
    int n = 0;
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        const Project project = newProject(QStringLiteral("Survey close %1").arg(++n));
        if (route.secondProject) {
            const Project other = newProject(QStringLiteral("Survey beside %1").arg(n));
            ASSERT_NE(openWithRecording(other), nullptr);
        }
        ProjectWindow* page = openWithRecording(project);
        ASSERT_NE(page, nullptr);
        const Layout typed = typeEdits(page, " loop re-laid at 17:05", "4321");
        ASSERT_EQ(typed.serial, "4321");

        QStringList asked;
        {
            ButtonAnswer keep(boxes, {"&Continue Editing", "Close"},
                              [&](const QString& title) { asked << title; });
            route.close();
        }
        EXPECT_TRUE(asked.contains("Unsaved Changes")) << asked.join(", ").toStdString();
        ASSERT_TRUE(stillOpen(project)) << "the project closed on Continue Editing";
        EXPECT_EQ(main->activePrjWindow(), page);
        EXPECT_EQ(page->layoutPanel()->getEditState(), DialogLayout::Editing);
        EXPECT_EQ(inThePane(page), typed);

        asked.clear();
        {
            ButtonAnswer save(boxes, {"&Save changes", "Close"},
                              [&](const QString& title) { asked << title; });
            route.close();
        }
        EXPECT_TRUE(asked.contains("Unsaved Changes")) << asked.join(", ").toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(stillOpen(project)) << "the project stayed open after Save changes";
        boxes.forget("Unsaved Changes");
        boxes.forget("Confirm Closing");
        EXPECT_TRUE(boxes.noneShown());
        EXPECT_EQ(afterReopen(project), typed);
        delete main.data();
    }
}

// Exit with edits in two open projects asks about each, on its own page, and keeps each answer:
// the first project's edits saved, the second's dropped.
TEST_F(LayoutEditsAtClose, ExitWithEditsInTwoProjectsKeepsEachAnswer) {
    const Project first = newProject("Survey saved");
    const Project second = newProject("Survey dropped");
    ProjectWindow* firstPage = openWithRecording(first);
    ASSERT_NE(firstPage, nullptr);
    const Layout before = inTheLibrary(firstPage);
    const Layout typed = typeEdits(firstPage, " first", "4321");
    ProjectWindow* secondPage = openWithRecording(second);
    ASSERT_NE(secondPage, nullptr);
    typeEdits(secondPage, " second", "8765");

    QStringList shownWhenAsked;
    {
        ButtonAnswer answers(boxes, {"Close", "&Save changes", "&Discard changes"},
                             [&](const QString& title) {
                                 if (title == "Unsaved Changes" && main)
                                     shownWhenAsked << main->activePrjWindow()->getName();
                             });
        answers.useEachAnswerOnce();
        entry->findChild<QPushButton*>("pushButtonExit")->click();
    }
    EXPECT_EQ(shownWhenAsked.join(", ").toStdString(), (first.name + ", " + second.name).toStdString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!main) << "the main window stayed open";
    boxes.forget("Unsaved Changes");
    boxes.forget("Confirm Closing");
    EXPECT_TRUE(boxes.noneShown());

    EXPECT_EQ(afterReopen(first), typed);
    EXPECT_EQ(afterReopen(second), before);
}

// Edits the pane refuses to save (two sensors with one serial number): "Save changes" at the
// close says why and the project stays open with the edits.
TEST_F(LayoutEditsAtClose, EditsThatCannotBeSavedAreToldAndKeepTheProjectOpen) {
    const Project project = newProject("Survey refused");
    ProjectWindow* page = openWithRecording(project);
    ASSERT_NE(page, nullptr);
    const Layout typed = typeEdits(page, " swapped coils", "5102"); // H2's serial
    ASSERT_EQ(serialBox(page, "H2")->text(), "5102");
    {
        ButtonAnswer save(boxes, "&Save changes");
        chooseInFileMenu(main, "&Close Current Project");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(stillOpen(project)) << "the project closed over edits it could not save";
    EXPECT_EQ(inThePane(page), typed);
    EXPECT_EQ(page->layoutPanel()->getEditState(), DialogLayout::Editing);
    boxes.forget("Unsaved Changes");
    ASSERT_EQ(boxes.boxes.size(), 1u) << boxes.noneShown().message();
    EXPECT_TRUE(boxes.boxes[0].text.contains("Serial numbers between non-triaxial sensors must be unique"))
        << boxes.boxes[0].text.toStdString();
}

} // namespace
} // namespace userpaths
