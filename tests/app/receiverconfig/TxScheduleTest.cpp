// The transmitter schedule blob: its bytes, the reader of "jexconfig" objects and the cycle length.
#include "receiverconfig/ConfigJsonFileIO.h"
#include "receiverconfig/FreqSchedModel.h"
#include "receiverconfig/FreqSchedReader.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include "vtlib/base/VtException.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

QByteArray hex(const char* text) {
    // Spaces are removed before fromHex so the expected bytes can be written in readable groups.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

txScheduleHeader_t configHeader() {
    // Only the fields a configuration sets are filled; the sample rate and record count are left
    // to the blob builder.
    txScheduleHeader_t h;
    h.fixed0 = 10;
    h.fixed1 = 2;
    h.gapSeconds = 1;
    return h;
}

txScheduleRecord_t record(float frequency, uint16_t duration, float current = 1.0f) {
    // The remaining record fields keep their defaults, so only frequency, duration and current
    // differ between records.
    txScheduleRecord_t r;
    r.frequency = frequency;
    r.duration = duration;
    r.current = current;
    return r;
}

// The first record of the 60 Hz power-line list.
txScheduleRecord_t record9216() {
    txScheduleRecord_t r = record(9216.0f, 12, 1.0f);
    r.parameter1 = 27648;
    r.parameter2 = 192;
    return r;
}

QJsonObject jexconfig(const QByteArray& blob, int version = 2) {
    // The blob is stored as base64 under "jexSched"; fromLatin1 suffices because base64 text is
    // ASCII.
    return QJsonObject{{"version", version}, {"jexSched", QString::fromLatin1(blob.toBase64())}};
}

} // namespace

TEST(TxScheduleTest, HeaderAndRecordBytesAreLittleEndianWithoutPadding) {
    txScheduleHeader_t h = configHeader();
    h.sampleRate = 24000;
    h.recordCount = 3;
    // The header encodes to 20 bytes and a record to 21, and both are compared byte for byte.
    EXPECT_EQ(h.toBytes(), hex("0A 02 00 00 00 00 C0 5D 00 00 01 03 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(record9216().toBytes(), hex("00 00 10 46 0C 00 00 00 00 80 3F 00 6C C0 00 00 00 00 00 00 00"));

    // Uninterpreted bytes of a recording's header and records survive a round trip.
    QByteArray odd = hex("0B 03 01 02 03 04 80 BB 00 00 02 00 09 08 07 06 05 04 03 02");
    // Decoding then re-encoding returns the same 20 bytes, even for fields the code never sets.
    EXPECT_EQ(txScheduleHeader_t::fromBytes(odd).toBytes(), odd);
    QByteArray rec = hex("00 00 F0 41 FF FF 01 00 00 20 41 2C 01 01 00 AA BB CC DD EE FF");
    // The second argument is the offset to read from; 0 reads the record at the start of the
    // array.
    const txScheduleRecord_t tdem = txScheduleRecord_t::fromBytes(rec, 0);
    EXPECT_EQ(tdem.frequency, 30.0f);
    EXPECT_EQ(tdem.duration, txScheduleRecord_t::CONTINUOUS);
    EXPECT_EQ(tdem.current, 10.0f);
    EXPECT_EQ(tdem.parameter1, 300);
    EXPECT_EQ(tdem.toBytes(), rec);
}

TEST(TxScheduleTest, BlobHoldsTheEnabledRecordsInOrder) {
    const QByteArray empty = ConfigJsonFileIO::constructJexSched(configHeader(), {}, {}, 96000);
    // With no records the blob is only the 20-byte header, which is 28 base64 characters (7 groups
    // of 3 bytes, the last one padded).
    EXPECT_EQ(empty.size(), 20);
    EXPECT_EQ(empty.toBase64().size(), 28);
    EXPECT_EQ(txScheduleHeader_t::fromBytes(empty).sampleRate, 96000u);
    EXPECT_EQ(txScheduleHeader_t::fromBytes(empty).recordCount, 0);

    const std::vector<txScheduleRecord_t> three = {record(1, 10), record(2, 20), record(3, 30)};
    // The mask keeps records 0 and 2: 20 + 2 × 21 = 62 bytes. The records follow the header back
    // to back, at offsets 20 and 41.
    const QByteArray blob = ConfigJsonFileIO::constructJexSched(configHeader(), three, {true, false, true}, 24000);
    ASSERT_EQ(blob.size(), 62);
    EXPECT_EQ(txScheduleHeader_t::fromBytes(blob).recordCount, 2);
    EXPECT_EQ(blob.mid(20, 21), three[0].toBytes());
    EXPECT_EQ(blob.mid(41, 21), three[2].toBytes());

    // A mask shorter than the records counts the missing flags as enabled.
    const QByteArray shortMask = ConfigJsonFileIO::constructJexSched(configHeader(), three, {false}, 24000);
    // The single false flag drops record 0, so records 1 and 2 remain and three[1] is written
    // first.
    EXPECT_EQ(shortMask.size(), 20 + 2 * 21);
    EXPECT_EQ(shortMask.mid(20, 21), three[1].toBytes());
    // The cycle adds each enabled record's duration plus the 1-second gap: (20 + 1) + (30 + 1) =
    // 52.
    EXPECT_EQ(FreqSchedModel::calculateDuration(configHeader(), three, {false}), 52);
}

TEST(TxScheduleTest, MoreThan255EnabledRecordsAreRefused) {
    std::vector<txScheduleRecord_t> many;
    for (int i = 0; i < 256; ++i)
        many.push_back(record(static_cast<float>(i + 1), 10));
    try {
        // 256 enabled records are refused with a VtException of type VT_INVALID_DATA whose message
        // includes the count.
        ConfigJsonFileIO::constructJexSched(configHeader(), many, QVector<bool>(256, true), 24000);
        FAIL() << "256 enabled records were written";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_DATA);
        EXPECT_NE(std::string(e.what()).find("256"), std::string::npos);
    }
    // One disabled record brings it back within the limit.
    QVector<bool> mask(256, true);
    mask[0] = false;
    const QByteArray blob = ConfigJsonFileIO::constructJexSched(configHeader(), many, mask, 24000);
    const FreqSchedReader reader(jexconfig(blob));
    // Disabling record 0 leaves 255, which the reader returns in order, from many[1] through
    // many[255].
    ASSERT_EQ(reader.records.size(), 255u);
    EXPECT_EQ(reader.header.recordCount, 255);
    EXPECT_EQ(reader.records.front(), many[1]);
    EXPECT_EQ(reader.records.back(), many[255]);
}

TEST(TxScheduleTest, ReaderTakesTheHeaderByVersion) {
    const std::vector<txScheduleRecord_t> recs = {record9216(), record(64, 13), record(1, 12)};
    const QByteArray blob = ConfigJsonFileIO::constructJexSched(configHeader(), recs, {true, true, true}, 24000);

    const FreqSchedReader v2(jexconfig(blob, 2));
    // Under version 2 the header is the first 20 bytes of "jexSched" itself.
    EXPECT_EQ(v2.header, txScheduleHeader_t::fromBytes(blob));
    EXPECT_EQ(v2.records, recs);

    // Version 1 or none: the header is separate and "jexSched" holds records only.
    for (const QJsonValue& version : {QJsonValue(1), QJsonValue()}) {
        QJsonObject o{{"jexHeader", QString::fromLatin1(blob.left(20).toBase64())},
                      {"jexSched", QString::fromLatin1(blob.mid(20).toBase64())}};
        if (!version.isNull())
            o["version"] = version;
        // Without version 2 the reader takes the header from "jexHeader" and reads records from
        // the start of "jexSched".
        const FreqSchedReader old(o);
        EXPECT_EQ(old.header.sampleRate, 24000u);
        EXPECT_EQ(old.records, recs);
    }
    // Version 1 without "jexHeader": the zero header announces no records.
    const FreqSchedReader noHeader(jexconfig(blob.mid(20), 1));
    // A missing header leaves the default header, whose record count of 0 stops any records from
    // being read, even though the bytes are present.
    EXPECT_EQ(noHeader.header, txScheduleHeader_t());
    EXPECT_TRUE(noHeader.records.empty());

    // Extra bytes past the announced records are ignored.
    const FreqSchedReader extra(jexconfig(blob + QByteArray(30, '\x01')));
    // The reader stops after the announced record count, so the 30 extra bytes are not read.
    EXPECT_EQ(extra.records, recs);
}

TEST(TxScheduleTest, ShortBlobsYieldOnlyWholeRecords) {
    const std::vector<txScheduleRecord_t> recs = {record(1, 10), record(2, 20), record(3, 30)};
    const QByteArray blob = ConfigJsonFileIO::constructJexSched(configHeader(), recs, {}, 24000);
    ASSERT_EQ(blob.size(), 20 + 3 * 21);

    // Five bytes short, the third record is incomplete, so only two whole records are returned
    // while the header still announces three.
    const FreqSchedReader cut(jexconfig(blob.left(20 + 3 * 21 - 5)));
    EXPECT_EQ(cut.header.recordCount, 3);
    ASSERT_EQ(cut.records.size(), 2u);
    EXPECT_EQ(cut.records[1], recs[1]);

    const FreqSchedReader tiny(jexconfig(blob.left(11)));
    // Eleven bytes cannot hold the 20-byte header, so the default header and no records result.
    EXPECT_EQ(tiny.header, txScheduleHeader_t());
    EXPECT_TRUE(tiny.records.empty());

    QJsonObject shortHeader{{"version", 1},
                            {"jexHeader", QString::fromLatin1(blob.left(11).toBase64())},
                            {"jexSched", QString::fromLatin1(blob.mid(20).toBase64())}};
    const FreqSchedReader old(shortHeader);
    // A short "jexHeader" is rejected the same way, and the whole records in "jexSched" are then
    // not read.
    EXPECT_EQ(old.header, txScheduleHeader_t());
    EXPECT_TRUE(old.records.empty());

    EXPECT_TRUE(FreqSchedReader(QJsonObject()).records.empty());
}

TEST(TxScheduleTest, CycleDuration) {
    const std::vector<txScheduleRecord_t> recs = {record(1, 10), record(2, 20), record(3, 30)};
    const txScheduleHeader_t h = configHeader();
    // Records 1 and 3 are enabled: 10 + 30 seconds plus a 1-second gap each gives 42. With
    // everything disabled or no records the cycle is 0.
    EXPECT_EQ(FreqSchedModel::calculateDuration(h, recs, {true, false, true}), 42);
    EXPECT_EQ(FreqSchedModel::calculateDuration(h, recs, {false, false, false}), 0);
    EXPECT_EQ(FreqSchedModel::calculateDuration(h, {}, {}), 0);
    // A single continuous record yields a 65536-second cycle.
    EXPECT_EQ(FreqSchedModel::calculateDuration(h, {record(5, txScheduleRecord_t::CONTINUOUS)}, {true}), 65536);
}
