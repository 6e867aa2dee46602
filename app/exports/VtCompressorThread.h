#pragma once

#include "exports/VtCompressor.h"
#include "exports/VtExporterThread.h"

// Packs site folders into one site archive (ArchiveExport) or unpacks site archives into a
// folder (ArchiveImport) on its own thread. Errors of the run, thrown or listed, end in errors.
class VtCompressorThread : public VtExporterThread {
    Q_OBJECT
public:
    VtCompressorThread(int type, const QStringList& paths, const QString& target, QObject* parent);
    ~VtCompressorThread() override;

    bool getIsCanceled() const override;
    int getMaxProgressVal() override;

    QStringList paths;
    QString target;
    VtCompressor compressor;

public slots:
    void cancel() override;

protected:
    void run() override;
};
