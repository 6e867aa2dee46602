// The cross-power cache over "xp.bin" files written from the layout by tests/support.
#include "XpEditorTestSupport.h"
#include "support/SyntheticXpBin.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"
#include "xpeditor/CrosspowerDataInterface.h"

#include <QFile>
#include <QMutexLocker>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using orvtest::XpBinFrequency;
using orvtest::XpBinLayout;

namespace {
// Returns the VtException's type as an int, or -1 when the call returns normally; any other
// exception propagates to the test.
int exceptionType(const std::function<void()>& call) {
    try {
        call();
    } catch (const VtException& e) {
        return int(e.type);
    }
    return -1;
}

// Every call writes to the same xp.bin in the directory and overwrites the previous file; EXPECT
// lets the test report a write failure and keep going.
std::string writeFile(const orvtest::TempDir& dir, const std::vector<XpBinFrequency>& f, const XpBinLayout& l = {}) {
    const std::string path = dir.file("xp.bin");
    EXPECT_TRUE(orvtest::writeXpBin(path, f, l));
    return path;
}

// This first waits for every fill pass on the global pool to finish, then processes events so that
// signals queued from pool threads reach the main thread.
void waitForPasses() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}
} // namespace

// Four frequencies with six records each. Frequency 1 loses records 2 and 5, and frequency 3 loses
// every record, so lookups return 6, 4 and 0 present records. The same data is read from the
// default layout and from a version-3 layout.
TEST(CrosspowerDataInterfaceTest, IndexFrequenciesAndPresentRecordsAreReadAsWritten) {
    orvtest::TempDir dir;
    auto freqs = orvtest::plainFrequencies(4, 6);
    freqs[1].records[2].enabled = 0;
    freqs[1].records[5].enabled = 0;
    for (auto& r : freqs[3].records)
        r.enabled = 0;
    XpBinLayout legacy;
    legacy.version = 3;
    legacy.jsonLength = 17; // an older layout's JSON block is skipped
    for (const XpBinLayout& layout : {XpBinLayout{}, legacy}) {
        CrosspowerDataInterface cache(QString::fromStdString(writeFile(dir, freqs, layout)));
        ASSERT_EQ(cache.frequencyCount(), 4u);
        EXPECT_EQ(cache.frequencies(), (QVector<double>{1, 2, 4, 8}));
        const auto index = cache.index();
        ASSERT_EQ(index.size(), 4);
        // Packed records: fields are copied out, never bound by reference.
        const unsigned count = index[2].count;
        const uint32_t offset = index[1].offset;
        EXPECT_EQ(count, 6u);
        // The offset is the 63-byte header, then the JSON block, then four 15-byte index entries,
        // then the first frequency's six 426-byte records; with the legacy layout that is 63 + 17
        // + 60 + 2556 = 2696.
        EXPECT_EQ(offset, 63u + uint32_t(layout.jsonLength) + 4 * 15 + 6 * 426);

        const auto all = cache.getCrosspowersByFreq(1.0);
        ASSERT_EQ(all.size(), 6u);
        const double time = all[4].time;
        EXPECT_EQ(time, 4.0);
        const auto some = cache.getCrosspowersByFreq(2.0);
        ASSERT_EQ(some.size(), 4u);
        // Records 2 and 5 are skipped, and the remaining records keep their file order and times.
        EXPECT_EQ((std::vector<double>{some[0].time, some[1].time, some[2].time, some[3].time}),
                  (std::vector<double>{0, 1, 3, 4}));
        EXPECT_TRUE(cache.getCrosspowersByFreq(8.0).empty());
        // A frequency whose records are all disabled is still indexed, here at index 3.
        EXPECT_EQ(cache.getFreqIndex(8.0), 3);
    }
}

TEST(CrosspowerDataInterfaceTest, AFrequencyOffByTheLastBitIsNotFound) {
    orvtest::TempDir dir;
    CrosspowerDataInterface cache(QString::fromStdString(writeFile(dir, orvtest::plainFrequencies(3, 2))));
    // Lookup uses exact equality, so the next double above 2.0 matches no frequency.
    const double near = std::nextafter(2.0, 3.0);
    EXPECT_EQ(cache.getFreqIndex(near), -1);
    EXPECT_TRUE(cache.getCrosspowersByFreq(near, true).empty());
    EXPECT_TRUE(cache.cachedIndexes().isEmpty());
    // An unknown frequency gives index -1, so no window is queued and nothing is cached even after
    // the passes have run.
    cache.frequencyChanged(near); // no window around index -1
    waitForPasses();
    EXPECT_TRUE(cache.cachedIndexes().isEmpty());
}

TEST(CrosspowerDataInterfaceTest, DamagedFilesAreRefusedBeforeAnythingIsAllocated) {
    orvtest::TempDir dir;
    const auto freqs = orvtest::plainFrequencies(3, 4);
    const auto good = orvtest::xpBinBytes(freqs);
    // Records start after the 63-byte header and three 15-byte index entries: 108.
    const size_t dataStart = 63 + 3 * 15;
    // The buffer is taken by value, so each case patches its own copy and good stays intact.
    auto put32 = [](std::vector<uint8_t> b, size_t at, int32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        auto b = good;
        // This flips one bit, 100 bytes into the second record.
        b[dataStart + 426 + 100] ^= 0x01;
        cases.push_back({"one flipped record byte", b});
    }
    cases.push_back({"negative JSON length", put32(good, 2, -5)});
    cases.push_back({"JSON length past the end", put32(good, 2, 0x7fffffff)});
    {
        auto b = good;
        b[6] = 200; // index entries past the end of the file
        cases.push_back({"index past the end", b});
    }
    // The patch writes four bytes at 9 bytes into the second index entry.
    cases.push_back({"record offset past the end", put32(good, 63 + 15 + 9, int32_t(good.size()))});
    {
        auto b = good;
        const uint16_t count = 60000; // offset + 426 x count past the end
        // This places a 16-bit count at byte 13 of the first index entry; 60000 × 426 bytes runs
        // far beyond the file.
        std::memcpy(b.data() + 63 + 13, &count, 2);
        cases.push_back({"record count past the end", b});
    }
    cases.push_back({"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 40)});
    cases.push_back({"cut inside the records", std::vector<uint8_t>(good.begin(), good.end() - 426)});
    // Every damaged layout must make the constructor throw type 22, while a missing file throws
    // 16.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("xp.bin");
        ASSERT_TRUE(orvtest::writeBytes(path, c.bytes));
        EXPECT_EQ(exceptionType([&] { CrosspowerDataInterface cache(QString::fromStdString(path)); }), 22);
    }
    EXPECT_EQ(exceptionType([&] { CrosspowerDataInterface cache(QString::fromStdString(dir.file("none/xp.bin"))); }),
              16);
}

TEST(CrosspowerDataInterfaceTest, AStoredDigestMatchesUpToItsFirstZeroByte) {
    orvtest::TempDir dir;
    auto freqs = orvtest::plainFrequencies(2, 3);
    // Computes SHA-1 over all records in file order, 426 bytes each.
    auto recordDigest = [&] {
        std::vector<uint8_t> records;
        for (const auto& f : freqs) {
            const auto* p = reinterpret_cast<const uint8_t*>(f.records.data());
            records.insert(records.end(), p, p + f.records.size() * 426);
        }
        return orvtest::sha1(records.data(), records.size());
    };
    // The first zero byte is placed at the start, in the middle and at the last of the digest's 20
    // bytes.
    for (size_t k : {size_t(0), size_t(7), size_t(19)}) {
        SCOPED_TRACE(k);
        // Records whose digest has its first zero byte at k.
        std::vector<uint8_t> digest;
        // The loop changes the first record's weight until the digest's first zero byte falls
        // exactly at k; find returns end, offset 20, when there is no zero, and that never equals
        // k.
        for (int s = 0;; ++s) {
            freqs[0].records[0].weight = s;
            digest = recordDigest();
            if (std::find(digest.begin(), digest.end(), 0) - digest.begin() == long(k))
                break;
        }
        XpBinLayout layout;
        layout.digestOverride = digest;
        // Bytes after the zero are replaced with unrelated values, yet the file is still accepted,
        // so nothing past the zero is compared.
        for (size_t i = k + 1; i < 20; ++i)
            layout.digestOverride[i] = uint8_t(0xA5 ^ i); // whatever follows the zero
        const std::string path = writeFile(dir, freqs, layout);
        EXPECT_EQ(exceptionType([&] { CrosspowerDataInterface cache(QString::fromStdString(path)); }), -1);
        // Flipping the byte just before the zero must cause a rejection; with k = 0 there is no
        // such byte.
        if (k > 0) {
            layout.digestOverride[k - 1] ^= 0x01;
            const std::string bad = writeFile(dir, freqs, layout);
            EXPECT_EQ(exceptionType([&] { CrosspowerDataInterface cache(QString::fromStdString(bad)); }), 22);
        }
    }
}

TEST(CrosspowerDataInterfaceTest, WindowFollowsTheCurrentFrequency) {
    orvtest::TempDir dir;
    struct Case {
        int count, index;
        QList<int> window;
    } cases[] = {{10, 0, {0, 1, 2}}, {10, 9, {7, 8, 9}}, {10, 5, {3, 4, 5, 6, 7}}, {3, 0, {0, 1, 2}}, {3, 2, {0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " frequencies, index " << c.index);
        const auto freqs = orvtest::plainFrequencies(c.count, 3);
        CrosspowerDataInterface cache(QString::fromStdString(writeFile(dir, freqs)));
        xptest::ReadyLog log(cache);
        cache.frequencyChanged(freqs[size_t(c.index)].frequency);
        waitForPasses();
        EXPECT_EQ(cache.cachedIndexes(), c.window);
        // Only the requested frequency is announced, not its neighbours.
        EXPECT_EQ(log.frequencies, std::vector<double>{freqs[size_t(c.index)].frequency});

        // Already cached: announced at once, from the calling thread, and nothing else is loaded.
        log.frequencies.clear();
        cache.frequencyChanged(freqs[size_t(c.index)].frequency);
        EXPECT_EQ(log.frequencies, std::vector<double>{freqs[size_t(c.index)].frequency});
        EXPECT_TRUE(cache.pendingIndexes().isEmpty());
        waitForPasses();
        EXPECT_EQ(log.frequencies.size(), 1u);
    }
}

// The direct reads cache 4 and 6 first. refreshCache takes an index, not a frequency.
TEST(CrosspowerDataInterfaceTest, TheRequestedFrequencyIsLoadedFirstThenItsNeighboursInOrder) {
    orvtest::TempDir dir;
    const auto freqs = orvtest::plainFrequencies(10, 3);
    CrosspowerDataInterface cache(QString::fromStdString(writeFile(dir, freqs)));
    cache.getCrosspowersByFreq(freqs[4].frequency);
    cache.getCrosspowersByFreq(freqs[6].frequency);
    EXPECT_EQ(cache.cachedIndexes(), (QList<int>{4, 6}));
    xptest::ReadyLog log(cache);
    {
        xptest::PoolLatch latch;
        cache.refreshCache(5);
        // With the pool held, the queue shows the order: the requested index 5 first, then 3 below
        // before 7 above. Indexes 4 and 6 are already cached and are not queued.
        EXPECT_EQ(cache.pendingIndexes(), (QList<int>{5, 3, 7}));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(cache.cachedIndexes(), (QList<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(log.frequencies, std::vector<double>{freqs[5].frequency});
}

TEST(CrosspowerDataInterfaceTest, ASupersededPassEndsWithoutAnnouncing) {
    orvtest::TempDir dir;
    const auto freqs = orvtest::plainFrequencies(10, 3);
    CrosspowerDataInterface cache(QString::fromStdString(writeFile(dir, freqs)));
    xptest::ReadyLog log(cache);
    {
        xptest::PoolLatch latch;
        // The second request arrives before the first pass can run, so the pass for 2 ends
        // silently and only the window around 7 is filled.
        cache.frequencyChanged(freqs[2].frequency);
        cache.frequencyChanged(freqs[7].frequency);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(log.frequencies, std::vector<double>{freqs[7].frequency});
    EXPECT_EQ(cache.cachedIndexes(), (QList<int>{5, 6, 7, 8, 9}));
}

TEST(CrosspowerDataInterfaceTest, APassWaitsForABusyFillLockAndStillAnnounces) {
    orvtest::TempDir dir;
    const auto freqs = orvtest::plainFrequencies(6, 3);
    CrosspowerDataInterface cache(QString::fromStdString(writeFile(dir, freqs)));
    xptest::ReadyLog log(cache);
    // The semaphore tells the main thread that the holder already owns the fill lock before the
    // request is made, so the pass has to wait the 50 ms.
    QSemaphore held;
    std::unique_ptr<QThread> holder(QThread::create([&] {
        QMutexLocker locker(cache.fillLock());
        held.release();
        QThread::msleep(50);
    }));
    holder->start();
    held.acquire();
    cache.frequencyChanged(freqs[3].frequency);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.frequencies.empty(); }, 5000));
    holder->wait();
    waitForPasses();
    EXPECT_EQ(log.frequencies, std::vector<double>{freqs[3].frequency});
}

TEST(CrosspowerDataInterfaceTest, DestroyingTheCacheWaitsForItsPass) {
    orvtest::TempDir dir;
    // 5000 records per frequency keep a pass running while the cache is destroyed right after each
    // request.
    const auto freqs = orvtest::plainFrequencies(10, 5000);
    const std::string path = writeFile(dir, freqs);
    for (int round = 0; round < 5; ++round) {
        auto cache = std::make_unique<CrosspowerDataInterface>(QString::fromStdString(path));
        cache->frequencyChanged(freqs[size_t(round)].frequency);
        cache.reset(); // a sanitizer reports any use of the freed members
    }
    waitForPasses();
}

TEST(CrosspowerDataInterfaceTest, AFileThatCannotBeReadLaterIsReportedByThePass) {
    orvtest::TempDir dir;
    const auto freqs = orvtest::plainFrequencies(5, 3);
    const std::string path = writeFile(dir, freqs);
    CrosspowerDataInterface cache(QString::fromStdString(path));
    // The header was already read by the constructor, so removing the file only breaks later
    // record reads; a direct read then throws type 14.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    EXPECT_EQ(exceptionType([&] { cache.getCrosspowersByFreq(freqs[0].frequency); }), 14);
    xptest::CountingPresenter presenter;
    xptest::ReadyLog log(cache);
    cache.frequencyChanged(freqs[2].frequency);
    waitForPasses();
    EXPECT_TRUE(QTest::qWaitFor([&] { return presenter.titles.size() >= 5; }, 3000));
    // Each of the five frequencies in the window around index 2 of 5 fails and is reported once.
    EXPECT_EQ(presenter.titles.size(), 5u);
    EXPECT_EQ(presenter.titles.front(), "Cannot Read/Write");
    // The user's request is still answered, with nothing cached.
    EXPECT_EQ(log.frequencies, std::vector<double>{freqs[2].frequency});
    EXPECT_TRUE(cache.cachedIndexes().isEmpty());
}
