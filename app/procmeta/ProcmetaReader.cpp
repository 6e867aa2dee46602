/*
 * Supplies the parsing steps shared by the processing-metadata readers, each writing straight into
 * the ProcmetaData record bound at construction. The scalar parsers (comb filter, reference,
 * robust settings, process times) reset or overwrite their fields, so a missing key still yields a
 * defined value. Recording rows are built from recording documents and keyed by a unique ID made
 * from "instid" and "start". The record adopts them through addRecording, so each ID holds one
 * row. recordingOf then resolves a component to its row through recordingIds before falling back
 * to the record's own queries.
 */
#include "procmeta/ProcmetaReader.h"

#include "procmeta/ProcmetaData.h"
#include "recmeta/RecDataItemIO.h"
#include "recmeta/RecmetaJson.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "vtlib/base/SensorType.h"

#include <QDebug>

#include <cmath>
#include <limits>
#include <memory>

ProcmetaReader::ProcmetaReader(ProcmetaData& data) : m_data(data) {}

ProcmetaReader::~ProcmetaReader() = default;

void ProcmetaReader::parseCombFilterInfo(const QJsonObject& document) {
    // A missing or non-numeric key reads 0 and so gives no filter; a stored 60 gives 60 and "60
    // Hz".
    const int comb = document.value(QStringLiteral("comb_filter")).toInt(0);
    if (comb == 50 || comb == 60) {
        m_data.combFilter = qint8(comb);
        m_data.combFilterText = QString::number(comb) + QStringLiteral(" Hz");
    } else {
        m_data.combFilter = -1;
        m_data.combFilterText = QStringLiteral("None");
    }
}

QDateTime ProcmetaReader::storedTime(const QJsonValue& value) {
    // Checked as a double: a damaged value (7e77, say) has no 64-bit integer to take.
    const double seconds = value.toVariant().toDouble();
    // The accepted range is 0 to 4294967295 seconds; a NaN or infinite value fails the finite
    // check before any conversion.
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > double(std::numeric_limits<quint32>::max())) {
        qWarning() << "A stored time of" << seconds << "seconds is out of range; it reads as unknown";
        return QDateTime();
    }
    // qRound64 rounds fractional seconds to the nearest whole one, e.g. 1.6 reads as 2 seconds
    // after 1970.
    return QDateTime::fromSecsSinceEpoch(qRound64(seconds), Qt::UTC);
}

void ProcmetaReader::parseProcessTimes(const QJsonObject& document) {
    ProcmetaData& d = m_data;
    d.processStart = storedTime(document.value(QStringLiteral("start")));
    d.processStop = storedTime(document.value(QStringLiteral("stop")));
    // With start at 1000 and stop at 4600 the span is 3600; if either time is invalid the span,
    // and so the duration, is 0.
    const qint64 span = d.processStart.isValid() && d.processStop.isValid()
                            ? d.processStop.toSecsSinceEpoch() - d.processStart.toSecsSinceEpoch()
                            : 0;
    // Both times lie within the unsigned 32-bit range, so the span can exceed int: start 0 and
    // stop 4000000000 give a span above 2147483647 and a duration of 0. A stop before the start
    // gives a negative duration.
    d.duration = span >= std::numeric_limits<int>::min() && span <= std::numeric_limits<int>::max() ? int(span) : 0;
}

void ProcmetaReader::parseReferenceInfo(const QString& key, const QJsonObject& document) {
    QString text = document.value(key).toString();
    m_data.referenceType = text == QLatin1String("magnetic") ? REFERENCE_MAGNETIC : REFERENCE_ELECTRIC;
    // A missing key gives empty text, which skips the capitalising and still yields an electric
    // reference.
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    m_data.referenceText = text;
}

void ProcmetaReader::parseRobustInfo(const QJsonObject& document) {
    // Every robust field is reset first, so a document with none of the robust keys leaves robust
    // processing off, with threshold, ratio and type 0.
    m_data.robustThreshold = 0.0f;
    m_data.robustMaxRejectionRatio = 0.0f;
    m_data.robustTypeId = 0;
    m_data.robustEnabled = false;

    // The first-pass key takes precedence over the quality-threshold keys; when it is present the
    // type ID stays 0 and, if enabled, the rejection ratio is 1.
    if (document.contains(QStringLiteral("robust_1st_pass_enabled"))) {
        m_data.robustEnabled = document.value(QStringLiteral("robust_1st_pass_enabled")).toBool();
        if (m_data.robustEnabled) {
            m_data.robustThreshold = float(document.value(QStringLiteral("robust_1st_pass_minco")).toDouble());
            m_data.robustMaxRejectionRatio = 1.0f;
        }
        return;
    }
    if (!document.contains(QStringLiteral("robust_quality_threshold")))
        return;
    const double threshold = document.value(QStringLiteral("robust_quality_threshold")).toDouble();
    // With the fine-pass flag present the flag decides; without it a positive threshold enables
    // robust processing, and a threshold of 0 or less leaves it off with a ratio of 1.
    if (document.contains(QStringLiteral("robust_fine_pass_enabled"))) {
        m_data.robustEnabled = document.value(QStringLiteral("robust_fine_pass_enabled")).toBool();
        if (!m_data.robustEnabled)
            return;
    } else {
        m_data.robustEnabled = threshold > 0.0;
        m_data.robustMaxRejectionRatio = 1.0f;
        if (!m_data.robustEnabled)
            return;
    }
    // Reached only when enabled; missing ratio and type keys read 0.
    m_data.robustThreshold = float(threshold);
    m_data.robustMaxRejectionRatio = float(document.value(QStringLiteral("robust_max_rejection_ratio")).toDouble());
    m_data.robustTypeId = quint8(document.value(QStringLiteral("robust_type_id")).toInt());
}

RecordingDataItem* ProcmetaReader::addRecording(const QString& recordingId, RecordingDataItem* row,
                                                const QJsonObject& /*document*/) {
    // The held row is looked up first; a call that passes back the very row already held gets it
    // returned without deleting it. The document argument is not read.
    RecordingDataItem* held = m_data.recordingItems.value(recordingId, nullptr);
    if (!held) {
        m_data.recordingItems.insert(recordingId, row);
        return row;
    }
    // A second row for a recording the record already holds would be lost: nobody owns it.
    if (held != row)
        delete row;
    return held;
}

void ProcmetaReader::loadRecordingFromJson(ProcessingComponents component, const QJsonObject& recording) {
    // An empty recording document only warns: the component gets no recording ID of its own.
    if (recording.isEmpty()) {
        qWarning() << "could not parse json for site" << m_data.processedSiteName << "for channel" << int(component);
        return;
    }
    const QString id = uniqueIdOf(recording);
    m_data.recordingIds.insert(component, id);
    // Components sharing a recording, such as Ex and Ey both loaded from "primary", map to one ID,
    // and the row is built only for the first of them.
    if (!m_data.recordingItems.contains(id))
        addRecording(id, newRecordingRow(recording, m_data.fromLegacyFormat), recording);
}

RecordingDataItem* ProcmetaReader::recordingOf(ProcessingComponents component) const {
    // A component without a row of its own here is answered by getRecItem, which per its
    // declaration may return the first row.
    if (RecordingDataItem* own = m_data.recordingItems.value(m_data.recordingIds.value(component), nullptr))
        return own;
    return m_data.getRecItem(component);
}

QVariant ProcmetaReader::recordingData(ProcessingComponents component, int column, int role) const {
    const RecordingDataItem* row = recordingOf(component);
    // A null row gives an invalid QVariant instead of a dereference.
    return row ? row->data(column, role) : QVariant();
}

RecordingDataItem* ProcmetaReader::newRecordingRow(const QJsonObject& recording, bool legacy) {
    // The unique_ptr frees the row if loading throws; release hands ownership to the caller,
    // normally addRecording.
    auto row = std::make_unique<MtRecordingDataItem>(RecordingItem);
    RecDataItemIO io(recording, legacy);
    io.loadRecordingData(row.get());
    return row.release();
}

QString ProcmetaReader::uniqueIdOf(const QJsonObject& recording) {
    // "start" is read as a 64-bit integer and truncated to quint32 for the ID.
    return RecDataItemIO::generateUniqueID(
        RecmetaJson::asString(recording.value(QStringLiteral("instid"))),
        quint32(recording.value(QStringLiteral("start")).toVariant().toLongLong()));
}

QString ProcmetaReader::sensorTableName(int type) {
    // Out-of-range types are clamped to row 0 before sensorArray is indexed.
    if (type < 0 || type >= SENSOR_TYPE_COUNT)
        type = 0;
    const char* name = sensorArray[type].commercialName;
    // qstrnlen bounds the length by the array size, so a name that fills the whole array without a
    // terminating zero still reads within it.
    return QString::fromLatin1(name, int(qstrnlen(name, sizeof sensorArray[type].commercialName)));
}
