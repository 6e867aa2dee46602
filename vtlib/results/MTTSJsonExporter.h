#pragma once

#include "vtlib/recording/RDK712DecTSReadersContainer.h"
#include "vtlib/results/TSExporterData.h"
#include "vtlib/results/TSJsonFile.h"
#include "vtlib/results/TimeSeriesExporter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Exports the decimated series of an MT recording as one JSON file per decimation level,
// "<recording id>_<rate>.ts.json", cut into segments of the request's segment length.
// The progress counter is 1 plus the number of segments written.
class MTTSJsonExporter : public TimeSeriesExporter {
public:
    explicit MTTSJsonExporter(TSExporterData data);

    void startExporting() override;

    // The header of one file, up to the opening of its data array.
    void beginMasterJson(TSJsonFile& file, const std::string& rateText);
    // One segment of one level from the blocks of every channel, in channel order.
    void appendChannelData(const std::vector<std::vector<double>>& blocks, unsigned level, unsigned time);
    // Closes the data array and the object of every open file.
    void endAllMasterJson();

private:
    TSExporterData m_data;
    std::map<std::string, std::unique_ptr<RDK712DecTSReadersContainer>> m_containers;
    std::vector<std::unique_ptr<TSJsonFile>> m_files;
    std::vector<unsigned> m_levelStarts;
    std::vector<bool> m_levelHasSegment;
};
