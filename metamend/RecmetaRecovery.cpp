#include "RecmetaRecovery.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtException.h"
#include "vtlib/recording/ChannelMap.h"
#include "vtlib/recording/RDK712DecTSContinuousReader.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/tsHeaderV1_S.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimeZone>

#include <cmath>
#include <cstring>

const QString RecmetaRecovery::WARNING_NOTE =
    "WARNING - this site has been reconstructed from a corrupted recording folder. Use with caution\n";

namespace {

const char* const LOCATION = "metamend/RecmetaRecovery";
const QString RECMETA = "recmeta.json";
const QString CONFIG = "config.json";
const QString NOT_AVAILABLE = "N/A";
const QStringList SERIES_SUFFIXES = {"td_150", "td_30", "bin"};
// Channel 0's folder, the only channel the rebuild reads.
const QString CHANNEL_FOLDER = "0";
// Seconds a raw ".bin" file holds: fixed by the raw format.
constexpr unsigned RAW_SECONDS_PER_FILE = 60;
// Sampling rate written when neither a raw header nor the receiver model tells it.
constexpr unsigned DEFAULT_SAMPLE_RATE = 24000;

// What the first time-series file of channel 0 tells.
struct FirstFile {
    tsHeaderV1_S header{};
    uint32_t start = 0;          // seconds since 1970, corrected for old headers
    uint32_t secondsPerFile = 0; // seconds one file of this kind holds
};

[[noreturn]] void fail(const QString& message, VtExceptionType type) {
    throw VtException(message.toStdString(), VT_LOCATION(LOCATION), type);
}

// Serial number and start text from "<serial>_<yyyy-MM-dd-hhmmss>".
void splitFolderName(const QString& name, QString* serial, QString* startText) {
    const int underscore = name.indexOf('_');
    *serial = underscore < 0 ? name : name.left(underscore);
    *startText = underscore < 0 ? name : name.mid(underscore + 1);
}

// The folder name's start in seconds since 1970 (the time is UTC); false when it does
// not parse or does not fit the 32-bit times of the file formats.
bool parseStart(const QString& text, uint32_t* seconds) {
    // Date and time are parsed apart: a whole date-time would be parsed in the machine's
    // zone, which refuses the hour a daylight-saving change skips.
    if (text.size() != 17 || text.at(10) != '-')
        return false;
    const QDate date = QDate::fromString(text.left(10), "yyyy-MM-dd");
    const QTime time = QTime::fromString(text.mid(11), "hhmmss");
    if (!date.isValid() || !time.isValid())
        return false;
    const qint64 secs = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    if (secs < 0 || secs >= qint64(0xFFFFFFFFu))
        return false;
    *seconds = uint32_t(secs);
    return true;
}

// "." and the suffix of the first entry, in case-insensitive name order, whose suffix is
// a time-series one (compared case-sensitively); empty when there is none.
QString findExtension(const QString& channelFolder) {
    const QStringList entries =
        QDir(channelFolder)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        const int dot = entry.lastIndexOf('.');
        if (dot >= 0 && SERIES_SUFFIXES.contains(entry.mid(dot + 1)))
            return entry.mid(dot);
    }
    return QString();
}

int countFiles(const QString& channelFolder, const QString& extension) {
    QDir dir(channelFolder);
    dir.setNameFilters({"*" + extension}); // case-insensitive: ".TD_150" counts too
    dir.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return dir.entryList().size();
}

// Channel 0's raw file 1 header, read as the raw reader does; false when there is no
// such file or it cannot be read.
bool readRawHeader(const std::string& prefix, tsHeaderV1_S* header) {
    const QString name = QString::fromStdString(RDK712RawTSReader::getTSFileName(prefix, 1));
    return QFileInfo(name).isFile() && RDK712RawTSReader::fillHeader(prefix, header);
}

FirstFile readFirstFile(const std::string& prefix, const QString& extension) {
    FirstFile first;
    if (extension == ".bin") {
        const std::string name = RDK712RawTSReader::getTSFileName(prefix, 1);
        if (!readRawHeader(prefix, &first.header))
            fail("Failed to open the time series file " + QString::fromStdString(name), VT_INVALID_DATA);
        if (!validateTsHeader(first.header))
            fail("Time series file contains invalid data: " + QString::fromStdString(name), VT_INVALID_DATA);
        // Headers before version 3 carry their times one second early.
        first.start = first.header.startTime + (first.header.headerVersion < 3 ? 1u : 0u);
        first.secondsPerFile = RAW_SECONDS_PER_FILE;
        return first;
    }
    RDK712DecTSContinuousReader reader(prefix, 1, 1, false, extension.toStdString());
    first.header = reader.header();
    first.start = reader.getRecStartTime();
    // The reader refuses a header without seconds per file, so this is never 0.
    first.secondsPerFile = reader.header().secondsPerFile;
    return first;
}

// Seconds of data in decimated file `fileCount` of a continuous level, from its size and the
// first file's rate and sample width; a full period when the file is missing, unreadable or
// larger than a period. A recording rarely ends on a file boundary, so the last file is short.
uint32_t secondsInLastFile(const std::string& prefix, const QString& extension, const FirstFile& first,
                           int fileCount) {
    const uint32_t full = first.secondsPerFile;
    const double rate = std::round(tsHeaderSampleRate(first.header));
    const unsigned bytes = first.header.bytesPerSample;
    const unsigned headerBytes = first.header.headerLength != 0 ? first.header.headerLength : 128u;
    if (fileCount < 1 || bytes == 0 || !std::isfinite(rate) || rate < 1.0)
        return full;
    const QFileInfo last(QString::fromStdString(
        RDK712DecTSReader::getTsFileName(prefix, unsigned(fileCount), extension.toStdString())));
    if (!last.isFile() || last.size() < qint64(headerBytes))
        return full;
    const uint64_t samples = uint64_t(last.size() - headerBytes) / bytes;
    const uint64_t seconds = samples / uint64_t(rate);
    return seconds < full ? uint32_t(seconds) : full;
}

QJsonObject readConfig(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The text of a NUL-padded field of the receiver table.
template <size_t N> QString fieldText(const char (&field)[N]) {
    return QString::fromLatin1(field, int(strnlen(field, N)));
}

// Row of the receiver table whose commercial name is the text; -1 when none is.
int receiverRow(const QString& commercialName) {
    if (commercialName.isEmpty())
        return -1;
    for (int row = 0; row < RECEIVER_TYPE_COUNT; ++row) {
        if (fieldText(receiverArray[row].commercialName) == commercialName)
            return row;
    }
    return -1;
}

// The channels' full sampling rate. A raw header states it; a decimated file's header
// only holds its level's rate, so channel 0's raw file 1 is consulted when present,
// then the receiver model's base rate.
unsigned channelSampleRate(const std::string& prefix, const FirstFile& first, bool rawFirst, int row) {
    auto rateOf = [](const tsHeaderV1_S& header) -> unsigned {
        if (!RDK712RawTSReader::hasUsableSampleRate(header))
            return 0;
        return unsigned(std::lround(tsHeaderSampleRate(header)));
    };
    unsigned rate = 0;
    if (rawFirst) {
        rate = rateOf(first.header);
    } else {
        tsHeaderV1_S raw{};
        if (readRawHeader(prefix, &raw) && raw.fileType == 1)
            rate = rateOf(raw);
    }
    if (rate == 0 && row >= 0)
        rate = receiverArray[row].baseSamplingRate;
    return rate == 0 ? DEFAULT_SAMPLE_RATE : rate;
}

// The first "chanconfig" element whose "tag" is the tag; empty when none is.
QJsonObject chanConfigOf(const QJsonObject& cfg, const QString& tag) {
    for (const QJsonValue& element : cfg.value("chanconfig").toArray()) {
        const QJsonObject object = element.toObject();
        const QJsonValue t = object.value("tag");
        if (t.isString() && t.toString() == tag)
            return object;
    }
    return QJsonObject();
}

// A copied value keeps its type; a missing key becomes null.
QJsonValue copied(const QJsonObject& src, const char* key) {
    const QJsonValue value = src.value(key);
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

QJsonObject channelEntry(const QString& tag, const QJsonObject& src, unsigned sampleRate) {
    QJsonObject entry;
    entry["cn"] = NOT_AVAILABLE;
    entry["fw"] = NOT_AVAILABLE;
    entry["hw"] = NOT_AVAILABLE;
    entry["ser"] = NOT_AVAILABLE;
    entry["ga"] = copied(src, "ga");
    entry["lp"] = copied(src, "lp");
    entry["on"] = copied(src, "on");
    entry["sampleRate"] = qint64(sampleRate);
    entry["tag"] = tag;
    if (tag.contains('E')) {
        entry["at"] = copied(src, "at");
        entry["length1"] = copied(src, "length1");
        entry["length2"] = copied(src, "length2");
        entry["pot_n"] = 0;
        entry["pot_p"] = 0;
        entry["ty"] = "E";
    } else {
        entry["serial"] = copied(src, "serial");
        entry["type"] = copied(src, "type");
        entry["type_name"] = copied(src, "type_name");
        entry["ty"] = "M";
        entry["type_name_detected"] = "Unknown";
    }
    return entry;
}

QString freeBackupPath(const QString& folder) {
    const QString base = folder + "/" + RECMETA + ".bak";
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = base + QString::number(n);
    return candidate;
}

} // namespace

RecmetaRecovery::RecmetaRecovery(QString path) : m_path(std::move(path)) {
    rebuild();
}

void RecmetaRecovery::rebuild() {
    if (m_path.trimmed().isEmpty())
        fail("No recording folder was chosen.", VT_INVALID_DIRECTORY);
    const QFileInfo folderInfo(m_path);
    if (!folderInfo.isDir())
        fail("The recording folder " + m_path + " does not exist.", VT_INVALID_DIRECTORY);
    const QString folder = QDir::cleanPath(folderInfo.absoluteFilePath());

    // 1-2: serial number and start from the folder's name.
    QString serial, startText;
    splitFolderName(QFileInfo(folder).fileName(), &serial, &startText);
    uint32_t nameStart = 0;
    if (!parseStart(startText, &nameStart))
        fail("The folder name " + QFileInfo(folder).fileName() +
                 " does not hold the recording start (serial number, \"_\", yyyy-MM-dd-hhmmss).",
             VT_INVALID_DATA);

    // 3-4: channel 0's files.
    const QString channelFolder = folder + "/" + CHANNEL_FOLDER;
    if (!QFileInfo(channelFolder).isDir())
        fail("The recording folder " + folder + " has no channel folder \"" + CHANNEL_FOLDER + "\".",
             VT_INVALID_DIRECTORY);
    const std::string prefix =
        RDK712RawTSReader::getTSFullPath(channelFolder.toStdString(), serial.toStdString(), 0, nameStart);
    const QString extension = findExtension(channelFolder);
    if (extension.isEmpty())
        fail("The channel folder " + channelFolder + " holds no time series files (.td_150, .td_30 or .bin).",
             VT_INVALID_DATA);

    // 5-7: start, position and length of the recording.
    const bool rawFirst = extension == ".bin";
    const FirstFile first = readFirstFile(prefix, extension);
    const int fileCount = countFiles(channelFolder, extension);
    const qint64 acqtime = qint64(fileCount) * first.secondsPerFile;
    const qint64 start = first.start;
    // The end of the data: the last file may hold less than a period. File 1 of a
    // continuous level starts one second after the recording start, file k at (k - 1) periods.
    qint64 stop = start + acqtime;
    if (!rawFirst && fileCount >= 1) {
        const qint64 lastFileStart = fileCount == 1 ? 1 : qint64(fileCount - 1) * first.secondsPerFile;
        stop = start + lastFileStart + secondsInLastFile(prefix, extension, first, fileCount);
        if (stop > start + acqtime)
            stop = start + acqtime;
    }

    // 8-10: receiver and channels from the configuration.
    const QJsonObject config = readConfig(folder + "/" + CONFIG);
    const QJsonObject cfg = config.value("config").toArray().first().toObject();
    const QJsonValue receiverValue = config.value("receiver");
    const QString receiver = receiverValue.isString() ? receiverValue.toString() : QString();
    const int row = receiverRow(receiver);
    const QString receiverModel = row < 0 ? QString() : fieldText(receiverArray[row].modelCode);
    ChannelMap map;
    map.loadFromReceiverType(findReceiverType(receiverModel.toStdString()));
    const unsigned sampleRate = channelSampleRate(prefix, first, rawFirst, row);

    // 11: the channel entries in map order.
    QJsonArray mapping, chans;
    for (const std::string& t : map.getChannelTagList()) {
        const QString tag = QString::fromStdString(t);
        QJsonObject link;
        link["idx"] = map[t];
        link["tag"] = tag;
        mapping.append(link);
        chans.append(channelEntry(tag, chanConfigOf(cfg, tag), sampleRate));
    }

    QJsonObject layout = cfg.value("layout").toObject();
    const QJsonValue notes = layout.value("Notes");
    layout["Notes"] = WARNING_NOTE + (notes.isString() ? notes.toString() : QString());

    QJsonObject chconfig;
    chconfig["chans"] = chans;
    chconfig["config_index"] = 0;
    chconfig["name"] = "chconfig";

    QJsonObject timing;
    timing["gps_alt"] = double(first.header.altitude);
    timing["gps_lat"] = double(first.header.latitude);
    timing["gps_lon"] = double(first.header.longitude);
    timing["name"] = "timing";
    timing["tm_cpld"] = NOT_AVAILABLE;
    timing["tm_fw_ver"] = NOT_AVAILABLE;
    timing["tm_hw_ver"] = NOT_AVAILABLE;
    timing["tm_serial"] = NOT_AVAILABLE;
    timing["version"] = 3;

    QJsonObject motherboard;
    motherboard["mb_fw_ver"] = NOT_AVAILABLE;
    motherboard["mb_hw_ver"] = NOT_AVAILABLE;
    motherboard["mb_serial"] = NOT_AVAILABLE;
    motherboard["version"] = 1;

    QJsonObject channelMap;
    channelMap["mapping"] = mapping;
    channelMap["receiver_model"] = receiverModel;
    channelMap["version"] = 1;

    QJsonObject root;
    root["acqtime"] = acqtime;
    root["channel_map"] = channelMap;
    root["chconfig"] = chconfig;
    root["decimation"] = cfg.value("decimation").toObject();
    root["instid"] = serial;
    root["layout"] = layout;
    root["motherboard"] = motherboard;
    root["receiver_commercial_name"] = receiver;
    root["receiver_model"] = receiverModel;
    root["start"] = start;
    root["status"] = "dataacq";
    root["stop"] = stop;
    root["sw_version"] = "v1.27.1";
    root["timing"] = timing;
    root["uptime"] = acqtime;
    root["version"] = 6;

    // 12: keep the old file, then replace it in one rename.
    const QString target = folder + "/" + RECMETA;
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        if (!targetInfo.isFile())
            fail(target + " is not a file and cannot be replaced.", VT_WRITING_FAILED);
        const QString backup = freeBackupPath(folder);
        if (!QFile::copy(target, backup))
            fail("Could not keep a copy of the old " + RECMETA + " in " + folder +
                     ", so it was not replaced. Check that the folder is writable.",
                 VT_WRITING_FAILED);
        m_backupPath = backup;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail("Could not write " + target + ": " + out.errorString(), VT_WRITING_FAILED);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (out.write(bytes) != bytes.size() || !out.commit())
        fail("Could not write " + target + ": " + out.errorString(), VT_WRITING_FAILED);
}
