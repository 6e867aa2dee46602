#pragma once

#include "recmeta/StatsChannelRecord.h"
#include "recmeta/StatsRecord.h"

#include <QJsonObject>
#include <QString>
#include <array>
#include <map>
#include <vector>

class QFile;

// Reads a recording's binary "stats" file in either layout into one form: the 16-byte
// header, one status record per interval and per channel one record per interval. Also
// derives the extremes of the satellite count and of the instrument temperature
// ("gps_min", "gps_max", "temperature_min", "temperature_max", each only when useful).
//
// Each read starts from nothing, so a reused reader never reports another file's records
// or extremes. A final fragment shorter than a record is dropped.
class StatsFileReader {
public:
    static constexpr int HeaderSize = 16;
    static constexpr unsigned char CurrentLayoutMark = 22;
    static constexpr int OldRecordSize = 128;

    StatsFileReader() = default;
    explicit StatsFileReader(const QString& path);

    bool read(const QString& path);

    bool isLoaded() const { return m_loaded; }
    const std::array<unsigned char, HeaderSize>& header() const { return m_header; }
    // Header byte 1: from 2 on the status records carry the CPU temperature.
    int revision() const { return m_header[1]; }
    const std::vector<StatsRecord>& records() const { return m_records; }
    const std::map<int, std::vector<StatsChannelRecord>>& channelRecords() const { return m_channelRecords; }
    const QJsonObject& stats() const { return m_stats; }

    // Copies the extremes of `folder`'s "stats" file into `document`, replacing earlier
    // values; keys the file cannot give are left alone. An empty folder reads nothing.
    static void copyStatsInto(const QString& folder, QJsonObject& document);

private:
    bool readNewVersion(QFile& file);
    bool readOldVersion(QFile& file);
    void parseHeaders();
    void appendChannelRecord(const StatsChannelRecord& record);

    bool m_loaded = true;
    std::array<unsigned char, HeaderSize> m_header{};
    std::vector<StatsRecord> m_records;
    std::map<int, std::vector<StatsChannelRecord>> m_channelRecords;
    QJsonObject m_stats;
};
