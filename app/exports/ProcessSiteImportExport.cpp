/*
 * Runs each export or archive import as one worker thread under a modal progress dialog, then
 * reports the outcome. A request sets label and maximum and passes its worker to
 * setupProgressDialog. That call blocks until the worker is done and copies the worker's
 * duplicates, results, cancel flag and errors into this object. finished then picks a tray message
 * or a message box. errors and results build up across runs, while m_runErrors and duplicates hold
 * the last run only, and the reports read those per-run values.
 */
#include "exports/ProcessSiteImportExport.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "exports/VtCompressor.h"
#include "exports/VtCompressorThread.h"
#include "exports/VtEdiPltExporterThread.h"
#include "plots/TrayMessageHook.h"
#include "sites/MTProcessSite.h"

#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QWidget>

namespace {
// For example, 0 gives the no-site text, 1 the singular text, and 3 gives "Adding 3 sites to
// project".
QString addedText(int added) {
    if (added == 0)
        return ProcessSiteImportExport::tr("No site was added to the project");
    return added == 1 ? ProcessSiteImportExport::tr("Adding 1 site to project")
                      : ProcessSiteImportExport::tr("Adding %1 sites to project").arg(added);
}
} // namespace

ProcessSiteImportExport::ProcessSiteImportExport(QWidget* parent) : QObject(parent) {}

QWidget* ProcessSiteImportExport::parentWidget() const {
    // This is null when the controller has no parent or its parent is no widget; dialogs and boxes
    // then open without a parent.
    return qobject_cast<QWidget*>(parent());
}

void ProcessSiteImportExport::exportSites(const SiteMap& sites, int workbenchCount, QString folder, QString fileName,
                                          ExportInfoSection infoSection, MTSiteExportType type) {
    setupExporterThreads(sites, workbenchCount, folder, fileName, infoSection, type);
}

void ProcessSiteImportExport::setupExporterThreads(const SiteMap& sites, int workbenchCount, QString folder,
                                                   QString fileName, ExportInfoSection infoSection,
                                                   MTSiteExportType type) {
    VtExporterThread* worker = nullptr;
    // For file exports the progress counts workbenches; for example, 2 workbenches give "Exporting
    // 2 workbenches to PLT" and a maximum of 2.
    if (type == EDIExport || type == PLTExport || type == PLTUncombinedExport) {
        label = tr("Exporting %1 workbench%2 to %3")
                    .arg(workbenchCount)
                    .arg(workbenchCount > 1 ? "es" : "")
                    .arg(type == EDIExport ? "EDI" : "PLT");
        worker = new VtEdiPltExporterThread(type, sites, folder, fileName, infoSection, this);
        maximum = workbenchCount;
    } else if (type == ArchiveExport) {
        // A site is always packed whole, once, whatever workbenches were chosen.
        QStringList folders;
        // Null site pointers are skipped, so only real sites' folders reach the compressor.
        for (auto it = sites.cbegin(); it != sites.cend(); ++it)
            if (it.key())
                folders << it.key()->getPath();
        label = tr("Compressing %1 process site%2 to archive").arg(folders.size()).arg(folders.size() > 1 ? "s" : "");
        worker = new VtCompressorThread(ArchiveExport, folders, folder + QDir::separator() + fileName, this);
        // For archives the compressor worker reports its own maximum.
        maximum = worker->getMaxProgressVal();
    } else {
        // Any other type returns with no dialog and no report.
        return;
    }
    setupProgressDialog(worker);
    // This runs only after setupProgressDialog has returned, so the outcome fields already hold
    // this run's values.
    finished(type, folder);
}

void ProcessSiteImportExport::importFromArchive(const QStringList& archives, const QString& destination,
                                                 const SiteArchiveImporter::LoadFolders& load) {
    // Unpacking passes over a file that is no site archive (a name typed into the dialog need not
    // match its filter): the report names it, so a run that imported nothing is never a success.
    QStringList packed, notArchives;
    for (const QString& path : archives)
        (VtCompressor::isArchive(path) ? packed : notArchives) << path;
    // With nothing to unpack, the fields that setupProgressDialog would overwrite are reset here,
    // so the report does not reuse an earlier run's duplicates, cancel state or errors.
    if (packed.isEmpty()) {
        duplicates.clear();
        canceled = false;
        m_runErrors.clear();
    } else {
        auto* worker = new VtCompressorThread(ArchiveImport, packed, destination, this);
        // The worker exists but has not started. If counting throws, it is deleted here rather
        // than left as a child of this object, and the exception reaches the caller before any
        // dialog opens.
        try {
            maximum = worker->getMaxProgressVal();
        } catch (...) {
            delete worker;
            throw;
        }
        // maximum is the worker's count, used here as the file count; for example, 3 gives
        // "Decompressing 3 files from archived file".
        label = tr("Decompressing %1 file%2 from archived file").arg(maximum).arg(maximum > 1 ? "s" : "");
        setupProgressDialog(worker);
    }
    QStringList notImported;
    for (const QString& path : notArchives)
        notImported << tr("The file %1 is not a site archive; nothing was imported from it.")
                           .arg(QDir::toNativeSeparators(path));
    errors += notImported;
    // The non-archive lines come first in the report, ahead of the errors the unpacking run
    // produced.
    m_runErrors = notImported + m_runErrors;
    // A cancelled run has removed what it unpacked.
    m_imported = ImportedSites();
    if (!canceled)
        m_imported = load ? load(results) : ImportedSites{int(results.size()), {}};
    finished(ArchiveImport, destination);
}

void ProcessSiteImportExport::setupProgressDialog(VtExporterThread* thread) {
    // The dialog lives on the stack and is modal; exec returns once the worker's finished signal
    // calls done.
    QProgressDialog dialog(label, tr("Cancel"), 0, maximum, parentWidget());
    // The dialog ends when the worker does, not when the count reaches the maximum: a run may end
    // short of it (an error, a count that differs from what was packed).
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    connect(thread, &VtExporterThread::progressUpdated, &dialog, &QProgressDialog::setValue);
    // Cancel in the dialog asks the worker to stop, and the worker can also close the dialog
    // through cancelOperation.
    connect(&dialog, &QProgressDialog::canceled, thread, &VtExporterThread::cancel);
    connect(thread, &VtExporterThread::cancelOperation, &dialog, &QProgressDialog::cancel);
    connect(thread, &QThread::finished, &dialog, [&dialog] { dialog.done(QDialog::Accepted); });

    thread->start(QThread::InheritPriority);
    dialog.setValue(0);
    // setValue of a modal dialog processes events, so the end may already have been seen.
    if (!thread->isFinished())
        dialog.exec();
    // Waiting ensures the worker's run has returned before its fields are read below.
    thread->wait();

    duplicates = thread->duplicates;
    results += thread->results;
    canceled = thread->getIsCanceled();
    errors += thread->errors;
    m_runErrors = thread->errors;
    // Deletion is left to the event loop rather than done here.
    thread->deleteLater();
}

void ProcessSiteImportExport::finished(MTSiteExportType type, QString folder) {
    const QString native = QDir::toNativeSeparators(folder);
    switch (type) {
    case ArchiveExport:
        // Errors take precedence over a cancel, so a cancelled run that also has errors still gets
        // the error box.
        if (!m_runErrors.isEmpty()) {
            QMessageBox box(QMessageBox::Critical, tr("Errors found"), m_runErrors.join("\n"), QMessageBox::Ok,
                            parentWidget());
            VtExceptionHandler::presenter()->execBox(box);
        } else if (canceled) {
            TrayMessageHook::push(tr("Data compression aborted"), QString());
        } else {
            TrayMessageHook::push(tr("Data compression successful"), tr("Archive saved to %1").arg(native));
        }
        break;
    case EDIExport:
    case PLTExport:
    case PLTUncombinedExport:
        // Any duplicate or a cancel counts as aborted; the plural follows maximum, which is the
        // workbench count.
        if (!canceled && duplicates.isEmpty())
            TrayMessageHook::push(tr("Data export successful"), tr("%1 file%2 saved to %3")
                                                                     .arg(type == EDIExport ? "EDI" : "PLT")
                                                                     .arg(maximum > 1 ? "s" : "")
                                                                     .arg(native));
        else
            TrayMessageHook::push(tr("Data export aborted"), QString());
        break;
    case ArchiveImport:
        if (canceled) {
            TrayMessageHook::push(tr("Data decompression aborted"), QString());
        } else if (m_imported.added > 0 && duplicates.isEmpty() && m_runErrors.isEmpty() &&
                   m_imported.refused.isEmpty()) {
            TrayMessageHook::push(tr("Data decompression successful"),
                                  tr("Decompressed archives saved to %1").arg(native) + "\n" +
                                      addedText(m_imported.added));
        } else {
            // For example, 2 duplicates, 1 refused folder and 3 added sites give the run errors,
            // then "2 duplicate sites…", then the refused header with its folder, then "Adding 3
            // sites to project".
            QStringList lines = m_runErrors;
            if (!duplicates.isEmpty())
                lines << (duplicates.size() == 1
                              ? tr("1 duplicate site was found, and could not be imported")
                              : tr("%1 duplicate sites were found, and could not be imported").arg(duplicates.size()));
            if (!m_imported.refused.isEmpty()) {
                lines << (m_imported.refused.size() == 1
                              ? tr("1 imported folder did not load and was removed:")
                              : tr("%1 imported folders did not load and were removed:").arg(m_imported.refused.size()));
                for (const QString& folder : m_imported.refused)
                    lines << "   " + folder;
            }
            lines << addedText(m_imported.added);
            QMessageBox box(QMessageBox::Warning, tr("Errors found"), lines.join("\n"), QMessageBox::Ok,
                            parentWidget());
            // The duplicate names go into the box's detail section, not its main text.
            box.setDetailedText(duplicates.join("\n"));
            VtExceptionHandler::presenter()->execBox(box);
        }
        break;
    default:
        break;
    }
}
