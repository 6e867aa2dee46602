/*
 * Decodes the Base64 schedule blob of a configuration object into a header and a list of
 * fixed-size records. When version is above 1, the header is the blob's first bytes and the
 * records follow it. Otherwise the header comes from the separate key and the records start at
 * byte 0. A header that is too short returns with the header as constructed and no records. A
 * count mismatch only warns.
 */
#include "receiverconfig/FreqSchedReader.h"

#include <QDebug>
#include <QJsonValue>

namespace {
QByteArray base64Value(const QJsonObject& object, const char* key) {
    return QByteArray::fromBase64(object.value(QLatin1String(key)).toString().toUtf8());
}
} // namespace

FreqSchedReader::FreqSchedReader(const QJsonObject& jexconfig) {
    const QByteArray blob = base64Value(jexconfig, "jexSched");
    // A missing or non-numeric version reads as 0, so such objects take the separate-header path.
    const int version = jexconfig.value(QStringLiteral("version")).toInt(0);

    int offset = 0;
    if (version > 1) {
        if (blob.size() < txScheduleHeader_t::SIZE) {
            qWarning() << "The transmitter schedule is shorter than its header:" << blob.size() << "bytes.";
            return;
        }
        header = txScheduleHeader_t::fromBytes(blob);
        offset = txScheduleHeader_t::SIZE;
    } else {
        const QByteArray separate = base64Value(jexconfig, "jexHeader");
        if (separate.size() < txScheduleHeader_t::SIZE) {
            // An absent header key decodes to an empty array, which returns without a warning.
            if (!separate.isEmpty())
                qWarning() << "The transmitter schedule header is too short:" << separate.size() << "bytes.";
            return;
        }
        header = txScheduleHeader_t::fromBytes(separate);
    }

    // Only whole records count. With three and a half records' worth of bytes, present is 3; if
    // the header announces 4, it warns and reads 3.
    const int present = (blob.size() - offset) / txScheduleRecord_t::SIZE;
    const int announced = header.recordCount;
    if (present != announced || (blob.size() - offset) % txScheduleRecord_t::SIZE != 0)
        qWarning() << "The transmitter schedule announces" << announced << "records but holds"
                   << (blob.size() - offset) << "bytes of records; reading"
                   << qMin(present, announced) << "whole records.";
    // Reading the smaller of the two counts keeps every fromBytes call inside the blob.
    const int count = qMin(present, announced);
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        records.push_back(txScheduleRecord_t::fromBytes(blob, offset + i * txScheduleRecord_t::SIZE));
}
