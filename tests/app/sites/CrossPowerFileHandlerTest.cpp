/*
 * Exercises the writer and reader of binary cross-power files. Each file has a 63-byte header, a
 * 15-byte index entry per frequency and packed 426-byte records. The tests compare written bytes
 * field by field, load them back, and check the SHA-1 digest of the record area. They also read
 * older layouts and refuse damaged files. ReportedErrors and FileSizeLimit capture error reports
 * and force failed writes, so the tests can show that a failing write reports one error and leaves
 * no new or changed file behind.
 */
#include "sites/CrossPowerFileHandler.h"
#include "core/VtExceptionHandler.h"
#include "support/SyntheticBytes.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QVector>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <sys/resource.h>

namespace {

using CPMap = CrossPowerFileHandler::CrossPowerMap;

// Captures the error reporter's boxes instead of showing them.
struct ReportedErrors {
    // One captured report, holding the same message, location and type that pushMessage carries.
    struct Error {
        QString message;
        QString location;
        VtExceptionType type;
    };
    // Swaps the handler singleton's displayErr connection for a lambda that appends to list.
    // Errors are then recorded only while this object lives.
    ReportedErrors() {
        auto* h = VtExceptionHandler::getInstance();
        QObject::disconnect(h, &VtExceptionHandler::pushMessage, h, &VtExceptionHandler::displayErr);
        m_connection = QObject::connect(h, &VtExceptionHandler::pushMessage,
                                        [this](QString m, QString l, VtExceptionType t) {
                                            list.append({m, l, t});
                                        });
    }
    // Drops the capturing lambda and reconnects displayErr, so reports made after the scope are
    // shown again.
    ~ReportedErrors() {
        auto* h = VtExceptionHandler::getInstance();
        QObject::disconnect(m_connection);
        QObject::connect(h, &VtExceptionHandler::pushMessage, h, &VtExceptionHandler::displayErr);
    }
    QVector<Error> list;

private:
    QMetaObject::Connection m_connection;
};

// Lowers the file-size limit for the scope; writes beyond it fail with EFBIG (also as root).
struct FileSizeLimit {
    // SIGXFSZ is ignored because by default that signal would end the process once a write passes
    // the limit. Ignoring it makes the write fail with EFBIG instead. Only the soft limit is
    // lowered, and the destructor puts the old limits back.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lower = old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
    rlimit old{};
};

// Each cell of the 7×7 matrix is set to frequency × 100 + time + row × 7 + column, so every value
// can be traced back to its cell. For example, frequency 1, time 10, row 1, column 2 gives 100 +
// 10 + 9 = 119.
CrossPowerOut_t record(double frequency, double time, double weight = 1.0) {
    CrossPowerOut_t r;
    r.level = 2;
    r.frequency = frequency;
    r.time = time;
    r.weight = weight;
    for (int row = 0; row < 7; ++row)
        for (int c = 0; c < 7; ++c)
            r.crossPower.values[row][c] = frequency * 100 + time + row * 7 + c;
    r.numEstimates = 12;
    return r;
}

// Sixteen bytes that are compared verbatim with the header field at offset 27 and with
// getStoredMetaHash.
const QByteArray metaHash = QByteArray::fromHex("00112233445566778899aabbccddeeff");

QString xpPath(const orvtest::TempDir& dir) {
    return QString::fromStdString(dir.file("xp.bin"));
}

std::vector<uint8_t> bytesOf(const QString& path) {
    return orvtest::readFileBytes(path.toStdString());
}

// Copies size raw bytes starting at offset, so a header or digest field can be compared as a
// QByteArray.
QByteArray field(const std::vector<uint8_t>& b, size_t offset, int size) {
    return QByteArray(reinterpret_cast<const char*>(b.data() + offset), size);
}

// The second frequency has no records, which checks that an empty frequency still gets an index
// entry.
CPMap twoFrequencies() {
    return {{1.0, {record(1.0, 0), record(1.0, 10), record(1.0, 20)}}, {10.0, {}}};
}

} // namespace

TEST(CrossPowerFile, RecordAndIndexEntryHaveTheFileLayout) {
    // Record layout is packed. It holds a 2-byte level, three doubles, 49 doubles for the matrix
    // (26 + 392 = 418), a 4-byte channel count, one enabled byte, a 2-byte estimate count and one
    // padding byte. An index entry holds an 8-byte frequency, one byte at 8, a 4-byte offset at 9
    // and a 2-byte count at 13. The byte checks and the memcmp calls below rely on these
    // positions.
    EXPECT_EQ(sizeof(CrossPowerOut_t), 426u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, level), 0u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, frequency), 2u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, time), 10u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, weight), 18u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, crossPower) + offsetof(CrossPowerCompact_t, values), 26u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, crossPower) + offsetof(CrossPowerCompact_t, numChannels), 418u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, enabled), 422u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, numEstimates), 423u);
    EXPECT_EQ(offsetof(CrossPowerOut_t, padding), 425u);
    EXPECT_EQ(sizeof(CrossPowerIndexItem_s), 15u);
    EXPECT_EQ(offsetof(CrossPowerIndexItem_s, offset), 9u);
    EXPECT_EQ(offsetof(CrossPowerIndexItem_s, count), 13u);
}

TEST(CrossPowerFile, TwoFrequenciesAreWrittenByteForByteAndLoadBack) {
    orvtest::TempDir dir;
    const CPMap data = twoFrequencies();
    ASSERT_TRUE(CrossPowerFileHandler(xpPath(dir)).writeFile(data, metaHash));

    const auto b = bytesOf(xpPath(dir));
    // The file holds the header, two index entries and three records: 63 + 2 × 15 + 3 × 426 = 1371
    // bytes.
    ASSERT_EQ(b.size(), 63u + 30u + 1278u);
    // The header holds the version at byte 1, a 4-byte JSON length at 2 (0 in this layout) and the
    // frequency count at 6. It also holds the 20-byte digest at 7, the meta hash at 27 and 20 zero
    // bytes at 43.
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[1], 5);
    EXPECT_EQ(orvtest::getI32(&b[2]), 0);
    EXPECT_EQ(b[6], 2);
    EXPECT_EQ(field(b, 27, 16), metaHash);
    EXPECT_EQ(field(b, 43, 20), QByteArray(20, '\0'));
    // index: {1.0, 93, 3}, {10.0, 1371, 0}
    EXPECT_EQ(orvtest::getF64(&b[63]), 1.0);
    EXPECT_EQ(b[63 + 8], 0);
    EXPECT_EQ(orvtest::getU32(&b[63 + 9]), 93u);
    EXPECT_EQ(orvtest::getU16(&b[63 + 13]), 3);
    EXPECT_EQ(orvtest::getF64(&b[78]), 10.0);
    EXPECT_EQ(orvtest::getU32(&b[78 + 9]), 1371u);
    EXPECT_EQ(orvtest::getU16(&b[78 + 13]), 0);
    // second record, field by field
    const uint8_t* r = &b[93 + 426];
    EXPECT_EQ(orvtest::getU16(r), 2);
    EXPECT_EQ(orvtest::getF64(r + 2), 1.0);
    EXPECT_EQ(orvtest::getF64(r + 10), 10.0);
    EXPECT_EQ(orvtest::getF64(r + 18), 1.0);
    EXPECT_EQ(orvtest::getF64(r + 26 + 8 * (7 * 1 + 2)), 100.0 + 10 + 9);
    EXPECT_EQ(orvtest::getI32(r + 418), 7);
    EXPECT_EQ(r[422], 1);
    EXPECT_EQ(orvtest::getU16(r + 423), 12);
    // digest of the record area
    const QByteArray sha = QCryptographicHash::hash(field(b, 93, 1278), QCryptographicHash::Sha1);
    // A zero byte in the digest shortens what gets stored, as the next tests show. So the full
    // digest is compared only when it has none.
    if (!sha.contains('\0')) {
        EXPECT_EQ(field(b, 7, 20), sha);
    }

    CrossPowerFileHandler reader(xpPath(dir));
    CPMap* loaded = reader.getCPData();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->size(), 2u);
    ASSERT_EQ(loaded->at(1.0).size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(&loaded->at(1.0)[i], &data.at(1.0)[i], 426), 0);
    EXPECT_TRUE(loaded->at(10.0).empty());
    EXPECT_EQ(uint32_t(reader.getIndex().at(10.0).offset), 1371u);
    EXPECT_EQ(reader.getVersion(), 5);
    EXPECT_EQ(reader.getNumFrequencies(), 2);
    EXPECT_EQ(reader.getStoredMetaHash(), metaHash);
    EXPECT_TRUE(reader.verifyFile());

    QFile file(xpPath(dir));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 5.0 has no index entry, so loading it fails.
    EXPECT_FALSE(reader.loadCrossPower(&file, 5.0));
}

TEST(CrossPowerFile, EmptyMapStoresTheDigestOfNoBytes) {
    orvtest::TempDir dir;
    ASSERT_TRUE(CrossPowerFileHandler(xpPath(dir)).writeFile({}, metaHash));
    const auto b = bytesOf(xpPath(dir));
    // An empty map writes only the header, with a frequency count of 0.
    ASSERT_EQ(b.size(), 63u);
    EXPECT_EQ(b[6], 0);
    // FIPS 180-4 test vector: SHA-1 of the empty message
    EXPECT_EQ(field(b, 7, 20), QByteArray::fromHex("da39a3ee5e6b4b0d3255bfef95601890afd80709"));

    CrossPowerFileHandler reader(xpPath(dir));
    ASSERT_NE(reader.getCPData(), nullptr);
    EXPECT_TRUE(reader.getCPData()->empty());
    EXPECT_TRUE(reader.verifyFile());
}

TEST(CrossPowerFile, DigestWithAZeroByteIsStoredUpToItAndStillVerifies) {
    orvtest::TempDir dir;
    // Vary one record's weight until the digest of the record area holds a zero byte early on.
    CPMap data;
    QByteArray sha;
    int k = -1;
    for (int w = 0; w < 10000 && k < 0; ++w) {
        data = {{4.0, {record(4.0, 1, 1.0 + w)}}};
        sha = QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(&data[4.0][0]), 426),
                                       QCryptographicHash::Sha1);
        const int zero = sha.indexOf('\0');
        if (zero >= 0 && zero < 19)
            k = zero;
    }
    ASSERT_GE(k, 0);
    ASSERT_TRUE(CrossPowerFileHandler(xpPath(dir)).writeFile(data, metaHash));
    const auto b = bytesOf(xpPath(dir));
    // The digest field is expected to hold the bytes before the first zero, followed by zeros to
    // the end of the field. Verification still passes against the stored form.
    EXPECT_EQ(field(b, 7, k), sha.left(k)) << "zero at " << k;
    EXPECT_EQ(field(b, 7 + k, 20 - k), QByteArray(20 - k, '\0'));
    EXPECT_TRUE(CrossPowerFileHandler(xpPath(dir)).verifyFile());

    // One flipped record byte: damage is found.
    orvtest::patchFileBytes(xpPath(dir).toStdString(), 63 + 15 + 30, {uint8_t(b[63 + 15 + 30] ^ 0x01)});
    EXPECT_FALSE(CrossPowerFileHandler(xpPath(dir)).verifyFile());
}

// The frequency count is a single byte at offset 6, so 255 frequencies fit.
TEST(CrossPowerFile, AtMost255FrequenciesAreWritten) {
    orvtest::TempDir dir;
    ReportedErrors errors;
    CPMap data;
    for (int i = 0; i < 255; ++i)
        data[0.001 * (i + 1)] = {record(0.001 * (i + 1), 0)};
    ASSERT_TRUE(CrossPowerFileHandler(xpPath(dir)).writeFile(data, metaHash));
    EXPECT_EQ(bytesOf(xpPath(dir))[6], 255);
    EXPECT_EQ(CrossPowerFileHandler(xpPath(dir)).getCPData()->size(), 255u);
    QFile::remove(xpPath(dir));

    // Adding a 256th frequency makes the write fail with one captured error. No file is created.
    data[1000.0] = {};
    EXPECT_FALSE(CrossPowerFileHandler(xpPath(dir)).writeFile(data, metaHash));
    EXPECT_FALSE(QFile::exists(xpPath(dir)));
    ASSERT_EQ(errors.list.size(), 1);
    EXPECT_EQ(errors.list[0].message, "Too many frequencies, cannot save.");
    EXPECT_EQ(errors.list[0].type, VT_UNKNOWN_ERROR);
    // The folder stays empty, so no partly written file is left under another name either.
    EXPECT_TRUE(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).isEmpty());
}

TEST(CrossPowerFile, OtherVersionsAreReadByTheirLayout) {
    orvtest::TempDir dir;
    const CPMap data = twoFrequencies();
    ASSERT_TRUE(CrossPowerFileHandler(xpPath(dir)).writeFile(data, metaHash));
    const auto written = bytesOf(xpPath(dir));
    const std::string path = xpPath(dir).toStdString();

    // Version 4 reads and verifies like 5; version 6 loads but does not verify.
    for (uint8_t version : {4, 6}) {
        orvtest::patchFileBytes(path, 1, {version});
        CrossPowerFileHandler reader(xpPath(dir));
        ASSERT_NE(reader.getCPData(), nullptr) << int(version);
        EXPECT_EQ(reader.getCPData()->at(1.0).size(), 3u);
        EXPECT_EQ(reader.verifyFile(), version == 4) << int(version);
    }

    // Version 3: a JSON block between header and index, the offsets moved by its length.
    const std::string json = R"({"site":"legacy"})";
    const size_t L = json.size();
    std::vector<uint8_t> legacy(written.begin(), written.begin() + 63);
    legacy[1] = 3;
    orvtest::putI32(&legacy[2], int32_t(L));
    legacy.insert(legacy.end(), json.begin(), json.end());
    std::vector<uint8_t> index(written.begin() + 63, written.begin() + 93);
    orvtest::putU32(&index[9], uint32_t(93 + L));
    orvtest::putU32(&index[15 + 9], uint32_t(1371 + L));
    legacy.insert(legacy.end(), index.begin(), index.end());
    legacy.insert(legacy.end(), written.begin() + 93, written.end());
    orvtest::writeFileBytes(path, legacy);

    CrossPowerFileHandler reader(xpPath(dir));
    ASSERT_NE(reader.getCPData(), nullptr);
    EXPECT_EQ(reader.getVersion(), 3);
    EXPECT_EQ(reader.getJsonBlockLength(), int(L));
    // The third record is compared, so the shifted offset must point exactly at the start of the
    // records.
    EXPECT_EQ(std::memcmp(&reader.getCPData()->at(1.0)[2], &data.at(1.0)[2], 426), 0);
    EXPECT_TRUE(reader.getCPData()->at(10.0).empty());
    EXPECT_TRUE(reader.verifyFile());
}

TEST(CrossPowerFile, AnswersAreKeptForTheLifeOfTheHandler) {
    orvtest::TempDir dir;
    ASSERT_TRUE(CrossPowerFileHandler(xpPath(dir)).writeFile(twoFrequencies(), metaHash));
    CrossPowerFileHandler reader(xpPath(dir));
    // Loading and verifying once before the file is removed lets the test show that both answers
    // are kept afterwards rather than read again.
    ASSERT_TRUE(reader.loadData());
    ASSERT_TRUE(reader.verifyFile());
    ASSERT_TRUE(QFile::remove(xpPath(dir)));
    EXPECT_TRUE(reader.loadData());
    EXPECT_TRUE(reader.verifyFile());
    EXPECT_NE(reader.getCPData(), nullptr);

    CrossPowerFileHandler missing(xpPath(dir));
    // A handler whose file never existed throws from loadData and answers false from verifyFile.
    EXPECT_THROW(missing.loadData(), VtException);
    EXPECT_FALSE(missing.verifyFile());

    // The QFile was never opened, so loadHeader refuses it.
    QFile notOpen(xpPath(dir));
    EXPECT_FALSE(missing.loadHeader(&notOpen));
}

TEST(CrossPowerFile, DamagedFilesAreRefusedWithinTheirSize) {
    orvtest::TempDir dir;
    ASSERT_TRUE(CrossPowerFileHandler(xpPath(dir)).writeFile(twoFrequencies(), metaHash));
    const auto good = bytesOf(xpPath(dir));

    // Each case damages a copy of the good file. The loader must refuse it and keep no data.
    // verifies states whether the digest check still passes.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool verifies;
    };
    // Marks the file as version 3 with the given JSON length. The cases -1, 2^31-1 and the file
    // size each put the index outside the file.
    const auto v3 = [](std::vector<uint8_t>& b, int32_t length) {
        b[1] = 3;
        orvtest::putI32(&b[2], length);
    };
    const std::vector<Case> cases = {
        {"wrong file kind", [](auto& b) { b[0] = 5; }, false},
        {"cut inside the header", [](auto& b) { b.resize(40); }, false},
        {"v3 length -1", [&](auto& b) { v3(b, -1); }, false},
        {"v3 length 2^31-1", [&](auto& b) { v3(b, 0x7fffffff); }, false},
        {"v3 length past the end", [&](auto& b) { v3(b, int32_t(b.size())); }, false},
        {"more frequencies than index", [](auto& b) { b[6] = 200; }, false},
        {"index offset past the end", [](auto& b) { orvtest::putU32(&b[63 + 9], 0xfffffff0u); }, true},
        {"count past the end", [](auto& b) { orvtest::putU16(&b[63 + 13], 65535); }, true},
        {"cut inside a record", [](auto& b) { b.resize(b.size() - 100); }, false},
        {"dimension 6", [](auto& b) { orvtest::putI32(&b[93 + 426 + 418], 6); }, false},
    };
    for (const Case& c : cases) {
        auto b = good;
        c.damage(b);
        orvtest::writeFileBytes(xpPath(dir).toStdString(), b);
        CrossPowerFileHandler reader(xpPath(dir));
        EXPECT_FALSE(reader.loadData()) << c.name;
        EXPECT_EQ(reader.getCPData(), nullptr) << c.name;
        EXPECT_FALSE(reader.isDataLoaded()) << c.name;
        // The index is outside the digest: a damaged index still verifies, the loader refuses it.
        EXPECT_EQ(CrossPowerFileHandler(xpPath(dir)).verifyFile(), c.verifies) << c.name;
    }
}

TEST(CrossPowerFile, FullDiskDuringTheRecordsLeavesNoFile) {
    orvtest::TempDir dir;
    ReportedErrors errors;
    CPMap data;
    for (int i = 0; i < 40; ++i)
        data[1.0].push_back(record(1.0, i));
    {
        // 40 records take 17040 bytes, but the limit allows the header, one index entry and ten
        // records. The write therefore fails partway through the records.
        FileSizeLimit limit(63 + 15 + 10 * 426);
        EXPECT_FALSE(CrossPowerFileHandler(xpPath(dir)).writeFile(data, metaHash));
    }
    EXPECT_FALSE(QFile::exists(xpPath(dir)));
    EXPECT_TRUE(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).isEmpty());
    ASSERT_EQ(errors.list.size(), 1);
    EXPECT_EQ(errors.list[0].type, VT_WRITING_FAILED);
    EXPECT_TRUE(errors.list[0].message.contains("location is not writable"));

    // An earlier file under the same name is left as it was.
    ASSERT_TRUE(CrossPowerFileHandler(xpPath(dir)).writeFile(twoFrequencies(), metaHash));
    // The earlier file's bytes are expected to be identical after the failed overwrite, so a
    // failing write does not truncate or replace an existing file.
    const auto before = bytesOf(xpPath(dir));
    {
        FileSizeLimit limit(63 + 15 + 10 * 426);
        EXPECT_FALSE(CrossPowerFileHandler(xpPath(dir)).writeFile(data, metaHash));
    }
    EXPECT_EQ(bytesOf(xpPath(dir)), before);
}

TEST(CrossPowerFile, UnwritableFolderIsReported) {
    orvtest::TempDir dir;
    ReportedErrors errors;
    // The parent folder does not exist, so the file cannot be created. The error names the full
    // path.
    const QString path = QString::fromStdString(dir.file("missing/xp.bin"));
    EXPECT_FALSE(CrossPowerFileHandler(path).writeFile({}, metaHash));
    ASSERT_EQ(errors.list.size(), 1);
    EXPECT_EQ(errors.list[0].type, VT_WRITING_FAILED);
    EXPECT_EQ(errors.list[0].location, "processing/CrossPowerFileHandler:27");
    EXPECT_TRUE(errors.list[0].message.contains(path));
}
