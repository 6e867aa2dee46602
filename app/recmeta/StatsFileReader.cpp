/*
 * Reads a stats file through a block buffer and picks the layout from the first byte. It keeps
 * status records in file order and groups channel records by their channel byte. Old 128-byte
 * records are repacked into the current byte layouts, so both paths share the same decoders. The
 * extremes are derived afterwards from the status records.
 */
#include "recmeta/StatsFileReader.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Sequential reading in large blocks; next(n) gives n contiguous bytes or nullptr when
// fewer than n are left, so a trailing fragment is never handed out.
class BlockInput {
public:
    explicit BlockInput(QFile& file) : m_file(file) {}

    // The pointer points into the buffer and stays valid only until the next call, because refill
    // moves the bytes and may reallocate them; callers copy or decode first.
    const unsigned char* next(int n) {
        if (m_buffer.size() - m_pos < n && !refill(n))
            return nullptr;
        const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.constData()) + m_pos;
        m_pos += n;
        return p;
    }

private:
    bool refill(int n) {
        // Consumed bytes are dropped first so the buffer holds only the unread tail; whole blocks
        // are then appended until n bytes are there or the file ends.
        m_buffer.remove(0, m_pos);
        m_pos = 0;
        while (m_buffer.size() < n) {
            const QByteArray more = m_file.read(kBlock);
            if (more.isEmpty())
                return false;
            m_buffer.append(more);
        }
        return true;
    }

    static constexpr qint64 kBlock = 1 << 20;
    QFile& m_file;
    QByteArray m_buffer;
    int m_pos = 0;
};

} // namespace

StatsFileReader::StatsFileReader(const QString& path) {
    read(path);
}

bool StatsFileReader::read(const QString& path) {
    // Everything is cleared before the file is opened, so a failed read leaves an empty reader
    // rather than the previous file's data.
    m_header.fill(0);
    m_records.clear();
    m_channelRecords.clear();
    m_stats = QJsonObject();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loaded = false;
        return false;
    }
    char first = 0;
    if (file.read(&first, 1) != 1) {
        m_loaded = false;
        return false;
    }
    // Only the first byte is peeked here; both readers seek back to 0 and read it again as part of
    // their header or record.
    if (static_cast<unsigned char>(first) == CurrentLayoutMark)
        m_loaded = readNewVersion(file);
    else
        m_loaded = readOldVersion(file);
    parseHeaders();
    return m_loaded;
}

void StatsFileReader::appendChannelRecord(const StatsChannelRecord& record) {
    m_channelRecords[record.channel].push_back(record);
}

bool StatsFileReader::readNewVersion(QFile& file) {
    file.seek(0);
    BlockInput in(file);
    const unsigned char* header = in.next(HeaderSize);
    if (!header)
        return true; // a header cut short: nothing to read, like an empty record list
    std::memcpy(m_header.data(), header, HeaderSize);
    // Header byte 14 gives how many channel records follow each status record.
    const int perInterval = m_header[14];
    const uint8_t revision = m_header[1];
    const qint64 intervalBytes = StatsRecord::Size + qint64(perInterval) * StatsChannelRecord::Size;
    // This only estimates the interval count for the reservation; max keeps the divisor at least
    // 1.
    const qint64 expected = (file.size() - HeaderSize) / std::max<qint64>(intervalBytes, 1) + 1;
    m_records.reserve(static_cast<std::size_t>(expected));

    while (const unsigned char* status = in.next(StatsRecord::Size)) {
        m_records.push_back(StatsRecord::fromBytes(status));
        for (int i = 0; i < perInterval; ++i) {
            const unsigned char* channel = in.next(StatsChannelRecord::Size);
            // A channel record cut short is dropped, and the loop goes back to reading a status
            // record.
            if (!channel)
                break;
            appendChannelRecord(StatsChannelRecord::fromBytes(channel, revision));
        }
    }
    return true;
}

bool StatsFileReader::readOldVersion(QFile& file) {
    file.seek(0);
    BlockInput in(file);
    // A file shorter than one old record is not loaded.
    const unsigned char* rec = in.next(OldRecordSize);
    if (!rec)
        return false;

    m_header[0] = rec[0];
    m_header[1] = rec[1];
    // Header text: record bytes 12 to 19 up to their NUL.
    for (int i = 0; i < 8 && rec[12 + i] != 0; ++i)
        m_header[2 + i] = rec[12 + i];
    std::memcpy(m_header.data() + 10, rec + 20, 4);
    // The first record's channel byte marks each interval's start: only records with that channel
    // also yield a status record.
    const uint8_t reference = rec[24];
    const uint8_t revision = m_header[1];

    unsigned char status[StatsRecord::Size];
    unsigned char channel[StatsChannelRecord::Size];
    for (; rec; rec = in.next(OldRecordSize)) {
        if (rec[24] == reference) {
            // Zeroing leaves the bytes the old layout lacks, such as the one read as CPU
            // temperature, at 0.
            std::memset(status, 0, sizeof status);
            std::memcpy(status, rec + 25, 4);
            std::memcpy(status + 4, rec + 71, 16);
            std::memcpy(status + 20, rec + 87, 4);
            std::memcpy(status + 24, rec + 91, 4);
            status[28] = rec[95];
            std::memcpy(status + 29, rec + 105, 2);
            m_records.push_back(StatsRecord::fromBytes(status));
        }
        // Every old record, the interval's first included, also gives one channel record in the
        // current field order.
        channel[0] = rec[24];
        std::memcpy(channel + 1, rec + 107, 12);
        std::memcpy(channel + 13, rec + 101, 2);
        std::memcpy(channel + 15, rec + 103, 2);
        appendChannelRecord(StatsChannelRecord::fromBytes(channel, revision));
    }
    return true;
}

void StatsFileReader::parseHeaders() {
    if (m_records.empty())
        return;
    // Minimums start high and maximums low, so the first record replaces them.
    int gpsMin = 100, gpsMax = 0;
    double tempMax = -128.0, tempMin = 100.0;
    for (const StatsRecord& r : m_records) {
        gpsMin = std::min<int>(gpsMin, r.satellites);
        gpsMax = std::max<int>(gpsMax, r.satellites);
        tempMin = std::min<double>(tempMin, r.temperature);
        tempMax = std::max<double>(tempMax, r.temperature);
    }
    // Zero satellites, or a temperature within 0.00001 of zero, counts as no reading; temperatures
    // 0 and 25 store only temperature_max 25.
    if (gpsMin > 0)
        m_stats.insert(QStringLiteral("gps_min"), gpsMin);
    if (gpsMax > 0)
        m_stats.insert(QStringLiteral("gps_max"), gpsMax);
    if (std::abs(tempMin) > 0.00001)
        m_stats.insert(QStringLiteral("temperature_min"), tempMin);
    if (std::abs(tempMax) > 0.00001)
        m_stats.insert(QStringLiteral("temperature_max"), tempMax);
}

void StatsFileReader::copyStatsInto(const QString& folder, QJsonObject& document) {
    // A missing or unreadable stats file leaves the stats empty, so the document keeps its keys.
    if (folder.isEmpty())
        return;
    StatsFileReader reader(folder + QStringLiteral("/stats"));
    const QJsonObject& stats = reader.stats();
    for (auto it = stats.constBegin(); it != stats.constEnd(); ++it)
        document.insert(it.key(), it.value());
}
