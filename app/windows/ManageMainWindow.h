#pragma once

#include "windows/Project.h"

#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class ProjectWindow;
class QAction;
class QCloseEvent;
class QSignalMapper;
class QStackedWidget;
class QTimer;

namespace Ui {
class ManageMainWindow;
}

// The main window of project work: one page per open project (a ProjectWindow) in a stack of
// which only the current page shows, the menus that act on the current page, the tools that need
// no project, and the checks that keep projects with running work from closing unasked.
class ManageMainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Throws what opening the project throws (e.g. VtException when another instance holds it).
    explicit ManageMainWindow(Project project);
    ~ManageMainWindow() override;

    // Shows the project's page, opening the project when no page has its path.
    void openProject(Project project);

    ProjectWindow* activePrjWindow() const;
    QList<ProjectWindow*> getAllProjectWindows() const { return m_projectWindows; }
    void activateNextProject();

    // True once the window has closed inside a nested loop: it deletes itself after that loop
    // returned (or when the program ends), and nobody else may delete it before.
    bool goesOnceUnwound() const { return m_leaving; }

    bool canCloseProjects(const QList<ProjectWindow*>& windows);
    bool canCloseProject(ProjectWindow* window);
    QString buildExitWarningMessage(const QStringList& importing, const QStringList& processing,
                                    const QStringList& exporting);

    // For the checks of the window's menus and their tests.
    QMenu* fileMenu() const { return m_fileMenu; }
    QMenu* recentProjectsMenu() const { return m_recentMenu; }
    QMenu* windowMenu() const { return m_windowMenu; }
    QStackedWidget* pageStack() const { return m_stack; }
    QString chosenProjectName() const { return m_chosenName; }
    // The Window-menu entry's page the context menu acts on; null for a kept action.
    ProjectWindow* chosenPage() const;
    // The context menu of a Window-menu entry while it is open.
    QMenu* projectContextMenu() const { return m_contextMenu; }

public slots:
    void newProject();
    void browseProject();
    void updateRecentProjectsList();
    void updateOpenedPrjMenu();
    void updateWindowTitle();
    void setActiveSubWindow(QWidget* page);
    void setProjectName(QAction* action);
    void showProjectWindowSubMenu(const QPoint& pos);
    void addDataByProjectName();
    void removeProjectWindowItemList(ProjectWindow* page);
    void loadSettings();
    void saveSettings();
    void showAbout();

    void showCopyQueue();
    void showProcessQueue();
    void openMTMerger();
    void openRecExporter();
    void addDataProject();
    void importCalFiles();
    void addProcessedSitesToProject();
    void openCalibrationDialog();
    void openMultiSitePnt();
    void openMultiRecEdit();
    void openRemoteControlDlg();
    void openMultiInstrumentView();
    void exportAllMTSites();
    void exportAllCSAMTSites();
    void exportAllTDEMSites();
    void openProjectSettings(int page);
    void showEntryWindow();

    void closeActiveProjectWindow();
    void closeProjectWindow();
    static bool closeActiveEditor(ProjectWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static void cancelOperations(const QList<ProjectWindow*>& windows);
    void createMenus();
    QAction* addEntry(QMenu* menu, const QString& text, const QKeySequence& shortcut, void (ManageMainWindow::*slot)());
    QString titleOf(const ProjectWindow* page) const;
    // Closes one page after its checks; false when the user kept it open.
    bool closePage(ProjectWindow* page);
    bool isKeptActionText(const QString& text) const;
    // True while an event loop runs above the one the window lives under: a page's wait for a
    // result, a menu or a box. Code of a page may then be on the stack below it.
    bool insideNestedLoop() const;
    // Deletes the pages (and the window) that closed inside a nested loop, once every such loop
    // has returned; till then it tries again.
    void deleteLeavingOnceUnwound();
    // A quit ends every loop at once and the timer above never fires again: what was put aside
    // goes now, before the program ends.
    void deleteLeavingAtQuit();
    // Makes sure no closed page of `path` still holds the project's lock: deletes it when no nested
    // loop runs; false while one does.
    bool endClosingOf(const QString& path);

    std::unique_ptr<Ui::ManageMainWindow> ui;
    QStackedWidget* m_stack = nullptr;
    QList<ProjectWindow*> m_projectWindows;
    QString m_chosenName;
    // The page of the entry last hovered: pages may share a name, never a path.
    QPointer<ProjectWindow> m_chosenPage;
    QPointer<QMenu> m_contextMenu;
    QSignalMapper* m_pageMapper = nullptr;
    // The loop level of the application's event loop, or 0 when the window is driven without one.
    int m_idleLoopLevel = 0;
    // Closed pages not deleted yet, hidden and off the stack (kept until they are gone), and
    // whether the window follows them.
    QList<QPointer<ProjectWindow>> m_leavingPages;
    bool m_leaving = false;
    QTimer* m_unwindTimer = nullptr;

    QMenu* m_fileMenu = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QList<QAction*> m_keptActions;
    QAction* m_programEntryAction = nullptr;
};
