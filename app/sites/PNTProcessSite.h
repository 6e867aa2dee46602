#pragma once

#include "sites/PNTProcessOutput.h"
#include "sites/ProcessSite.h"
#include "vtlib/engine/CrossPowerOut_t.h"

#include <map>
#include <vector>

// One processed parallel-noise-test site: "procmeta.json", the cross-power file "xp.bin" and
// the PNT result file, with the results in its PNTProcessOutput.
class PNTProcessSite : public ProcessSite {
    Q_OBJECT
public:
    using SegmentMap = std::map<double, std::vector<CrossPowerOut_t>>;

    PNTProcessSite(const QString& folderPath, const ProcParams& params, QObject* parent = nullptr);
    PNTProcessSite(const QString& folderPath, const ProcmetaHandler& handler, QObject* parent = nullptr);

    // The output must hold the run's results already.
    bool finishAndSave(const ProcParams& params, const SegmentMap& segments);
    QString getResultFilePath() const;
    QString getHeaderMetadata(ProcessingComponents c1, ProcessingComponents c2) const;
    QString getChannelHeaderMetadata(ProcessingComponents c) const;

    PNTProcessOutput output;

private:
    bool fail(const char* message);
};
