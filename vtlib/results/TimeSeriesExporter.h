#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct TSExporterData;

// Base of the time-series JSON exporters. startExporting runs on a worker thread while
// another thread may call cancel() and read the progress counter at any time.
class TimeSeriesExporter {
public:
    static const std::string TS_EXP_FILE_TYPE; // "TS Exporter File"

    TimeSeriesExporter() = default;
    // Deletes the files of a cancelled export.
    virtual ~TimeSeriesExporter();
    TimeSeriesExporter(const TimeSeriesExporter&) = delete;
    TimeSeriesExporter& operator=(const TimeSeriesExporter&) = delete;

    // The whole export on the calling thread; throws VtException on failure.
    virtual void startExporting() = 0;

    void cancel();
    void removeExportedFiles();

    int32_t progress() const { return m_progress.load(); }
    bool isCancelled() const { return m_cancelled.load(); }
    bool isFinished() const { return m_finished.load(); }
    const std::vector<std::string>& exportedFiles() const { return m_exportedFiles; }

protected:
    // printf "%f" without the process locale.
    static void appendFixed6(std::string& out, float value);
    // Throws VtException (invalid argument) for a request without channels.
    static void requireChannelPaths(const TSExporterData& data);
    // The opening members every export file shares, up to the coordinates.
    static void appendHeaderStart(std::string& out, const char* fileType, const char* fileVersion,
                                  const TSExporterData& data);

    std::vector<std::string> m_exportedFiles;
    std::atomic<int32_t> m_progress{1};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
};
