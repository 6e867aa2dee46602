// The main window's closing of pages and of itself, with the checks for work in progress.
#include "windows/ManageMainWindow.h"

#include "windows/ProjectWindow.h"

#include "core/MessageBoxPresenter.h"
#include "core/ThreadQueueManager.h"
#include "core/ThreadQueueWidget.h"
#include "core/VtExceptionHandler.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>

namespace {
// A warning box without parent that stays on top; its text and buttons are the caller's.
void prepareBox(QMessageBox& box, const QString& title, const QString& text) {
    // The hint is added to the box's existing flags, so the box keeps its normal frame and only
    // gains stay-on-top.
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(title);
    box.setText(text);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
}
} // namespace

// Gathers the names of pages that are importing, processing or exporting, and settles open cross
// power editors page by page. It then asks one question: the work warning when any work runs,
// otherwise a plain confirmation when the window holds more than one page. Unsaved layout edits
// are resolved next, and operations are cancelled only when every answer allowed the close.
bool ManageMainWindow::canCloseProjects(const QList<ProjectWindow*>& windows) {
    QStringList importing;
    QStringList processing;
    QStringList exporting;
    for (ProjectWindow* window : windows) {
        if (window->isImporting())
            importing << window->getName();
        if (window->isProcessing())
            processing << window->getName();
        if (window->exportingTimeSeries)
            exporting << window->getName();
        // Refusing the editor close of any page stops the whole check. Pages earlier in the list
        // have already had their editors closed by then.
        if (!window->getXPeditorsOpenList().isEmpty() && !closeActiveEditor(window))
            return false;
    }

    // Running work takes precedence, so the plain confirmation below is skipped whenever this
    // warning shows.
    if (!importing.isEmpty() || !processing.isEmpty() || !exporting.isEmpty()) {
        QMessageBox box;
        prepareBox(box, tr("Operations still in progress."),
                   tr("Exiting Orvanta now will cancel all active operations for all projects.\n\nExit anyway?"));
        QPushButton* wait = box.addButton(tr("&Wait"), QMessageBox::RejectRole);
        QPushButton* exit = box.addButton(tr("E&xit"), QMessageBox::AcceptRole);
        box.setDefaultButton(wait);
        box.setEscapeButton(wait);
        box.setDetailedText(buildExitWarningMessage(importing, processing, exporting));
        VtExceptionHandler::presenter()->execBox(box);
        // A box closed without an answer keeps the work running.
        if (box.clickedButton() != exit)
            return false;
    } else if (m_projectWindows.size() > 1) {
        const bool several = windows.size() > 1;
        // Example: two pages give "projects:\n" followed by each name on its own line. One page
        // gives "project:\n" and its name with no trailing newline.
        QString text = tr("Do you want to close the following project%1:\n").arg(several ? QStringLiteral("s") : QString());
        for (const ProjectWindow* window : windows)
            text += window->getName() + (several ? QStringLiteral("\n") : QString());
        QMessageBox box;
        prepareBox(box, tr("Confirm Closing"), text);
        QPushButton* close = box.addButton(tr("Close"), QMessageBox::AcceptRole);
        QPushButton* keep = box.addButton(tr("Do not close"), QMessageBox::RejectRole);
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        VtExceptionHandler::presenter()->execBox(box);
        if (box.clickedButton() != close)
            return false;
    }
    // Asked last, once the close is confirmed: edits dropped on the user's word do not leave a
    // page that then stays open.
    for (ProjectWindow* window : windows) {
        if (!window->hasUnsavedLayoutEdits())
            continue;
        // The page is brought to the front before its layout edits are resolved. A refusal on any
        // page keeps all of them open.
        m_stack->setCurrentWidget(window);
        if (!window->resolveLayoutEditsBeforeClose())
            return false;
    }
    // Cancellation comes after every question, so a refusal at any step leaves all work running.
    cancelOperations(windows);
    return true;
}

// The CSAMT computations stop only once the projects really close: a cancelled CSAMT page
// computes nothing more, so cancelling before the answer would leave "&Wait" with a dead page.
void ManageMainWindow::cancelOperations(const QList<ProjectWindow*>& windows) {
    for (ProjectWindow* window : windows)
        window->cancelOperations();
}

bool ManageMainWindow::canCloseProject(ProjectWindow* window) {
    // The confirmation step tests the window's page count, not the list's. Closing one page is
    // therefore confirmed whenever other pages exist.
    return canCloseProjects({window});
}

QString ManageMainWindow::buildExitWarningMessage(const QStringList& importing, const QStringList& processing,
                                                  const QStringList& exporting) {
    QString message;
    // Names every open page, not only those with work. Example: pages A and B give "Closing the
    // projects A, B .\n\n".
    if (m_projectWindows.size() > 1) {
        message = tr("Closing the projects ");
        for (int i = 0; i < m_projectWindows.size(); ++i)
            message += m_projectWindows[i]->getName() + (i + 1 < m_projectWindows.size() ? ", " : " ");
        message += ".\n\n";
    }
    QStringList sections;
    if (!processing.isEmpty()) {
        sections << tr("Data processing is still in progress for the following projects:\n") + processing.join('\n');
        // Shows the user where the work runs.
        if (ProjectWindow* current = activePrjWindow()) {
            if (current->isMTProcessing()) {
                if (QWidget* queue = current->getProcessWindow())
                    queue->show();
            } else if (current->isPNTProcessing()) {
                current->setCurrentTab(ProjectWindow::ProcessedPNTTab);
            }
        }
    }
    if (!importing.isEmpty()) {
        sections << tr("Data is being added to the following projects:\n") + importing.join('\n');
        // The shared queue widget may be null and is shown only when it has at least one row.
        if (ThreadQueueManager::widget && ThreadQueueManager::widget->rowCount() >= 1)
            ThreadQueueManager::widget->show();
    }
    if (!exporting.isEmpty())
        sections << tr("Time series are being exported in the following projects:\n") + exporting.join('\n');
    // Sections are separated by a blank line. With one page and no lists given, the result is
    // empty.
    return message + sections.join("\n\n");
}

bool ManageMainWindow::closeActiveEditor(ProjectWindow* window) {
    const QStringList open = window->getXPeditorsOpenList();
    if (!open.isEmpty()) {
        QString text = tr("Do you want to close the cross power editor for the following sites?\n");
        for (const QString& id : open)
            text += window->getSiteName(id) + "\n";
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(tr("Confirm Closing: %1").arg(window->getName()));
        box.setText(text);
        QPushButton* save = box.addButton(tr("Save and close"), QMessageBox::AcceptRole);
        QPushButton* keep = box.addButton(tr("Continue editing "), QMessageBox::RejectRole);
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        VtExceptionHandler::presenter()->execBox(box);
        if (box.clickedButton() != save)
            return false;
    }
    // Called also when no editor is open, in which case it returns true without asking.
    window->forceCloseEditors();
    return true;
}

void ManageMainWindow::closeEvent(QCloseEvent* event) {
    if (!canCloseProjects(m_projectWindows)) {
        // An ignored event keeps the window and all pages open, and settings are not saved.
        event->ignore();
        return;
    }
    saveSettings();
    event->accept();
    // Closed from inside a page's wait, the window goes with its pages once the wait returned.
    if (insideNestedLoop()) {
        m_leaving = true;
        // Deleting now could free the window while code under the nested loop still runs. The
        // timer retries until that loop has returned.
        m_unwindTimer->start();
        return;
    }
    deleteLater();
}

void ManageMainWindow::closeActiveProjectWindow() {
    ProjectWindow* page = activePrjWindow();
    if (!page)
        return;
    // The active page becomes the chosen entry, so it closes the same way as a Window-menu choice.
    m_chosenName = page->getName();
    m_chosenPage = page;
    closeProjectWindow();
}

void ManageMainWindow::closeProjectWindow() {
    // The last page closes the whole window, so closeEvent's checks and settings save apply.
    if (m_projectWindows.size() == 1) {
        close();
        return;
    }
    // Only the chosen entry's page: another page of the same name stays open.
    if (m_chosenPage && m_projectWindows.contains(m_chosenPage))
        closePage(m_chosenPage);
}

bool ManageMainWindow::closePage(ProjectWindow* page) {
    if (!canCloseProject(page))
        return false;
    const bool wasCurrent = m_stack->currentWidget() == page;
    // removeWidget only takes the page off the stack, without deleting it. If it was showing, the
    // first remaining page takes its place.
    m_stack->removeWidget(page);
    if (wasCurrent && m_stack->count() > 0)
        m_stack->setCurrentIndex(0);
    removeProjectWindowItemList(page);
    return true;
}
