/*
 * Tests for ProcmetaHandler, which reads a site's processing metadata from a procmeta.json
 * document or from the header of a legacy cross-power binary, validates it against a stored MD4
 * digest, and writes it back with the user's edits. Each test writes its input into a TempDir,
 * loads it through the handler and checks what getData() reports, which warnings Qt logged, or
 * what the saved file holds. An MD4 written here checks the handler's digest, Warnings captures
 * the logged messages, and FileSizeLimit makes writes fail. CountedRow and TaggedChannel supply
 * recording rows and channels for the ownership and board checks.
 */
#include "sites/ProcmetaHandler.h"
#include "common/ProcParams.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "sites/CrossPowerFileHandler.h"
#include "sites/DigestCompare.h"
#include "support/SyntheticBytes.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace {

// MD4 (RFC 1320) written from the RFC, to check the handler's digest against something other
// than the library it uses.
QByteArray md4(const QByteArray& message) {
    // The rotation amounts used below run from 3 to 19, so neither shift is ever by 32.
    auto rotl = [](uint32_t x, int s) { return (x << s) | (x >> (32 - s)); };
    // These chaining words start at the fixed initial values and carry from each block into the
    // next.
    uint32_t a0 = 0x67452301, b0 = 0xefcdab89, c0 = 0x98badcfe, d0 = 0x10325476;
    QByteArray m = message;
    // The length is taken before padding and widened before the multiply, so the bit count cannot
    // overflow an int.
    const uint64_t bits = uint64_t(message.size()) * 8;
    // The padding is one 0x80 byte, then zeros until the size is 56 mod 64, which leaves 8 bytes
    // for the length; "abc" pads to 56 bytes and ends up as one 64-byte block.
    m.append(char(0x80));
    while (m.size() % 64 != 56)
        m.append('\0');
    // The bit count is appended low byte first; for "abc" the first length byte is 24.
    for (int i = 0; i < 8; ++i)
        m.append(char((bits >> (8 * i)) & 0xff));
    // The padding made the size a multiple of 64, so every block is complete.
    for (int block = 0; block < m.size(); block += 64) {
        uint32_t x[16];
        // Each word is read little-endian; casting through uint8_t keeps bytes of 0x80 and above
        // from sign-extending out of char.
        for (int i = 0; i < 16; ++i)
            x[i] = uint32_t(uint8_t(m[block + 4 * i])) | uint32_t(uint8_t(m[block + 4 * i + 1])) << 8 |
                   uint32_t(uint8_t(m[block + 4 * i + 2])) << 16 |
                   uint32_t(uint8_t(m[block + 4 * i + 3])) << 24;
        // The round steps work on copies, so the chaining values can be added back after the
        // block.
        uint32_t a = a0, b = b0, c = c0, d = d0;
        // F selects between y and z by the bits of x, G takes the bitwise majority, and H takes
        // the parity.
        auto F = [](uint32_t x_, uint32_t y, uint32_t z) { return (x_ & y) | (~x_ & z); };
        auto G = [](uint32_t x_, uint32_t y, uint32_t z) { return (x_ & y) | (x_ & z) | (y & z); };
        auto H = [](uint32_t x_, uint32_t y, uint32_t z) { return x_ ^ y ^ z; };
        // These are the rotation amounts of each round, picked in turn by i % 4.
        const int r1[4] = {3, 7, 11, 19}, r2[4] = {3, 5, 9, 13}, r3[4] = {3, 9, 11, 15};
        for (int i = 0; i < 16; ++i) {
            const uint32_t t = rotl(a + F(b, c, d) + x[i], r1[i % 4]);
            // Instead of renaming registers on each step, the new value becomes b and the other
            // registers shift along one place.
            a = d, d = c, c = b, b = t;
        }
        for (int i = 0; i < 16; ++i) {
            // Round two reads the words column by column: i = 0..3 gives words 0, 4, 8, 12, and i
            // = 4 gives word 1.
            const int k = (i % 4) * 4 + i / 4;
            const uint32_t t = rotl(a + G(b, c, d) + x[k] + 0x5a827999u, r2[i % 4]);
            a = d, d = c, c = b, b = t;
        }
        // Round three reads the words in bit-reversed order of their 4-bit index.
        const int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
        for (int i = 0; i < 16; ++i) {
            const uint32_t t = rotl(a + H(b, c, d) + x[order3[i]] + 0x6ed9eba1u, r3[i % 4]);
            a = d, d = c, c = b, b = t;
        }
        // The block's result is added to the chaining values, wrapping modulo 2^32.
        a0 += a, b0 += b, c0 += c, d0 += d;
    }
    QByteArray out;
    // The digest is the four words in little-endian order, 16 bytes in all.
    for (uint32_t v : {a0, b0, c0, d0})
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

// Collects the Qt warnings of its lifetime.
struct Warnings {
    // A captureless lambda is needed to convert to a QtMessageHandler, so it reaches the instance
    // through the static current. Only warning-level messages are kept.
    Warnings() {
        current = this;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                current->list << text;
        });
    }
    ~Warnings() {
        // Putting back the previous handler sends later tests' messages where they went before.
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    // This matches a substring, so a test can look for a message's fixed part while ignoring the
    // detail that follows it.
    bool contain(const QString& text) const {
        for (const QString& w : list)
            if (w.contains(text))
                return true;
        return false;
    }
    QStringList list;
    QtMessageHandler previous;
    static Warnings* current;
};
Warnings* Warnings::current = nullptr;

struct FileSizeLimit {
    // Lowers the soft RLIMIT_FSIZE so that writes past `bytes` fail. SIGXFSZ is ignored first
    // because its default action would end the process, and while it is ignored the write returns
    // an error instead.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        // The old limits are kept for the destructor; only rlim_cur changes, so restoring them
        // needs no privilege.
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lower = old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
    rlimit old{};
};

// By the hash test, only uuid and process_type of this document enter the digest.
const char* const sampleDocument =
    R"({"version": 3, "uuid": "x", "process_type": 0, "notes": "n", "status": "approved", "processed_site_name": "S"})";

QString writeText(const orvtest::TempDir& dir, const std::string& name, const std::string& text) {
    return QString::fromStdString(dir.writeText(name, text));
}

// Every call overwrites the same procmeta.json in dir. A failed load is recorded as a test
// failure, but the handler is still returned. With "nohash", hashValid comes out true.
ProcmetaHandler loaded(const orvtest::TempDir& dir, const std::string& text,
                       const QByteArray& hash = "nohash") {
    ProcmetaHandler handler;
    EXPECT_TRUE(handler.loadFromProcMetaFile(writeText(dir, "procmeta.json", text), hash)) << text;
    return handler;
}

// Rows that count how many are alive.
struct CountedRow : RecordingDataItem {
    // alive counts live rows, so a test can see that rows are deleted once and only by their
    // owner.
    static int alive;
    ChannelMap map;
    CountedRow() { ++alive; }
    ~CountedRow() override { --alive; }
    // The board check in the test expects the channel map under column 46; every other column is
    // empty.
    QVariant data(int column, int) const override {
        return column == 46 ? QVariant::fromValue(map) : QVariant();
    }
};
int CountedRow::alive = 0;

struct TaggedChannel : ChannelDataItem {
    QString tag;
    // Column 0 carries the channel's tag, which the board check looks up in the recording's
    // channel map.
    QVariant data(int column, int) const override { return column == 0 ? QVariant(tag) : QVariant(); }
};

} // namespace

TEST(ProcmetaHandler, MetadataHashIsTheMd4OfTheCompactDocumentWithoutUserFields) {
    // RFC 1320 test vectors for the independent digest
    ASSERT_EQ(md4("").toHex(), "31d6cfe0d16ae931b73c59d7e0c089c0");
    ASSERT_EQ(md4("abc").toHex(), "a448017aaf21d8525fc10ae87aa6729d");
    ASSERT_EQ(md4("message digest").toHex(), "d9130a8164549fe818874806e1c7014b");

    orvtest::TempDir dir;
    ProcmetaHandler handler = loaded(dir, sampleDocument);
    const QByteArray hash = handler.generateProcMetaJsonHash();
    // The hashed text is compact JSON with keys in sorted order; version, notes, status and site
    // name are all left out.
    EXPECT_EQ(hash, md4(R"({"process_type":0,"uuid":"x"})"));
    EXPECT_EQ(hash.toHex(), "b702262ef17f81689ce3b25209d828b1");

    // Name, notes and status are the user's and stay outside the hash, also through a save.
    handler.setSiteName("Renamed");
    handler.setNotes("other notes");
    handler.setStatus(ITEM_REJECTED);
    // The save writes the changed user fields, yet the digest stays the same.
    handler.saveProcmetaToFile(QString::fromStdString(dir.file("procmeta.json")));
    EXPECT_EQ(handler.generateProcMetaJsonHash(), hash);
    ProcmetaHandler reloaded;
    ASSERT_TRUE(reloaded.loadFromProcMetaFile(QString::fromStdString(dir.file("procmeta.json")), hash));
    EXPECT_TRUE(reloaded.getData().hashValid);
    EXPECT_EQ(reloaded.generateProcMetaJsonHash(), hash);

    // This overwrites procmeta.json with uuid "y", so the reload below reads that document against
    // the hash of "x" and marks it invalid.
    ProcmetaHandler otherUuid = loaded(dir, R"({"version": 3, "uuid": "y", "process_type": 0})");
    EXPECT_NE(otherUuid.generateProcMetaJsonHash(), hash);
    ASSERT_TRUE(otherUuid.loadFromProcMetaFile(QString::fromStdString(dir.file("procmeta.json")), hash));
    EXPECT_FALSE(otherUuid.getData().hashValid);
}

TEST(ProcmetaHandler, StoredHashesCompareAsZeroTerminatedStrings) {
    orvtest::TempDir dir;
    ProcmetaHandler handler = loaded(dir, sampleDocument);
    const QByteArray hash = handler.generateProcMetaJsonHash();

    // The digest rule itself
    struct Case {
        QByteArray a, b;
        bool agree;
    };
    // Each side is compared up to its first zero byte. The literal "ab\0cd" becomes "ab" when
    // built from a const char*, so it matches "ab\0xy"; two values that start with a zero byte
    // both compare as empty and agree.
    const std::vector<Case> cases = {
        {"ab\0cd", QByteArray("ab\0xy", 5), true},
        {QByteArray("\0abc", 4), QByteArray("\0xyz", 4), true},
        {"abc", "abd", false},
        {"abc", QByteArray("abc\0\0", 5), true},
        {"abc", "ab", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digestsAgree(c.a, c.b), c.agree) << c.a.toHex().data() << " " << c.b.toHex().data();

    EXPECT_TRUE(handler.validateProcMetaJsonHash(hash));
    EXPECT_FALSE(handler.validateProcMetaJsonHash(QByteArray(16, 'z')));
    // An empty stored hash leaves the answer as it was; only a reload resets it.
    EXPECT_FALSE(handler.validateProcMetaJsonHash(QByteArray()));
    ProcmetaHandler fresh = loaded(dir, sampleDocument, "nohash");
    EXPECT_TRUE(fresh.getData().hashValid);
    EXPECT_TRUE(fresh.validateProcMetaJsonHash(QByteArray()));
}

TEST(ProcmetaHandler, VersionKeyChoosesTheReader) {
    orvtest::TempDir dir;
    // "fromLegacyFormat" is read by the version-1 reader only, which tells the readers apart.
    struct Case {
        const char* version;
        bool loads;
        bool versionOneReader;
        bool newer;
    };
    // Versions 2 and 3 use the current reader, 4 is refused as newer, and 1, 0, negative values, a
    // missing key and a string value all fall to the version-1 reader.
    const std::vector<Case> cases = {
        {"3", true, false, false}, {"2", true, false, false},    {"1", true, true, false},
        {"0", true, true, false},  {"-2", true, true, false},    {nullptr, true, true, false},
        {"4", false, false, true}, {"\"3\"", true, true, false},
    };
    for (const Case& c : cases) {
        // A null version leaves the key out entirely.
        const std::string versionKey = c.version ? std::string(R"("version": )") + c.version + ", " : "";
        const std::string text =
            "{" + versionKey + R"("uuid": "u", "fromLegacyFormat": true, "extra": [1, 2]})";
        ProcmetaHandler handler;
        // A new Warnings is made for each case and dropped at the end of the loop body, so each
        // case sees only its own messages.
        Warnings warnings;
        EXPECT_EQ(handler.loadFromProcMetaFile(writeText(dir, "procmeta.json", text), "nohash"), c.loads)
            << text;
        EXPECT_EQ(handler.isNewerVersion(), c.newer) << text;
        // The version-1 reader warns of the recordings these documents lack; nothing else warns.
        if (!c.versionOneReader)
            EXPECT_TRUE(warnings.list.isEmpty()) << text;
        EXPECT_EQ(handler.getData().loadFailed, !c.loads) << text;
        if (c.loads) {
            EXPECT_EQ(handler.getData().fromLegacyFormat, c.versionOneReader) << text;
            EXPECT_EQ(handler.getData().uuid, "u");
        }
    }

    struct Refused {
        const char* text;
        const char* warning;
    };
    // Truncated JSON fails to parse. An empty object and a top-level array do parse but are
    // rejected as invalid, and none of them counts as a newer version.
    for (const Refused& r :
         std::vector<Refused>{{"{\"uuid\": ", "Failed to parse json header to read proc meta data:"},
                              {"{}", "Trying to load an invalid ProcMetaJson"},
                              {"[1]", "Trying to load an invalid ProcMetaJson"}}) {
        ProcmetaHandler handler;
        Warnings warnings;
        EXPECT_FALSE(handler.loadFromProcMetaFile(writeText(dir, "procmeta.json", r.text), "nohash"));
        EXPECT_TRUE(warnings.contain(r.warning)) << r.text;
        EXPECT_TRUE(handler.getData().loadFailed);
        EXPECT_FALSE(handler.isNewerVersion());
    }
    ProcmetaHandler handler;
    Warnings warnings;
    EXPECT_FALSE(handler.loadFromProcMetaFile(QString::fromStdString(dir.file("absent.json")), "nohash"));
    EXPECT_TRUE(warnings.contain("Failed to open v1 procmeta.json file to read meta data"));
}

TEST(ProcmetaHandler, SavingKeepsEveryKeyAndWritesTheUserFields) {
    orvtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("procmeta.json"));
    // future_key is unknown to the handler, and saving must carry it through unchanged.
    ProcmetaHandler handler =
        loaded(dir, R"({"version": 3, "uuid": "u", "future_key": {"a": [1, 2.5]}, "notes": "old"})");
    handler.setSiteName("North 7");
    handler.setNotes("windy");
    handler.setStatus(ITEM_APPROVED);
    handler.setLocation(QGeoCoordinate(45, 7)); // not part of the file
    handler.saveProcmetaToFile(path);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(saved.value("version").toInt(), 3);
    EXPECT_EQ(saved.value("uuid").toString(), "u");
    EXPECT_EQ(saved.value("future_key").toObject().value("a").toArray().at(1).toDouble(), 2.5);
    EXPECT_EQ(saved.value("processed_site_name").toString(), "North 7");
    EXPECT_EQ(saved.value("notes").toString(), "windy");
    EXPECT_EQ(saved.value("status").toString(), "approved");
    // The six keys are version, uuid, future_key and the three user fields; the location is not
    // among them.
    EXPECT_EQ(saved.size(), 6);

    ProcmetaHandler again;
    ASSERT_TRUE(again.loadFromProcMetaFile(path, "nohash"));
    EXPECT_EQ(again.getData().jsonObj, saved);
}

TEST(ProcmetaHandler, FailedSaveThrowsAndLeavesTheOldFile) {
    orvtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("procmeta.json"));
    ProcmetaHandler handler = loaded(dir, sampleDocument);
    const auto before = orvtest::readFileBytes(path.toStdString());
    const QJsonObject jsonBefore = handler.getData().jsonObj;
    // 5000 characters of notes push the document past the 1000-byte limit set below.
    handler.setNotes(QString(5000, 'n'));
    try {
        // The limit lives inside the try, so unwinding restores it before the catch body runs.
        FileSizeLimit limit(1000);
        handler.saveProcmetaToFile(path);
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_WRITING_FAILED);
        // The location and the message are matched exactly, so rewording them in the handler
        // breaks this test.
        EXPECT_EQ(e.location, "processing/ProcmetaHandler:138");
        EXPECT_EQ(e.message, "An error occurred.\n\nEither you don't have permission to write to " +
                                 path.toStdString() + " or the location is not writable.");
    }
    // The old file, the in-memory JSON and the folder's listing must all be as they were; no
    // second file may be left behind.
    EXPECT_EQ(orvtest::readFileBytes(path.toStdString()), before);
    EXPECT_EQ(handler.getData().jsonObj, jsonBefore);
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files), QStringList{"procmeta.json"});

    // A missing parent directory is also reported by throwing.
    EXPECT_THROW(handler.saveProcmetaToFile(QString::fromStdString(dir.file("missing/procmeta.json"))),
                 VtException);
}

TEST(ProcmetaHandler, LegacyCrossPowerFileMetadataIsConverted) {
    orvtest::TempDir dir;
    const QString path = QString::fromStdString(dir.file("xp.bin"));
    const std::string block = R"({"uuid": "legacy-site", "processed_site_name": "Old"})";
    // The file is a 63-byte header (byte 0 is 4, byte 1 the version, bytes 2 to 5 the JSON length,
    // byte 6 the frequency count), then the JSON, then 15 bytes per frequency. For the 53-byte
    // block with one frequency, that is 131 bytes.
    auto legacyFile = [&](int32_t length, uint8_t version, const std::string& json, uint8_t frequencies) {
        std::vector<uint8_t> b(63, 0);
        b[0] = 4;
        b[1] = version;
        orvtest::putI32(&b[2], length);
        b[6] = frequencies;
        b.insert(b.end(), json.begin(), json.end());
        b.resize(b.size() + 15 * frequencies, 0);
        orvtest::writeFileBytes(path.toStdString(), b);
    };

    legacyFile(int32_t(block.size()), 3, block, 1);
    ProcmetaHandler handler;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(handler.loadFromV3xpbin(&file));
    file.close();
    const ProcmetaData& data = handler.getData();
    EXPECT_FALSE(data.loadFailed);
    EXPECT_TRUE(data.fromLegacyFormat);
    EXPECT_EQ(data.uuid, "legacy-site");
    // The converted document is marked as version 1, so when it is saved it is read back through
    // the version-1 reader.
    EXPECT_EQ(data.jsonObj.value("version").toInt(), 1);
    EXPECT_TRUE(data.jsonObj.value("fromLegacyFormat").toBool());
    // Metadata converted from a legacy file is accepted whatever stored hash is given.
    EXPECT_TRUE(handler.validateProcMetaJsonHash(QByteArray(16, 'q')));
    EXPECT_TRUE(handler.getData().hashValid);

    // Saved and read back as a version-1 document that is still marked as converted.
    const QString procmeta = QString::fromStdString(dir.file("procmeta.json"));
    handler.saveProcmetaToFile(procmeta);
    ProcmetaHandler converted;
    ASSERT_TRUE(converted.loadFromProcMetaFile(procmeta, QByteArray(16, 'q')));
    EXPECT_TRUE(converted.getData().fromLegacyFormat);
    EXPECT_TRUE(converted.getData().hashValid);
    // The rows read belong to the handler's owner, as they do to a site's.
    handler.deleteRecItems();
    converted.deleteRecItems();

    struct Case {
        const char* name;
        int32_t length;
        uint8_t version;
        std::string json;
        uint8_t frequencies;
        const char* warning;
    };
    // Negative, huge and one-too-long lengths must each be caught before reading. A null warning
    // stands for "does not fit the file".
    const std::vector<Case> cases = {
        {"version 5", 0, 5, "", 0, "Not a v3 xp bin file. Failed to read meta data"},
        {"length -1", -1, 3, block, 0, "does not fit the file"},
        {"length 2^31-1", 0x7fffffff, 3, block, 0, "does not fit the file"},
        {"length past the end", int32_t(block.size() + 1), 3, block, 0, "does not fit the file"},
        {"index past the end", int32_t(block.size()), 3, block + "", 0, nullptr},
        {"invalid JSON", 5, 3, "{\"a\":", 0, "Failed to parse json header to read v3 xpbin meta data:"},
    };
    for (const Case& c : cases) {
        legacyFile(c.length, c.version, c.json, c.frequencies);
        if (std::string(c.name) == "index past the end")
            orvtest::patchFileBytes(path.toStdString(), 6, {3});
        ProcmetaHandler h;
        Warnings warnings;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(h.loadFromV3xpbin(&f)) << c.name;
        EXPECT_TRUE(warnings.contain(c.warning ? c.warning : "does not fit the file")) << c.name;
        EXPECT_TRUE(h.getData().loadFailed) << c.name;
    }
}

TEST(ProcmetaHandler, NewSiteMetadataIsWhatItsSavedFileReadsBackAs) {
    orvtest::TempDir dir;
    ProcParams params;
    params.uuid = "{0b6a0c2e-1111-4222-8333-944455556666}";
    params.siteName = "Site A";
    params.processType = PROCESS_WHITE_NOISE;
    ProcmetaHandler handler;
    handler.loadFromProcessParams(params);
    EXPECT_FALSE(handler.getData().loadFailed);
    EXPECT_EQ(handler.getData().uuid, params.uuid);
    EXPECT_EQ(handler.getData().jsonObj.value("version").toInt(), 3);

    const QString path = QString::fromStdString(dir.file("procmeta.json"));
    handler.saveProcmetaToFile(path);
    ProcmetaHandler reloaded;
    // The hash of the handler built from the parameters must match the one computed from the saved
    // file after reload.
    ASSERT_TRUE(reloaded.loadFromProcMetaFile(path, handler.generateProcMetaJsonHash()));
    EXPECT_TRUE(reloaded.getData().hashValid);
    EXPECT_EQ(reloaded.getData().jsonObj, handler.getData().jsonObj);
}

TEST(ProcmetaHandler, SettersAndChannelChecks) {
    {
        Warnings warnings;
        EXPECT_EQ(itemStatusToString(ITEM_UNAPPROVED), "unapproved");
        EXPECT_EQ(itemStatusToString(ITEM_APPROVED), "approved");
        EXPECT_EQ(itemStatusToString(ITEM_REJECTED), "rejected");
        EXPECT_TRUE(warnings.list.isEmpty());
        ProcmetaHandler handler;
        // A status outside the three known values is logged and stored as "unapproved".
        handler.setStatus(ItemStatus(3));
        EXPECT_EQ(handler.getData().status, "unapproved");
        EXPECT_TRUE(warnings.contain("Unknown item status saved. Defaulting to unapproved."));
    }

    ProcmetaHandler handler;
    // A new handler's default is capitalized, unlike the strings the setter stores.
    EXPECT_EQ(handler.getData().status, "Unapproved");
    // setRxCal only updates a channel that already exists; it never creates one.
    handler.setRxCal(Hx, "rx.cal");
    EXPECT_TRUE(handler.getData().channels.isEmpty()) << "a receiver file adds no channel";
    {
        Warnings warnings;
        handler.setSCal(Ex, "1", "e.cal");
        EXPECT_TRUE(warnings.contain("Electric cal is not supported in ProcmetaHandler::setSCal"));
        EXPECT_TRUE(handler.getData().channels.isEmpty());
    }
    handler.setSCal(Hx, "5012", "H5012.cal");
    ASSERT_TRUE(handler.getData().channels.contains(Hx));
    EXPECT_EQ(handler.getData().channels[Hx].channelInfo.sensorSerial, "5012");
    EXPECT_EQ(handler.getData().channels[Hx].sensorCalFile, "H5012.cal");
    handler.setSCal(Hy, "5013", "H5013.cal");
    // Only Hx's receiver file is set, and Hy keeps the empty value.
    handler.setRxCal(Hx, "rx.cal");
    EXPECT_EQ(handler.getData().channels[Hx].receiverCalFile, "rx.cal");
    EXPECT_EQ(handler.getData().channels[Hy].receiverCalFile, "") << "only the named channel's receiver";

    EXPECT_FALSE(handler.hasInvalidChanTypes());
    // Setting sensorTypeIndex to 5 is enough for the channel-type check to flag the channel.
    handler.getData().channels[Hy].channelInfo.sensorTypeIndex = 5;
    EXPECT_TRUE(handler.hasInvalidChanTypes());

    // Board check through the recording's channel map and the channel's tag.
    EXPECT_FALSE(ProcmetaHandler().hasChannelBoardMismatch());
    auto* row = new CountedRow;
    // H1 is mapped and configured as MAGBOARD, while H2 is mapped as MAGBOARD but configured as
    // EBOARD, so the check trips only once Hy refers to H2.
    ASSERT_TRUE(row->map.loadFromJson(nlohmann::json::parse(
        R"({"channel_map": {"version": 2, "mapping": [{"idx": 0, "tag": "H1", "model": "MAGBOARD"},
                                                       {"idx": 1, "tag": "H2", "model": "MAGBOARD"}]},
            "chconfig": {"chans": [{"tag": "H1", "hw": "MAGBOARD", "on": 1}, {"tag": "H2", "hw": "EBOARD", "on": 1}]}})")));
    TaggedChannel h1, h2;
    h1.tag = "H1";
    h2.tag = "H2";
    ProcmetaData& data = handler.getData();
    // From here the handler holds the raw row, and its deleteRecItems below frees it.
    data.recordingItems.insert("rec", row);
    data.channels[Hx].recordingId = "rec";
    data.channels[Hx].channelItem = &h1;
    EXPECT_FALSE(handler.hasChannelBoardMismatch());
    data.channels[Hy].recordingId = "rec";
    data.channels[Hy].channelItem = &h2;
    EXPECT_TRUE(handler.hasChannelBoardMismatch());

    // A copy filled from memory never deletes the rows; the owner does, once.
    ProcmetaHandler borrowed;
    // A handler loaded from memory shares the rows without owning them: its deleteRecItems only
    // empties its own map, which is why one row is still alive afterwards.
    borrowed.loadFromMemory(handler.getData());
    EXPECT_FALSE(borrowed.ownsRecItems());
    borrowed.deleteRecItems();
    EXPECT_TRUE(borrowed.getData().recordingItems.isEmpty());
    EXPECT_EQ(CountedRow::alive, 1);
    handler.deleteRecItems();
    EXPECT_EQ(CountedRow::alive, 0);
    EXPECT_TRUE(handler.getData().recordingItems.isEmpty());
}
