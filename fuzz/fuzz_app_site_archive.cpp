// Site archive (.vtsite/.vtzip) as the site tree imports it: its records counted, then
// unpacked into the project's processed-sites folder, record names and sizes as they come.
// Both document VtException. What the import leaves behind must be what it reports: every
// folder in the target is one of the written folders, and a damaged archive leaves none.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "exports/VtCompressor.h"
#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string root = orvfuzz::freshFolder();
    const QString archive = orvfuzz::qpath(root + "/in.vtsite");
    const QString target = orvfuzz::qpath(root + "/project/_process_sites");
    orvfuzz::writeFile(archive.toStdString(), std::string(reinterpret_cast<const char*>(data), size));
    QDir().mkpath(target);

    VtCompressor compressor;
    try {
        compressor.filesInArchives({archive}, true);
    } catch (const VtException&) {
    }
    QStringList existing;
    QStringList written;
    try {
        written = compressor.decompress({archive}, target, existing, false);
    } catch (const VtException&) {
        written = compressor.writtenFolders();
    }
    QSet<QString> reported;
    for (const QString& folder : written)
        reported.insert(QFileInfo(folder).fileName());
    const QStringList left = QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : left) {
        if (!reported.contains(name)) {
            std::fprintf(stderr, "the import left \"%s\" in the target without reporting it (errors: %s)\n",
                         name.toUtf8().constData(), compressor.errorList().join("; ").toUtf8().constData());
            std::abort();
        }
    }
    return 0;
}
