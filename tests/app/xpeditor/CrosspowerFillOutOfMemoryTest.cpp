// A fill pass of the cross-power cache that gets no memory for one frequency's records. The
// reader checks every count against the file, so no file makes it fail so: this executable
// refuses allocations of exactly that size while a test asks it to.
#include "XpEditorTestSupport.h"
#include "support/SyntheticXpBin.h"
#include "support/TempDir.h"
#include "xpeditor/CrosspowerDataInterface.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> refusedSize{0};

void* allocate(std::size_t n) {
    if (n != 0 && n == refusedSize.load(std::memory_order_relaxed))
        return nullptr;
    return std::malloc(n ? n : 1);
}
} // namespace

void* operator new(std::size_t n) {
    if (void* p = allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {
struct Refuse {
    explicit Refuse(std::size_t bytes) { refusedSize = bytes; }
    ~Refuse() { refusedSize = 0; }
};
} // namespace

// The pass tells the user, still answers the request and frees its lock, so the next request
// fills the frequency.
TEST(CrosspowerFillOutOfMemoryTest, AFrequencyWithoutMemoryIsReportedAndTheNextRequestFillsIt) {
    orvtest::TempDir dir;
    auto freqs = orvtest::plainFrequencies(5, 3);
    constexpr int records = 37; // a size no other allocation of the test asks for
    freqs[2].records.resize(records, freqs[2].records.front());
    const std::string path = dir.file("xp.bin");
    ASSERT_TRUE(orvtest::writeXpBin(path, freqs));
    CrosspowerDataInterface cache(QString::fromStdString(path));
    xptest::CountingPresenter presenter;
    xptest::ReadyLog log(cache);
    {
        Refuse refuse(std::size_t(records) * CrosspowerDataInterface::RECORD_SIZE);
        cache.frequencyChanged(freqs[2].frequency);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !log.frequencies.empty(); }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return cache.cachedIndexes().size() == 4; }, 5000));
    }
    EXPECT_EQ(log.frequencies, std::vector<double>{freqs[2].frequency});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !presenter.texts.empty(); }, 3000));
    ASSERT_EQ(presenter.texts.size(), 1u);
    EXPECT_TRUE(presenter.texts.front().contains("could not be read")) << presenter.texts.front().toStdString();
    EXPECT_EQ(cache.cachedIndexes(), (QList<int>{0, 1, 3, 4}));

    cache.frequencyChanged(freqs[2].frequency);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cache.cachedIndexes().contains(2); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.frequencies.size() == 2; }, 5000));
    EXPECT_EQ(cache.getCrosspowersByFreq(freqs[2].frequency).size(), size_t(records));
}
