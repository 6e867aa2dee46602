/*
 * Holds one site's processing metadata and moves it between files and memory. A load fills m_data
 * from a procmeta.json of any version, from the JSON block inside a legacy cross-power file, from
 * processing parameters (built into JSON and read back) or from a ready copy. The setters then
 * change the user-editable fields, and saveProcmetaToFile writes them out. The hash leaves out
 * exactly the keys the save rewrites, so saving notes, status or name does not change the computed
 * hash.
 */
#include "sites/ProcmetaHandler.h"

#include "common/ProcParams.h"
#include "common/VeltropUtil.h"
#include "procmeta/MetadataBuilder.h"
#include "procmeta/MetadataReader.h"
#include "procmeta/ProcmetaVer1Reader.h"
#include "procmeta/V3xpbinJSONReader.h"
#include "recordings/RecordingDataItem.h"
#include "sites/CrossPowerFileHandler.h"
#include "sites/DigestCompare.h"
#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtException.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstring>

bool ProcmetaHandler::loadFromProcMetaFile(const QString& path, const QByteArray& storedHash) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Failed to open v1 procmeta.json file to read meta data";
        return false;
    }
    const bool loaded = loadFromProcMetaFile(&file, storedHash);
    file.close();
    return loaded;
}

bool ProcmetaHandler::loadFromProcMetaFile(QFile* file, const QByteArray& storedHash) {
    // Reads from the start whatever the file position was, so a file already read elsewhere can be
    // passed in.
    file->seek(0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file->readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Failed to parse json header to read proc meta data:" << error.errorString();
        return false;
    }
    const QJsonObject json = document.object();
    if (json.isEmpty()) {
        qWarning() << "Trying to load an invalid ProcMetaJson";
        return false;
    }
    // A missing or non-numeric version counts as 0 and goes to the version 1 reader, like 1
    // itself; 4 and above sets the newer-version flag and returns false with m_data untouched.
    const int version = json.value("version").toInt(0);
    if (version >= 4) {
        m_newerVersion = true;
        return false;
    }
    if (version == 2 || version == 3)
        MetadataReader(m_data, json);
    else
        ProcmetaVer1Reader(m_data, json);

    // A stored value of "nohash" skips the check and marks the metadata valid; any other value, an
    // empty one included, goes through validateProcMetaJsonHash.
    if (storedHash == "nohash")
        m_data.hashValid = true;
    else
        validateProcMetaJsonHash(storedHash);
    return true;
}

bool ProcmetaHandler::loadFromV3xpbin(QFile* file) {
    constexpr int headerSize = CrossPowerFileHandler::HEADER_SIZE;
    char header[headerSize];
    // Byte 1 of the header must equal the legacy version; bytes 2 to 5 hold the JSON length and
    // byte 6 the count of index entries.
    if (!file->seek(0) || file->read(header, headerSize) != headerSize ||
        quint8(header[1]) != CrossPowerFileHandler::LEGACY_VERSION) {
        qWarning() << "Not a v3 xp bin file. Failed to read meta data";
        return false;
    }
    qint32 length = 0;
    std::memcpy(&length, header + 2, sizeof(length));
    // For example a length of 100 with 3 index entries needs HEADER_SIZE + 100 + 3 ×
    // INDEX_ENTRY_SIZE bytes; a shorter file, or a negative length, is rejected before the block
    // is read.
    const qint64 indexEnd =
        qint64(headerSize) + length + qint64(CrossPowerFileHandler::INDEX_ENTRY_SIZE) * quint8(header[6]);
    // The length comes from the file: a damaged one must not ask for more than the file holds.
    if (length < 0 || indexEnd > file->size()) {
        qWarning() << "Damaged v3 xp bin file, metadata length" << length << "does not fit the file";
        return false;
    }
    const QByteArray block = file->read(length);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(block, &error);
    if (block.size() != length || error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning() << "Failed to parse json header to read v3 xpbin meta data:" << error.errorString();
        file->close();
        return false;
    }
    V3xpbinJSONReader(m_data, document.object());
    return true;
}

void ProcmetaHandler::loadFromProcessParams(const ProcParams& params) {
    // New metadata is built as JSON and read by the same reader as version 2 and 3 files.
    const MetadataBuilder builder(params);
    MetadataReader(m_data, builder.getJson());
}

void ProcmetaHandler::loadFromMemory(ProcmetaData data) {
    m_data = std::move(data);
    // The rows in the given data belong elsewhere, so deleteRecItems will only clear the list and
    // not delete them.
    m_ownsRecItems = false;
}

QByteArray ProcmetaHandler::generateProcMetaJsonHash() const {
    QJsonObject json = m_data.jsonObj;
    for (const char* key : {"notes", "status", "processed_site_name", "version"})
        json.remove(key);
    return QCryptographicHash::hash(QJsonDocument(json).toJson(QJsonDocument::Compact),
                                    QCryptographicHash::Md4);
}

bool ProcmetaHandler::validateProcMetaJsonHash(const QByteArray& storedHash) {
    // Legacy-format metadata has no digest to check and always counts as valid.
    if (m_data.fromLegacyFormat) {
        m_data.hashValid = true;
        return true;
    }
    // An empty stored digest leaves hashValid as the reader set it; a mismatch can only clear it,
    // never set it.
    if (storedHash.isEmpty())
        return m_data.hashValid;
    // Stored files compare the digests as zero-terminated strings; kept so they still match.
    if (!digestsAgree(generateProcMetaJsonHash(), storedHash))
        m_data.hashValid = false;
    return m_data.hashValid;
}

void ProcmetaHandler::saveProcmetaToFile(const QString& path) {
    // The user-editable fields are written over whatever the loaded JSON held; every other key
    // goes out unchanged.
    QJsonObject json = m_data.jsonObj;
    json.insert("notes", m_data.notes);
    json.insert("status", m_data.status);
    json.insert("processed_site_name", m_data.processedSiteName);
    const QByteArray text = QJsonDocument(json).toJson();

    // Written beside the old file and renamed over it once complete: a full disk leaves the old
    // file as it was instead of a cut-short one.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered) &&
                         file.write(text) == text.size() && file.commit();
    if (!written) {
        file.cancelWriting();
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, path),
                          "processing/ProcmetaHandler:138", VT_WRITING_FAILED);
    }
    // The in-memory JSON takes the written fields only after a successful commit, so a failed save
    // leaves it as before.
    m_data.jsonObj = json;
}

void ProcmetaHandler::setStatus(ItemStatus status) {
    m_data.status = itemStatusToString(status);
}

void ProcmetaHandler::setSiteName(const QString& name) {
    m_data.processedSiteName = name;
}

void ProcmetaHandler::setNotes(const QString& notes) {
    m_data.notes = notes;
}

void ProcmetaHandler::setLocation(const QGeoCoordinate& location) {
    m_data.location = location;
}

void ProcmetaHandler::setRxCal(ProcessingComponents component, const QString& fileName) {
    const auto channel = m_data.channels.find(component);
    if (channel != m_data.channels.end())
        channel->receiverCalFile = fileName;
}

void ProcmetaHandler::setSCal(ProcessingComponents component, const QString& serial,
                              const QString& fileName) {
    if (component == Ex || component == Ey) {
        qWarning() << "Electric cal is not supported in ProcmetaHandler::setSCal";
        return;
    }
    // Unlike setRxCal, a missing magnetic channel is created here with default values.
    ChannelProcessInfo& channel = m_data.channels[component];
    channel.channelInfo.sensorSerial = serial;
    channel.sensorCalFile = fileName;
}

bool ProcmetaHandler::hasInvalidChanTypes() const {
    for (const ChannelProcessInfo& channel : m_data.channels)
        if (channel.channelInfo.sensorTypeIndex == SENSOR_FXG70)
            return true;
    return false;
}

bool ProcmetaHandler::hasChannelBoardMismatch() const {
    for (auto it = m_data.channels.cbegin(); it != m_data.channels.cend(); ++it) {
        // Each channel's tag is checked against the channel map of its recording; the first
        // mismatch ends the scan.
        const ChannelMap map = m_data.getRecData(it.key(), 46, 0).value<ChannelMap>();
        const QString tag = m_data.getChanData(it.key(), 0, 0).toString();
        if (map.channelBoardMismatch(tag.toStdString()))
            return true;
    }
    return false;
}

void ProcmetaHandler::deleteRecItems() {
    // Rows are deleted only when this handler owns them; the list is cleared either way, so no
    // pointers to them remain here.
    if (m_ownsRecItems)
        qDeleteAll(m_data.recordingItems);
    m_data.recordingItems.clear();
}

QString itemStatusToString(ItemStatus status) {
    switch (status) {
    case ITEM_UNAPPROVED:
        return "unapproved";
    case ITEM_APPROVED:
        return "approved";
    case ITEM_REJECTED:
        return "rejected";
    }
    // Reached only for a value outside the three statuses, which is then stored as unapproved.
    qWarning() << "Unknown item status saved. Defaulting to unapproved.";
    return "unapproved";
}
