/*
 * Hosts one ProjectWindow page per open project in a stacked widget, keyed by project path, and
 * routes most menu actions to the current page. Projects come from the new, browse and recent
 * entries or from the caller through openProject, and opening one records its path in QSettings. A
 * page closed while a nested event loop runs is taken off the stack and parked in m_leavingPages.
 * A 20 ms single-shot timer polls until the loop level is back at the level captured at
 * construction, or until the application is about to quit, and then deletes it. Window geometry is
 * read from and written to the "MainWindow" settings group.
 */
#include "windows/ManageMainWindow.h"

#include "ui_ManageMainWindow.h"

#include "windows/DialogAbout.h"
#include "windows/ProjectManager.h"
#include "windows/ProjectPrompts.h"
#include "windows/ProjectWindow.h"

#include "common/VeltropUtil.h"
#include "core/ThreadQueueManager.h"
#include "core/ThreadQueueWidget.h"
#include "csamt/CSAMTDataTab.h"
#include "exports/MTSiteExportType.h"
#include "live/VtRemoteControlDialog.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "tdem/TDEMDataTab.h"
#include "vtlib/base/VtException.h"
#include "writers/MTMergingTool.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalMapper>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace {
// Written by openProject and saveSettings, outside the "MainWindow" group.
const char* const GLOBAL_LAST_PROJECT = "Global/lastOpenProject";
const char* const LOCATION = "windows/ManageMainWindow";

// Every failure in this file leaves through here as a VtException thrown to the caller.
[[noreturn]] void fail(const std::string& message, VtExceptionType type) {
    throw VtException(message, VT_LOCATION(LOCATION), type);
}

void showNonAsciiError(QWidget* parent) {
    ProjectPrompts::instance()->critical(parent, ManageMainWindow::tr("Error"),
                                         ManageMainWindow::tr("Orvanta does not support non-ASCII characters in project path"));
}

// Empties a menu that may be rebuilt from one of its own entries' triggered signal: the entries
// go once control is back in the event loop, never under the signal that is being delivered.
void clearLater(QMenu* menu) {
    // Each entry is detached; only actions the menu owns are deleted, so an action owned
    // elsewhere, such as the Program Entry action, survives to be added again.
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        if (action->parent() == menu)
            action->deleteLater();
    }
}

void requireWritable(const QString& folder) {
    // Throws VT_WRITING_FAILED, naming the folder's absolute path, when the folder cannot be
    // written.
    if (!VeltropUtil::isPathWritable(folder))
        fail(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, QFileInfo(folder).absoluteFilePath()),
             VT_WRITING_FAILED);
}
} // namespace

// The baseline loop level is capped at 1. Built from a click in the main loop, it is 1; built
// inside a modal dialog's loop at level 2, it is still 1, so that dialog's loop counts as nested.
ManageMainWindow::ManageMainWindow(Project project)
    : QMainWindow(nullptr), ui(std::make_unique<Ui::ManageMainWindow>()),
      m_idleLoopLevel(qMin(QThread::currentThread()->loopLevel(), 1)) {
    ui->setupUi(this);
    // Single-shot, so each check of the loop level is re-armed by hand in
    // deleteLeavingOnceUnwound.
    m_unwindTimer = new QTimer(this);
    m_unwindTimer->setSingleShot(true);
    m_unwindTimer->setInterval(20);
    connect(m_unwindTimer, &QTimer::timeout, this, &ManageMainWindow::deleteLeavingOnceUnwound);
    // At quit, parked pages are deleted directly, since the unwind timer may never fire again.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &ManageMainWindow::deleteLeavingAtQuit);
    m_stack = ui->pageStack;
    // The mapper turns a Window menu entry's trigger into setActiveSubWindow with that entry's
    // page.
    m_pageMapper = new QSignalMapper(this);
    connect(m_pageMapper, &QSignalMapper::mappedWidget, this, &ManageMainWindow::setActiveSubWindow);
    connect(m_stack, &QStackedWidget::currentChanged, this, &ManageMainWindow::updateWindowTitle);
    createMenus();
    // A project without an identifier, or whose file trace does not match, leaves the window with
    // no project page.
    if (!project.identifier.isEmpty() && ProjectManager::projectMatchesFileTrace(project, true))
        openProject(project);
    updateOpenedPrjMenu();
    loadSettings();
    // Saved at once, so the settings hold the geometry that loadSettings has just applied.
    saveSettings();
}

ManageMainWindow::~ManageMainWindow() = default;

// An empty QKeySequence gives the entry no shortcut; the action is returned so that callers can
// keep it.
QAction* ManageMainWindow::addEntry(QMenu* menu, const QString& text, const QKeySequence& shortcut,
                                   void (ManageMainWindow::*slot)()) {
    QAction* action = menu->addAction(text);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void ManageMainWindow::createMenus() {
    QMenuBar* bar = menuBar();
    m_fileMenu = bar->addMenu(tr("&File"));
    QMenu* tools = bar->addMenu(tr("&Tools"));
    QMenu* view = bar->addMenu(tr("&View"));
    QMenu* settings = bar->addMenu(tr("&Settings"));
    m_windowMenu = bar->addMenu(tr("&Window"));
    QMenu* help = bar->addMenu(tr("&Help"));

    addEntry(m_fileMenu, tr("Create &New Project"), QKeySequence(Qt::CTRL | Qt::Key_N), &ManageMainWindow::newProject);
    addEntry(m_fileMenu, tr("&Open Existing Project"), QKeySequence(Qt::CTRL | Qt::Key_O),
             &ManageMainWindow::browseProject);
    m_recentMenu = m_fileMenu->addMenu(tr("&Recent Projects..."));
    m_fileMenu->addSeparator();
    addEntry(m_fileMenu, tr("&Import Recordings"), QKeySequence(Qt::CTRL | Qt::Key_I),
             &ManageMainWindow::addDataProject);
    addEntry(m_fileMenu, tr("Import Ca&libration Files"), QKeySequence(Qt::CTRL | Qt::Key_L),
             &ManageMainWindow::importCalFiles);
    addEntry(m_fileMenu, tr("Import &Processed Data"), QKeySequence(Qt::CTRL | Qt::Key_R),
             &ManageMainWindow::addProcessedSitesToProject);
    // One underlined letter per entry: a letter shared in a menu only moves between its entries.
    addEntry(m_fileMenu, tr("&Export All Recordings"), QKeySequence(Qt::CTRL | Qt::Key_E),
             &ManageMainWindow::openRecExporter);
    addEntry(m_fileMenu, tr("Export All &MT Processed Sites"), QKeySequence(), &ManageMainWindow::exportAllMTSites);
    addEntry(m_fileMenu, tr("Export All C&SAMT Processed Sites"), QKeySequence(),
             &ManageMainWindow::exportAllCSAMTSites);
    addEntry(m_fileMenu, tr("Export All &TDEM Processed Sites"), QKeySequence(),
             &ManageMainWindow::exportAllTDEMSites);
    addEntry(m_fileMenu, tr("&Close Current Project"), QKeySequence(Qt::CTRL | Qt::Key_W),
             &ManageMainWindow::closeActiveProjectWindow);
    m_fileMenu->addSeparator();
    QAction* exit = m_fileMenu->addAction(tr("E&xit"));
    exit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Exit goes through QWidget::close, so the same close handling applies as for the title bar.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    // Kept actions are what isKeptActionText compares a hovered Window menu entry against.
    m_keptActions << addEntry(tools, tr("&Calibration Viewer"), QKeySequence(Qt::CTRL | Qt::Key_M),
                              &ManageMainWindow::openCalibrationDialog);
    m_keptActions << addEntry(tools, tr("EDI Mer&ger"), QKeySequence(Qt::CTRL | Qt::Key_G),
                              &ManageMainWindow::openMTMerger);
    m_keptActions << addEntry(tools, tr("Multi-Site &PNT"), QKeySequence(Qt::CTRL | Qt::Key_T),
                              &ManageMainWindow::openMultiSitePnt);
    m_keptActions << addEntry(tools, tr("Multi-Rec &Edit"), QKeySequence(Qt::SHIFT | Qt::Key_E),
                              &ManageMainWindow::openMultiRecEdit);
    m_keptActions << addEntry(tools, tr("&Remote Control Client"), QKeySequence(Qt::SHIFT | Qt::Key_R),
                              &ManageMainWindow::openRemoteControlDlg);
    m_keptActions << addEntry(tools, tr("Multi-Instrument Data Viewer"), QKeySequence(Qt::SHIFT | Qt::Key_L),
                              &ManageMainWindow::openMultiInstrumentView);

    m_keptActions << addEntry(view, tr("&Processing Queue"), QKeySequence(Qt::CTRL | Qt::Key_U),
                              &ManageMainWindow::showProcessQueue);
    m_keptActions << addEntry(view, tr("Cop&y Queue"), QKeySequence(Qt::CTRL | Qt::Key_Y),
                              &ManageMainWindow::showCopyQueue);

    QMenu* projectSettings = settings->addMenu(tr("&Project Settings"));
    // The indexes 0 and 1 are passed unchanged to the current page's settings dialog.
    connect(projectSettings->addAction(tr("&Robust Template")), &QAction::triggered, this,
            [this] { openProjectSettings(0); });
    connect(projectSettings->addAction(tr("&Grid Settings")), &QAction::triggered, this,
            [this] { openProjectSettings(1); });

    // Owned by the window: the Window menu is cleared and rebuilt around it.
    m_programEntryAction = new QAction(tr("Program &Entry"), this);
    m_programEntryAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    connect(m_programEntryAction, &QAction::triggered, this, &ManageMainWindow::showEntryWindow);
    m_keptActions << m_programEntryAction;
    // A right-click on the Window menu asks for the project context menu, hovering records which
    // entry is meant, and every opening rebuilds the menu's entries.
    m_windowMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_windowMenu, &QMenu::customContextMenuRequested, this, &ManageMainWindow::showProjectWindowSubMenu);
    connect(m_windowMenu, &QMenu::hovered, this, &ManageMainWindow::setProjectName);
    connect(m_windowMenu, &QMenu::aboutToShow, this, &ManageMainWindow::updateOpenedPrjMenu);

    connect(help->addAction(tr("&About")), &QAction::triggered, this, &ManageMainWindow::showAbout);

    updateRecentProjectsList();
}

QString ManageMainWindow::titleOf(const ProjectWindow* page) const {
    // For example, name "Survey" at path "/data/Survey" gives "Survey (/data/Survey)".
    return QStringLiteral("%1 (%2)").arg(page->getName(), page->getPath());
}

void ManageMainWindow::openProject(Project project) {
    // Paths are compared as exact strings, so an open page is reused only for the identical path.
    int index = -1;
    for (int i = 0; i < m_projectWindows.size(); ++i) {
        if (m_projectWindows[i]->getPath() == project.path) {
            index = m_stack->indexOf(m_projectWindows[i]);
            break;
        }
    }
    if (index < 0) {
        // A parked page with the same path is deleted here first; if a nested loop still runs, the
        // open is refused with a thrown VtException.
        if (!endClosingOf(project.path)) {
            const QString text = tr("This project is still closing in this Orvanta session.\n"
                                    "Open it again once the open dialogs are closed.");
            fail(text.toStdString(), VT_OPEN_PROJECT_FAILED);
        }
        if (ProjectManager::checkProjectExistance(project, this) &&
            ProjectManager::projectMatchesFileTrace(project, false)) {
            // Throws before anything here changes when the project cannot be opened (e.g. locked).
            auto* page = new ProjectWindow(project, m_stack);
            setWindowTitle(titleOf(page));
            // Pages are kept in opening order, alongside their place in the stack.
            m_projectWindows.append(page);
            index = m_stack->addWidget(page);
        } else {
            // A project that fails the existence or trace check is not opened, and the stack's
            // first widget is shown instead.
            index = 0;
        }
    }
    m_stack->setCurrentIndex(index);
    activateWindow();
    QSettings().setValue(GLOBAL_LAST_PROJECT, project.path);
    updateRecentProjectsList();
    // A minimized window is restored before being raised, so that the project becomes visible.
    if (windowState() == Qt::WindowMinimized)
        setWindowState(Qt::WindowNoState);
    raise();
}

void ManageMainWindow::newProject() {
    const QString path = ProjectPrompts::instance()->saveProjectDir(
        "ManageMainWindowNewProj", this, tr("Create new project"), QString(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // The prompt may already have created the folder; QDir::rmdir only removes an empty folder, so
    // existing contents are never removed.
    if (ProjectManager::hasNonAscii(path)) {
        QDir().rmdir(path); // only when empty
        showNonAsciiError(this);
        return;
    }
    // A cancelled prompt gives an empty path, which only refreshes the recent list.
    if (!path.isEmpty()) {
        requireWritable(path);
        Project project;
        project.name = QFileInfo(path).fileName();
        project.path = QFileInfo(path).absoluteFilePath();
        // Each new project gets a fresh UUID string as its identifier.
        project.identifier = QUuid::createUuid().toString();
        project.opened = true;
        if (ProjectManager::newProject(project) != ProjectManager::Created)
            ProjectPrompts::instance()->critical(
                nullptr, tr("Failed"), tr("Creation of new project") + " \"" + project.name + "\" " + tr("failed"));
        else
            openProject(project);
    }
    updateRecentProjectsList();
}

void ManageMainWindow::browseProject() {
    const QString path = ProjectPrompts::instance()->existingProjectDir(
        "DialogOpenProject", this, tr("Find Existing Project"), QString(), QFileDialog::ShowDirsOnly);
    if (ProjectManager::hasNonAscii(path)) {
        showNonAsciiError(this);
        return;
    }
    if (path.isEmpty())
        return;
    requireWritable(path);
    const QString markerPath = QFileInfo(path).absoluteFilePath() + QDir::separator() + ProjectManager::MARKER;
    Project project;
    // A folder without the marker file, or whose marker cannot be read, throws and opens nothing.
    if (!QFileInfo(markerPath).isFile() || !ProjectManager::readMarker(QFileInfo(path).absoluteFilePath(), &project))
        fail(tr("This folder is not a valid Orvanta project").toStdString(), VT_OPEN_PROJECT_FAILED);
    project.opened = true;
    // The marker's recorded path is informative only: the folder is where it was found.
    project.path = QDir::cleanPath(QFileInfo(markerPath).absolutePath());
    const QString folderName = QFileInfo(project.path).fileName();
    // Renaming the folder renames the project: a marker naming "Old" in folder "New" drops the
    // list entry for that path and rewrites the marker with "New".
    if (project.name != folderName) {
        ProjectManager::removeProject(project.path);
        project.name = folderName;
        ProjectManager::writeMarker(project.path, project);
    }
    // The project is registered only when its path is unknown or its file trace does not match.
    if (!ProjectManager::projectPathExists(project.path) || !ProjectManager::projectMatchesFileTrace(project, false))
        ProjectManager::addExistingProject(project);
    openProject(project);
    loadSettings();
}

void ManageMainWindow::updateRecentProjectsList() {
    // Rebuilt from a recent entry's own trigger by way of openProject, so the old entries may only
    // go later.
    clearLater(m_recentMenu);
    int n = 1;
    for (const Project& project : ProjectManager::getProjectList()) {
        // Entries read "&1 path", "&2 path" and so on, which gives each a mnemonic; every lambda
        // holds its own copy of the Project.
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 ").arg(n++) + project.path);
        connect(action, &QAction::triggered, this, [this, project] { openProject(project); });
    }
}

void ManageMainWindow::updateOpenedPrjMenu() {
    // Called on every aboutToShow, so the menu always reflects the stack: Program Entry first,
    // then a separator and the projects.
    clearLater(m_windowMenu);
    m_windowMenu->addAction(m_programEntryAction);
    m_windowMenu->addSeparator();
    ProjectWindow* current = activePrjWindow();
    int n = 1;
    // Numbering follows stack order and skips any widget that is not a ProjectWindow.
    for (int i = 0; i < m_stack->count(); ++i) {
        auto* page = qobject_cast<ProjectWindow*>(m_stack->widget(i));
        if (!page)
            continue;
        QAction* action = m_windowMenu->addAction(QStringLiteral("&%1 ").arg(n++) + page->getName());
        action->setCheckable(true);
        action->setChecked(page == current);
        // The entry knows its page: two open projects may have one name.
        action->setData(QVariant::fromValue(static_cast<QObject*>(page)));
        // Each entry's trigger goes to the mapper, which emits mappedWidget with the page set for
        // that entry.
        connect(action, &QAction::triggered, m_pageMapper, qOverload<>(&QSignalMapper::map));
        m_pageMapper->setMapping(action, page);
        if (page == current)
            setWindowTitle(titleOf(page));
    }
}

void ManageMainWindow::updateWindowTitle() {
    if (ProjectWindow* page = activePrjWindow())
        setWindowTitle(titleOf(page));
}

void ManageMainWindow::setActiveSubWindow(QWidget* page) {
    if (page)
        m_stack->setCurrentWidget(page);
}

void ManageMainWindow::setProjectName(QAction* action) {
    // The raw text is kept, with its "&N " prefix. An entry without page data, such as Program
    // Entry, or whose page is no longer listed, gives a null page.
    m_chosenName = action->text();
    auto* page = qobject_cast<ProjectWindow*>(action->data().value<QObject*>());
    m_chosenPage = m_projectWindows.contains(page) ? page : nullptr;
}

ProjectWindow* ManageMainWindow::chosenPage() const {
    return m_chosenPage;
}

bool ManageMainWindow::isKeptActionText(const QString& text) const {
    // True only when the text equals a kept action's text and that text is one of the five listed,
    // so Multi-Site PNT, for example, never matches.
    for (const QAction* action : m_keptActions) {
        const QString kept = action->text();
        if (text == kept && (kept == tr("&Processing Queue") || kept == tr("&Calibration Viewer") ||
                             kept == tr("Program &Entry") || kept == tr("Cop&y Queue") || kept == tr("EDI Mer&ger")))
            return true;
    }
    return false;
}

void ManageMainWindow::showProjectWindowSubMenu(const QPoint& pos) {
    if (isKeptActionText(m_chosenName))
        return;
    // Strips the number prefix: "&2 Survey" becomes "Survey".
    m_chosenName.remove(QRegularExpression(QStringLiteral("^&\\d+\\s{1}")));
    if (!m_chosenPage)
        return;
    auto* menu = new QMenu(this);
    // The popup deletes itself on close; m_contextMenu remembers it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Add Data to Project"), this, &ManageMainWindow::addDataByProjectName);
    menu->addAction(tr("Close Project"), this, &ManageMainWindow::closeProjectWindow);
    m_contextMenu = menu;
    menu->popup(mapToGlobal(pos) + QPoint(33, 20));
}

void ManageMainWindow::addDataByProjectName() {
    // The page is checked again because it may have closed since it was hovered.
    if (m_chosenPage && m_projectWindows.contains(m_chosenPage))
        m_chosenPage->addDataProject();
}

ProjectWindow* ManageMainWindow::activePrjWindow() const {
    return qobject_cast<ProjectWindow*>(m_stack->currentWidget());
}

void ManageMainWindow::activateNextProject() {
    // Shows the stack's first widget, whatever it is.
    if (m_stack->count() > 0)
        m_stack->setCurrentIndex(0);
}

void ManageMainWindow::removeProjectWindowItemList(ProjectWindow* page) {
    if (!page)
        return;
    m_projectWindows.removeAll(page);
    // Outside a nested loop the page is deleted at once; otherwise it is hidden, taken off the
    // stack, parked, and the unwind timer started.
    if (!insideNestedLoop()) {
        delete page;
        return;
    }
    // Closed while one of its tabs waits for a result (or from a menu of it): the tab, its tree,
    // menu or editor that started the wait run on when it returns, so the page goes after that.
    m_stack->removeWidget(page);
    page->hide();
    m_leavingPages.append(page);
    m_unwindTimer->start();
}

bool ManageMainWindow::insideNestedLoop() const {
    // For example, with a baseline of 1, code running inside a modal dialog's exec sees level 2
    // and gets true.
    return QThread::currentThread()->loopLevel() > m_idleLoopLevel;
}

void ManageMainWindow::deleteLeavingOnceUnwound() {
    // Still nested: the timer is re-armed for another 20 ms.
    if (insideNestedLoop()) {
        m_unwindTimer->start();
        return;
    }
    // Later still, so that a page whose code turns the loop itself (processEvents) returns first.
    m_leavingPages.removeAll(nullptr);
    for (ProjectWindow* page : qAsConst(m_leavingPages))
        page->deleteLater();
    // When the window itself is leaving, it goes by deleteLater after its pages.
    if (m_leaving)
        deleteLater();
}

void ManageMainWindow::deleteLeavingAtQuit() {
    m_unwindTimer->stop();
    // The list is copied and cleared before deleting, and deleting a null page is a no-op.
    const auto pages = m_leavingPages;
    m_leavingPages.clear();
    for (const QPointer<ProjectWindow>& page : pages)
        delete page.data();
    // The application sends deferred deletions once more after this signal.
    if (m_leaving)
        deleteLater();
}

bool ManageMainWindow::endClosingOf(const QString& path) {
    // Nulls are purged first so that only live pages are dereferenced. The result is true when no
    // page of that path is parked or it could be deleted now, and false while a nested loop still
    // runs.
    m_leavingPages.removeAll(nullptr);
    for (const QPointer<ProjectWindow>& page : qAsConst(m_leavingPages)) {
        if (page->getPath() != path)
            continue;
        if (insideNestedLoop())
            return false;
        ProjectWindow* closing = page;
        m_leavingPages.removeAll(closing);
        delete closing;
        return true;
    }
    return true;
}

void ManageMainWindow::loadSettings() {
    QSettings settings;
    settings.beginGroup("MainWindow");
    // All four keys are required; a partial set falls back to maximized.
    const bool complete = settings.contains("size") && settings.contains("position") &&
                          settings.contains("maximized") && settings.contains("fullscreen");
    if (!complete) {
        showMaximized();
        return;
    }
    if (settings.value("fullscreen").toBool()) {
        resize(800, 600);
        showFullScreen();
    } else if (settings.value("maximized").toBool()) {
        showMaximized();
    } else {
        resize(settings.value("size").toSize());
        const QPoint position = settings.value("position").toPoint();
        // A saved position that lies on no current screen is ignored, leaving placement to the
        // platform.
        if (VeltropUtil::pointExistsInScreenGeometry(position))
            move(position);
        showNormal();
    }
}

void ManageMainWindow::saveSettings() {
    QSettings settings;
    settings.beginGroup("MainWindow");
    settings.setValue("fullscreen", isFullScreen());
    settings.setValue("maximized", isMaximized());
    settings.setValue("position", pos());
    settings.setValue("size", size());
    // The group is ended first, so the last project is written under "Global" and not inside
    // "MainWindow".
    settings.endGroup();
    if (ProjectWindow* page = activePrjWindow())
        settings.setValue(GLOBAL_LAST_PROJECT, page->getPath());
}

void ManageMainWindow::showAbout() {
    DialogAbout about(this);
    about.exec();
}

void ManageMainWindow::showCopyQueue() {
    // With tasks queued, the queue widget is shown only if it exists and has rows; otherwise
    // nothing appears. With no tasks, a message is shown instead.
    if (ThreadQueueManager::getInstance()->getNumTasks() >= 1) {
        if (ThreadQueueManager::widget && ThreadQueueManager::widget->rowCount() >= 1)
            ThreadQueueManager::widget->show();
        return;
    }
    ProjectPrompts::instance()->information(this, tr("Copy Queue"), tr("No operations in progress"));
}

void ManageMainWindow::showProcessQueue() {
    if (ProjectWindow* page = activePrjWindow()) {
        if (QWidget* queue = page->getProcessWindow())
            queue->show();
    }
}

void ManageMainWindow::openMTMerger() {
    // With no project page, the merger gets a null parent.
    MTMergingTool merger(activePrjWindow());
    merger.exec();
}

void ManageMainWindow::openRecExporter() {
    // This and the actions below do nothing when no project page is current.
    if (ProjectWindow* page = activePrjWindow())
        page->openRecExporter(false, ExpRecMetaCsv);
}

void ManageMainWindow::addDataProject() {
    if (ProjectWindow* page = activePrjWindow())
        page->addDataProject();
}

void ManageMainWindow::importCalFiles() {
    if (ProjectWindow* page = activePrjWindow())
        page->findCalibrationFiles();
}

void ManageMainWindow::addProcessedSitesToProject() {
    if (ProjectWindow* page = activePrjWindow())
        page->addProcessedSitesToProject();
}

void ManageMainWindow::openCalibrationDialog() {
    if (ProjectWindow* page = activePrjWindow())
        page->openCalibrationDialog();
}

void ManageMainWindow::openMultiSitePnt() {
    if (ProjectWindow* page = activePrjWindow())
        page->openMultiPntDialog();
}

void ManageMainWindow::openMultiRecEdit() {
    if (ProjectWindow* page = activePrjWindow())
        page->openMultiRecEditor(QSet<QString>());
}

void ManageMainWindow::openRemoteControlDlg() {
    // Needs no project: the dialog talks to receivers, not to a project's files.
    if (ProjectWindow* page = activePrjWindow()) {
        page->openRemoteControlDlg();
        return;
    }
    VtRemoteControlDialog dialog(nullptr);
    dialog.exec();
}

void ManageMainWindow::openMultiInstrumentView() {
    if (ProjectWindow* page = activePrjWindow())
        page->openMultiChannelSelectorDlg();
}

void ManageMainWindow::exportAllMTSites() {
    ProjectWindow* page = activePrjWindow();
    // A page whose tab is missing or of another type makes the export a no-op.
    if (auto* tab = page ? qobject_cast<ProcessSiteTab*>(page->getMTSiteTab()) : nullptr)
        tab->exportSites(false, EDIExport);
}

void ManageMainWindow::exportAllCSAMTSites() {
    ProjectWindow* page = activePrjWindow();
    if (auto* tab = page ? qobject_cast<CSAMTDataTab*>(page->getCSAMTSiteTab()) : nullptr)
        tab->exportSites(false);
}

void ManageMainWindow::exportAllTDEMSites() {
    ProjectWindow* page = activePrjWindow();
    if (auto* tab = page ? qobject_cast<TDEMDataTab*>(page->getTDEMSiteTab()) : nullptr)
        tab->exportSites(false);
}

void ManageMainWindow::openProjectSettings(int page) {
    if (ProjectWindow* current = activePrjWindow())
        current->openProjectSettingsDlg(page);
}

void ManageMainWindow::showEntryWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Every top-level widget with that object name is shown, raised and activated.
        if (widget->objectName() == QLatin1String("EntryWindow")) {
            widget->show();
            widget->raise();
            widget->activateWindow();
        }
    }
}
