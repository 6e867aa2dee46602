// The keys of the main window and the entry window as a user meets them: with the demo in the
// library and each page shown, no key belongs to two controls of one window, no two entries of
// one menu share their underlined letter, and Alt+E brings the entry window up from every page.
#include "EntryWindowSteps.h"
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "fieldqc/EvaluateSelectType.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "support/WidgetFit.h"
#include "windows/EntryWindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTabBar>

namespace userpaths {
namespace {

// Every key of the shortcut map the window answers while it is active, with who answers it:
// the menu bar's titles, the shortcuts of the menus' entries and of the shown widgets' actions,
// the underlined letters of the shown and enabled buttons, buddied labels, group boxes and tabs.
QMultiMap<QString, QString> keysOf(QWidget* window) {
    QMultiMap<QString, QString> keys;
    const auto add = [&](const QKeySequence& key, const QString& owner) {
        if (!key.isEmpty())
            keys.insert(key.toString(QKeySequence::PortableText), owner);
    };
    QSet<QAction*> seen;
    std::function<void(QAction*)> addAction = [&](QAction* action) {
        if (seen.contains(action) || !action->isVisible() || !action->isEnabled())
            return;
        seen.insert(action);
        if (action->shortcutContext() == Qt::WindowShortcut ||
            action->shortcutContext() == Qt::ApplicationShortcut)
            for (const QKeySequence& key : action->shortcuts())
                add(key, "entry " + action->text());
        if (QMenu* menu = action->menu())
            for (QAction* entry : menu->actions())
                addAction(entry);
    };
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* title : bar->actions()) {
            add(QKeySequence::mnemonic(title->text()), "menu " + title->text());
            addAction(title);
        }
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisible() || !w->isEnabled() || qobject_cast<QMenu*>(w))
            continue;
        for (QAction* action : w->actions())
            addAction(action);
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->shortcut(), "button " + button->objectName() + " " + button->text());
        else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            add(QKeySequence::mnemonic(label->text()), "label " + label->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            add(QKeySequence::mnemonic(group->title()), "group " + group->title());
        else if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabEnabled(i))
                    add(QKeySequence::mnemonic(tabs->tabText(i)), "tab " + tabs->tabText(i));
    }
    return keys;
}

// The keys of `window` that more than one control answers, each with its controls.
QStringList sharedKeys(QWidget* window) {
    const QMultiMap<QString, QString> keys = keysOf(window);
    QStringList shared;
    for (const QString& key : keys.uniqueKeys())
        if (keys.count(key) > 1)
            shared << key + ": " + QStringList(keys.values(key)).join(" / ");
    return shared;
}

// Underlined letters that two entries of one menu share (the letter then only moves between them).
QStringList sharedLetters(QMenu* menu) {
    QStringList shared;
    QMultiMap<QString, QString> letters;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString key = QKeySequence::mnemonic(action->text()).toString();
        if (!key.isEmpty())
            letters.insert(key, action->text());
        if (action->menu())
            shared << sharedLetters(action->menu());
    }
    for (const QString& key : letters.uniqueKeys())
        if (letters.count(key) > 1)
            shared << menu->title() + " " + key + ": " + QStringList(letters.values(key)).join(" / ");
    return shared;
}

class ShortcutKeys : public UserPath {
protected:
    // The pages of the main window as the user shows them in turn, each with what the user
    // selects there first: the library with the MT recording clicked on the timeline, the CSAMT
    // page with its site clicked in the tree.
    struct Page {
        ProjectWindow::ProjectTabTypes tab;
        std::function<void(ProjectWindow*)> select;
    };
    std::vector<Page> pages() const {
        const QString mt = QDir(qs(demo().mtLocal)).dirName();
        const QString csamtSite = QDir(qs(demo().csamt)).dirName() + "_E1";
        return {
            {ProjectWindow::RecordingLibraryTab,
             [mt](ProjectWindow* page) {
                 Timeline* timeline = page->timeline();
                 ASSERT_TRUE(waitUntil([&] { return timeline->bar(mt) != nullptr; }));
                 timeline->ensureVisible(timeline->bar(mt));
                 QTest::mouseClick(timeline->viewport(), Qt::LeftButton, Qt::NoModifier,
                                   timeline->mapFromScene(timeline->bar(mt)->sceneBoundingRect().center()));
             }},
            {ProjectWindow::ProcessedMTTab, nullptr},
            {ProjectWindow::ProcessedCSAMTTab,
             [csamtSite](ProjectWindow* page) {
                 CSAMTDataTab* tab = page->getCSAMTSiteTab();
                 ASSERT_TRUE(waitUntil([&] { return bool(tab->getSite(csamtSite)); }, 30000));
                 clickSiteRow(tab, page->processDataModel(), csamtSite);
             }},
            {ProjectWindow::ProcessedTDEMTab, nullptr},
            {ProjectWindow::ProcessedPNTTab, nullptr},
        };
    }

    // The entry window, and the main window that Manage opened on a project holding the demo.
    void openDemo() {
        entry = std::make_unique<EntryWindow>();
        entry->show();
        const Project project = newProject("Survey keys");
        manage(*entry, project.path);
        main = entry->mainWindow();
        ASSERT_NE(main, nullptr);
        main->showNormal();
        main->resize(1366, 768);
        QStringList folders;
        for (const std::string& folder : demo().recordings())
            folders << qs(folder);
        dialogAnswers << folders;
        main->addDataProject();
        ProjectWindow* page = main->activePrjWindow();
        ASSERT_TRUE(waitForCopies() && waitUntil([&] {
                        return page->recordingModel()->rowCount() == int(demo().recordings().size());
                    }));
    }
    void TearDown() override {
        delete main.data();
        entry.reset();
        UserPath::TearDown();
    }

    std::unique_ptr<EntryWindow> entry;
    QPointer<ManageMainWindow> main;
};

TEST_F(ShortcutKeys, NoKeyOrMenuLetterBelongsToTwoControlsOfOneWindow) {
    ASSERT_NO_FATAL_FAILURE(openDemo());
    ProjectWindow* page = main->activePrjWindow();
    for (const Page& shown : pages()) {
        SCOPED_TRACE(ProjectWindow::tabTitle(shown.tab).toStdString());
        page->setCurrentTab(shown.tab);
        if (shown.select) {
            ASSERT_NO_FATAL_FAILURE(shown.select(page));
        }
        QTest::qWait(100);
        const QStringList shared = sharedKeys(main);
        EXPECT_TRUE(shared.isEmpty()) << orvtest::lines(shared);
        orvtest::pictureWhenAsked(main, "keys-page-" + QString::number(shown.tab));
    }
    main->updateOpenedPrjMenu();
    main->fileMenu()->popup(main->mapToGlobal(QPoint(0, 0)));
    orvtest::pictureWhenAsked(main->fileMenu(), "keys-file-menu");
    main->fileMenu()->hide();
    QStringList letters;
    for (QAction* title : main->menuBar()->actions())
        letters << sharedLetters(title->menu());
    EXPECT_TRUE(letters.isEmpty()) << orvtest::lines(letters);
    const QStringList entryKeys = sharedKeys(entry.get());
    EXPECT_TRUE(entryKeys.isEmpty()) << orvtest::lines(entryKeys);
}

// Alt+E, pressed on each page of the main window, shows the entry window behind it (and nothing
// says the key is ambiguous); Alt+E on the entry window opens its Field QC chooser.
TEST_F(ShortcutKeys, AltEReachesProgramEntryFromEveryPageAndFieldQcOnTheEntryWindow) {
    ASSERT_NO_FATAL_FAILURE(openDemo());
    ProjectWindow* page = main->activePrjWindow();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (m.contains("Ambiguous shortcut"))
                warnings << m;
        });
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    for (const Page& shown : pages()) {
        SCOPED_TRACE(ProjectWindow::tabTitle(shown.tab).toStdString());
        page->setCurrentTab(shown.tab);
        if (shown.select) {
            ASSERT_NO_FATAL_FAILURE(shown.select(page));
        }
        entry->hide();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main));
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : main.data();
        QTest::keyClick(focus, Qt::Key_E, Qt::AltModifier);
        EXPECT_TRUE(entry->isVisible()) << "Alt+E did not bring up the entry window";
        EXPECT_TRUE(warnings.isEmpty()) << orvtest::lines(warnings);
        warnings.clear();
    }

    entry->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(entry.get()));
    ModalDriver driver(10000);
    driver.then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
                [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QTest::keyClick(entry.get(), Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(driver.done()) << "Alt+E on the entry window did not open the Field QC chooser";
}

} // namespace
} // namespace userpaths
