/*
 * Finds, reads, converts, upgrades, checks and saves the metadata document of one recording
 * folder, held in m_json. The path constructor chains the steps: scan calibration files, read the
 * own copy or the receiver's file, check a receiver document, run the builder and upgrader as the
 * version needs, validate, then perhaps write the own copy. m_source records where the document
 * came from and steers every later save. m_converted and m_damagedOwnCopy keep a save from
 * converting twice or writing over a damaged copy. The parsed-object constructor skips all file
 * work.
 */
#include "recmeta/RecDataIO.h"

#include "common/VeltropUtil.h"
#include "recmeta/OrvRecmetaBuilder.h"
#include "recmeta/OrvRecmetaUpgrader.h"
#include "recmeta/RecmetaJson.h"
#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtException.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

RecDataIO::RecDataIO() = default;

// Order matters: readRecmetaFile sets m_source, which every later step tests; with no metadata
// file the object stays empty and invalid.
RecDataIO::RecDataIO(const QString& path, bool readOnly) : m_path(path), m_source(NoFile), m_readOnly(readOnly) {
    scanForCalFiles();
    readRecmetaFile();
    if (m_source == NoFile)
        return;
    // A receiver document missing a basic key, a panel id (version 5 or lower) or a GPS position
    // stays as read: m_valid stays false and nothing is converted or written.
    if (m_source == ReceiverFile && !validateInstrumentRecmeta())
        return;

    bool upgraded = false;
    // Versions above 11 skip the upgrader; only a receiver document still passes through the
    // builder, and m_converted keeps saveJsonToFile from running it again.
    if (RecmetaJson::version(m_json) > 11) {
        // The receivers' current format: converted, never upgraded.
        if (m_source == ReceiverFile) {
            const OrvRecmetaBuilder builder(m_path, m_json);
            (void)builder;
            m_converted = true;
        }
    } else {
        upgraded = upgradeToLatestRecmeta();
    }
    const bool valid = validateOrvantaRecmeta();

    // Over a damaged copy the document stays the receiver's; the copy is not written.
    if (!m_readOnly && valid && !m_damagedOwnCopy && (upgraded || !QFile::exists(filePath(OwnFileName)))) {
        // From here the document belongs to the own copy, so a later save does not convert it
        // again. Example: a read-write open of a folder holding only the receiver's file writes
        // the own copy at once, even with no upgrade, because none existed.
        m_source = OwnCopy;
        saveJsonToFile();
    }
}

// m_path stays empty, so saveJsonToFile returns SAVE_JSON_RECORDING_NOT_FOUND; with source
// ParsedObject the upgrade skips the builder and runs only the upgrader.
RecDataIO::RecDataIO(const QJsonObject& json, bool upgrade) : m_source(ParsedObject), m_json(json) {
    if (upgrade)
        upgradeToLatestRecmeta();
}

RecDataIO::~RecDataIO() = default;

QString RecDataIO::filePath(const char* name) const {
    return m_path + QDir::separator() + QLatin1String(name);
}

void RecDataIO::scanForCalFiles() {
    if (m_path.isEmpty())
        return;
    QDir dir(m_path);
    dir.setNameFilters({QStringLiteral("*.scal"), QStringLiteral("*.rx_cal"), QStringLiteral("*.rxcal")});
    for (const QFileInfo& info : dir.entryInfoList())
        m_calFiles.append(info.absoluteFilePath());
}

bool RecDataIO::readDocument(const QString& file) {
    QFile f(file);
    // A file that exists but cannot be opened throws instead of falling back to the other file.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_READING_FAILED, QFileInfo(file).absoluteFilePath()),
                          VT_LOCATION("recmeta/RecDataIO"), VT_READING_FAILED);
    const QJsonDocument document = QJsonDocument::fromJson(f.readAll());
    f.close();
    // On a parse error or a non-object top level, object() gives an empty object, so m_json is
    // always replaced; the return value says whether the text held an object.
    m_json = document.object();
    return document.isObject();
}

void RecDataIO::readRecmetaFile() {
    const QString own = filePath(OwnFileName);
    const QString receiver = filePath(ReceiverFileName);
    if (QFile::exists(own)) {
        m_source = OwnCopy;
        // With a damaged own copy and no receiver file, m_source stays OwnCopy over an empty
        // m_json, which every later validation rejects.
        if (!readDocument(own) && QFile::exists(receiver)) {
            // A damaged copy must not hide the receiver's intact file.
            qWarning().noquote() << "The metadata copy" << own
                                 << "is damaged; reading the receiver's metadata file instead";
            m_damagedOwnCopy = true;
            m_source = ReceiverFile;
            readDocument(receiver);
        }
    } else if (QFile::exists(receiver)) {
        m_source = ReceiverFile;
        readDocument(receiver);
    } else {
        m_source = NoFile;
        return;
    }
    if (m_json.contains(QStringLiteral("rec_status")))
        m_inProgress = RecmetaJson::asString(m_json.value(QStringLiteral("rec_status"))) == QLatin1String("in_progress");
}

bool RecDataIO::validateBasicRecmetaStructure() const {
    if (m_json.isEmpty())
        return false;
    for (const char* key : {"version", "instid", "start", "stop", "layout", "timing"}) {
        if (!RecmetaJson::has(m_json, QLatin1String(key)))
            return false;
    }
    return true;
}

bool RecDataIO::validateInstrumentRecmeta() const {
    if (!validateBasicRecmetaStructure())
        return false;
    if (RecmetaJson::version(m_json) <= 5 && !RecmetaJson::has(m_json, QStringLiteral("panelid"))) {
        qWarning() << "Instrument panel ID not found    ";
        return false;
    }
    const QJsonObject timing = m_json.value(QStringLiteral("timing")).toObject();
    if (!timing.contains(QStringLiteral("gps_lat")) || !timing.contains(QStringLiteral("gps_lon"))) {
        qWarning() << "No GPS location found";
        return false;
    }
    return true;
}

bool RecDataIO::upgradeToLatestRecmeta() {
    if (m_source == OwnCopy && !RecmetaJson::has(m_json, QStringLiteral("orvanta_version")))
        qWarning().noquote() << "Trying to parse invalid/corrupted orvanta_recmeta for the recording" << m_path;
    const int version = RecmetaJson::version(m_json);
    // A document newer than version 12 is left untouched and flagged, so saveJsonToFile refuses to
    // write it later.
    if (version > CurrentVersion) {
        qWarning().noquote() << "Attempted to upgrade recmeta version" << version << "that is newer than current version"
                             << CurrentVersion;
        m_newerVersion = true;
        return false;
    }
    if (m_source == ReceiverFile) {
        // The builder is constructed only for its effect on m_json; m_converted records that it
        // has run.
        const OrvRecmetaBuilder builder(m_path, m_json);
        (void)builder;
        m_converted = true;
    }
    const OrvRecmetaUpgrader upgrader(m_path, m_json);
    // The upgrader edits m_json in place during construction; its flag tells the constructor
    // whether the own copy must be rewritten.
    return upgrader.updated;
}

bool RecDataIO::validateOrvantaRecmeta() {
    if (!validateBasicRecmetaStructure() || !m_json.contains(QStringLiteral("channel_map")))
        return false;
    m_valid = true;
    return true;
}

SaveJsonCode RecDataIO::saveJsonToFile() {
    if (m_path.isEmpty())
        return SAVE_JSON_RECORDING_NOT_FOUND;
    if (m_newerVersion)
        return SAVE_JSON_READ_ONLY;
    // Every save goes through here: a damaged copy may still hold the user's earlier edits, so
    // it waits for the user to mend it, or to refresh the recording from the receiver's file.
    if (m_damagedOwnCopy) {
        qWarning().noquote() << "The metadata copy" << filePath(OwnFileName)
                             << "is damaged; it is kept as it is and nothing was saved";
        return SAVE_JSON_READ_ONLY;
    }
    // Converted and upgraded at most once per object: the constructor has done it for
    // every receiver document it accepted.
    if (m_source == ReceiverFile && !m_converted && !upgradeToLatestRecmeta())
        return SAVE_JSON_READ_ONLY;
    if (m_source == NoFile)
        return SAVE_JSON_READ_ONLY;

    const QString target = filePath(OwnFileName);
    // QSaveFile writes a temporary file and renames it over the target on commit, so the existing
    // own copy survives any failure.
    QSaveFile file(target);
    // Unbuffered: a short write shows here, before the rename, not as a silent flush at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered))
        return SAVE_JSON_READ_ONLY;
    const QByteArray bytes = QJsonDocument(m_json).toJson(QJsonDocument::Indented);
    const qint64 written = file.write(bytes);
    // A short write or a failed rename both discard the temporary file.
    if (written != bytes.size() || !file.commit()) {
        file.cancelWriting();
        qWarning().noquote() << "Wrote" << written << "to file" << m_path << "in RecordingDataIO::saveJsonToFile";
        return SAVE_JSON_WRITE_ERROR;
    }
    return SAVE_JSON_SUCCESS;
}

int RecDataIO::getJsonSurveyTechnique() const {
    return RecmetaJson::surveyTechniqueFlag(m_json);
}

RecordingType RecDataIO::getRecordingType() const {
    // A JEX1 receiver model decides the type before the technique flag does; techniques 0, 1 and
    // any unlisted value read as MT.
    const QString model = RecmetaJson::asString(m_json.value(QStringLiteral("receiver_model")));
    if (findReceiverType(model.toStdString()) == RECEIVER_JEX1)
        return REC_TYPE_JEX;
    switch (getJsonSurveyTechnique()) {
    case 2:
        return REC_TYPE_CSAMT;
    case 4:
        return REC_TYPE_TDEM;
    default:
        return REC_TYPE_MT;
    }
}

bool RecDataIO::isWritable() const {
    // A folder read only for viewing is not probed: the probe would write into it.
    if (m_source == ParsedObject || m_readOnly)
        return false;
    return VeltropUtil::isPathWritable(m_path);
}

bool RecDataIO::isRecordingDirectory(const QString& folder) {
    const QString sep = QDir::separator();
    return QFile::exists(folder + sep + QLatin1String(OwnFileName)) ||
           QFile::exists(folder + sep + QLatin1String(ReceiverFileName));
}

ItemStatus RecDataIO::getItemStatusFromName(const QString& name) {
    return VeltropUtil::getItemStatusFromName(name);
}

QString RecDataIO::getItemStatusName(ItemStatus status) {
    switch (status) {
    case ITEM_APPROVED:
        return QStringLiteral("approved");
    case ITEM_REJECTED:
        return QStringLiteral("rejected");
    default:
        return QStringLiteral("unapproved");
    }
}
