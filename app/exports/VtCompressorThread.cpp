/*
 * Runs one VtCompressor on this thread. For ArchiveExport it packs the paths into the archive at
 * target; for ArchiveImport it unpacks the archives in paths into target, putting the written site
 * folders in results and those already there in duplicates. cancel() reaches the compressor before
 * the base thread, and getIsCanceled asks the compressor.
 */
#include "exports/VtCompressorThread.h"

#include "exports/MTSiteExportType.h"
#include "vtlib/base/VtException.h"

#include <QtDebug>

VtCompressorThread::VtCompressorThread(int type, const QStringList& paths_, const QString& target_, QObject* parent)
    : VtExporterThread(type, parent), paths(paths_), target(target_) {}

VtCompressorThread::~VtCompressorThread() {
    if (isRunning())
        cancel();
}

bool VtCompressorThread::getIsCanceled() const {
    return compressor.wasCanceled();
}

int VtCompressorThread::getMaxProgressVal() {
    // The bound is a file count: the records of the archives when importing, where an unreadable
    // archive fails, or the files below the paths when exporting.
    return exportType == ArchiveImport ? compressor.filesInArchives(paths, true) : compressor.filesInPaths(paths);
}

void VtCompressorThread::cancel() {
    compressor.cancel();
    VtExporterThread::cancel();
}

void VtCompressorThread::run() {
    connect(&compressor, &VtCompressor::progressUpdate, this, &VtExporterThread::progressUpdated,
            Qt::UniqueConnection);
    // Nothing may leave run: an exception there would end the program.
    try {
        if (exportType == ArchiveExport) {
            compressor.compressDir(paths, target, false);
            errors << compressor.errorList();
        } else if (exportType == ArchiveImport) {
            results = compressor.decompress(paths, target, duplicates, false);
            errors = compressor.errorList();
        }
    } catch (const VtException& e) {
        if (exportType == ArchiveImport) {
            // A thrown write error can still leave folders on disk, so results reports them.
            results = compressor.writtenFolders();
            errors = compressor.errorList();
        }
        errors << QString::fromStdString(e.message);
    } catch (const std::exception& e) {
        qWarning() << "Site archive run failed:" << e.what();
        errors << QString::fromLocal8Bit(e.what());
    }
}
