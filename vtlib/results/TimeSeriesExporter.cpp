#include "vtlib/results/TimeSeriesExporter.h"

#include <cstdio>

const std::string TimeSeriesExporter::TS_EXP_FILE_TYPE = "TS Exporter File";

TimeSeriesExporter::~TimeSeriesExporter() {
    if (m_cancelled.load())
        removeExportedFiles();
}

void TimeSeriesExporter::cancel() {
    m_cancelled = true;
    m_finished = true;
}

void TimeSeriesExporter::removeExportedFiles() {
    for (const std::string& path : m_exportedFiles)
        std::remove(path.c_str());
}
