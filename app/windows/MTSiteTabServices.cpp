/*
 * Supplies the MT sites tab with its tools: the cross-power editor window, a modal coherence
 * viewer, and exports that go to MTSiteExportMan. Both viewers are built inside a try block, so
 * that a constructor throwing std::exception produces a logged warning and a critical box instead
 * of ending the tab's action.
 */
#include "windows/MTSiteTabServices.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "exports/MTSiteExportMan.h"
#include "exports/MTSiteExportType.h"
#include "pnt/DialogChanCoherences.h"
#include "xpeditor/CrossPowerEditorWindow.h"

#include <QDebug>
#include <QMessageBox>

#include <exception>

namespace {

// A site whose files cannot be read makes the tool's constructor throw: the user is told, the
// tab goes on.
void reportOpenFailure(QWidget* parent, const QString& what, const std::exception& e) {
    // The text is logged with qWarning and also shown in a critical box through the shared
    // presenter, with the exception message decoded as UTF-8.
    qWarning() << what << "could not be opened:" << e.what();
    QMessageBox box(QMessageBox::Critical, what,
                    QObject::tr("%1 could not be opened: %2").arg(what, QString::fromUtf8(e.what())), QMessageBox::Ok,
                    parent);
    VtExceptionHandler::presenter()->execBox(box);
}

} // namespace

QWidget* MTSiteTabServices::openEditor(QSharedPointer<MTProcessSite> site, unsigned workbenchId, QWidget* parent,
                                       EditorClosing closing) {
    CrossPowerEditorWindow* window = nullptr;
    try {
        window = new CrossPowerEditorWindow(site, workbenchId, parent);
    } catch (const std::exception& e) {
        reportOpenFailure(parent, QObject::tr("The cross-power editor"), e);
        // A null result tells the caller that no editor exists.
        return nullptr;
    }
    // The window deletes itself when closed. The relay uses the window as its context, so it ends
    // with the window, and an empty `closing` callback is skipped.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &CrossPowerEditorWindow::editorClosing, window,
                     [closing](SiteFingerprint opened, SiteFingerprint active) {
                         if (closing)
                             closing(opened, active);
                     });
    window->showMaximized();
    return window;
}

void MTSiteTabServices::bringEditorToFront(QWidget* editor) {
    // Only a cross-power editor gets its own bring-to-front; any other widget is raised and
    // activated directly.
    if (auto* window = qobject_cast<CrossPowerEditorWindow*>(editor)) {
        window->bringWindowToFront();
        return;
    }
    editor->raise();
    editor->activateWindow();
}

bool MTSiteTabServices::openCoherenceViewer(QSharedPointer<MTProcessSite> site, unsigned workbenchId,
                                            QWidget* parent) {
    try {
        DialogChanCoherences dialog(site, int(workbenchId), parent);
        dialog.exec();
    } catch (const std::exception& e) {
        reportOpenFailure(parent, QObject::tr("The coherence viewer"), e);
    }
    // The result is true whether or not the viewer opened; a failure has already been reported
    // above.
    return true;
}

bool MTSiteTabServices::exportSites(const QString& projectFolder, int exportType, const SiteSelection& sites) {
    // The int export type is converted to MTSiteExportType as it stands, and the result is always
    // true.
    MTSiteExportMan::runExport(projectFolder, MTSiteExportType(exportType), sites);
    return true;
}

bool MTSiteTabServices::exportAllSites(const QString& projectFolder, int exportType,
                                       const QList<QSharedPointer<MTProcessSite>>& sites) {
    MTSiteExportMan::runExportAll(projectFolder, MTSiteExportType(exportType), sites);
    return true;
}
