#pragma once

#include "vtlib/results/TSExporterData.h"
#include "vtlib/results/TSJsonFile.h"
#include "vtlib/results/TimeSeriesExporter.h"

#include <string>

// Exports the stacks of a CSAMT (kind 1) or JEX (kind 2) recording as one JSON file,
// "<recording id>.stack.ts.json": a header with the receiver and its channels, then one
// object per stack holding every channel's samples. The progress counter is 1 plus, per
// stack written, the number of channels.
class CsamtTSJsonExporter : public TimeSeriesExporter {
public:
    explicit CsamtTSJsonExporter(TSExporterData data);

    void startExporting() override;

    // Header up to the sampling rate.
    void beginMasterJson(TSJsonFile& file);
    // The data array with every stack.
    void appendChannelData(TSJsonFile& file);

private:
    TSExporterData m_data;
};
