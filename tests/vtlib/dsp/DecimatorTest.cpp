#include "vtlib/base/VtException.h"
#include "vtlib/dsp/Decimator.h"
#include "vtlib/dsp/FilterFIRGeneric.h"
#include "vtlib/dsp/FirTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> ramp(size_t n) {
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = std::sin(0.37 * i) + 0.01 * i;
    return x;
}

// Feeds x in blocks of the given sizes (cycled) and gathers every output handed out.
template <class Stage>
std::vector<double> feed(Stage& stage, const std::vector<double>& x, const std::vector<unsigned>& blocks,
                         size_t* nonEmptyCalls = nullptr) {
    std::vector<double> out;
    size_t pos = 0;
    for (size_t b = 0; pos < x.size(); ++b) {
        const unsigned n =
            std::min<unsigned>(blocks[b % blocks.size()], static_cast<unsigned>(x.size() - pos));
        const std::vector<double>& y = stage.process_buffer(x.data() + pos, n);
        if (nonEmptyCalls && !y.empty())
            ++*nonEmptyCalls;
        out.insert(out.end(), y.begin(), y.end());
        pos += n;
    }
    return out;
}

} // namespace

TEST(Decimator, SameOutputsWhateverTheBlockSizes) {
    const std::vector<double> x = ramp(1000);
    Decimator whole(FIR_61_DIV2, 61, 24000, 2, 1, 1000);
    const std::vector<double> reference = feed(whole, x, {1000});
    ASSERT_EQ(reference.size(), 470u);
    // Output m is the filter at input sample 60 + 2m, with no delay compensation.
    for (size_t m : {0u, 1u, 235u, 469u}) {
        double y = 0;
        for (int i = 0; i < 61; ++i)
            y += FIR_61_DIV2[i] * x[60 + 2 * m - i];
        EXPECT_DOUBLE_EQ(reference[m], y) << m;
    }
    for (const std::vector<unsigned>& blocks :
         std::vector<std::vector<unsigned>>{{7}, {1}, {61}, {60, 1, 2, 3, 100}, {999, 1}}) {
        Decimator d(FIR_61_DIV2, 61, 24000, 2, 1, 128 < blocks[0] ? blocks[0] : 128);
        EXPECT_EQ(feed(d, x, blocks), reference) << "first block " << blocks[0];
    }
    // D = 5 with an odd stream length keeps the decimation phase across blocks too.
    Decimator five(FIR_91_DIV5, 91, 24000, 5, 1, 1000);
    const std::vector<double> ref5 = feed(five, x, {1000});
    EXPECT_EQ(ref5.size(), (1000 - 91) / 5 + 1u);
    Decimator fiveBlocks(FIR_91_DIV5, 91, 24000, 5, 1, 13);
    EXPECT_EQ(feed(fiveBlocks, x, {13, 3, 11}), ref5);
}

// The streaming form (phases side by side, eight outputs per pass) gives the plain
// convolution's outputs to the bit, for every table, block pattern and after a reset.
TEST(Decimator, StreamingOutputsEqualThePlainConvolutionToTheBit) {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> x(5003);
    for (double& v : x)
        v = noise(rng) * 1e-3 + std::sin(0.01 * (&v - x.data()));
    struct Table {
        const double* h;
        unsigned short N, D;
    } tables[] = {{FIR_61_DIV2, FIR_61_DIV2_N, 2}, {FIR_91_DIV5, FIR_91_DIV5_N, 5},
                  {FIR_65_DIV4, FIR_65_DIV4_N, 4}, {FIR_35_DIV2, FIR_35_DIV2_N, 2}};
    for (const Table& t : tables) {
        SCOPED_TRACE(t.N);
        Decimator plain(t.h, t.N, 24000, t.D, 1, 8);
        std::vector<double> reference;
        plain.convolve_and_decimate(x.data(), static_cast<unsigned>(x.size()), reference);
        for (const std::vector<unsigned>& blocks :
             std::vector<std::vector<unsigned>>{{5003}, {1, 2, 3}, {17}, {t.D}, {t.N, 1000, 9}}) {
            const unsigned largest = *std::max_element(blocks.begin(), blocks.end());
            Decimator d(t.h, t.N, 24000, t.D, 1, largest);
            EXPECT_EQ(feed(d, x, blocks), reference) << "first block " << blocks[0];
            d.reset();
            EXPECT_EQ(feed(d, x, blocks), reference) << "after reset, first block " << blocks[0];
        }
    }
}

TEST(Decimator, NoOutputUntilNSamplesAndResetStartsOver) {
    const std::vector<double> x = ramp(200);
    Decimator d(FIR_61_DIV2, 61, 100, 2, 1, 100);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(d.process_buffer(x.data() + 10 * i, 10).empty()) << i;
    EXPECT_EQ(d.process_buffer(x.data() + 60, 1).size(), 1u);

    Decimator fresh(FIR_61_DIV2, 61, 100, 2, 1, 100);
    const std::vector<double> first = feed(fresh, x, {37});
    fresh.reset();
    EXPECT_EQ(feed(fresh, x, {37}), first);
}

TEST(Decimator, FactorOneIsAPlainFir) {
    const double h[] = {0.25, 0.5, 0.25};
    const std::vector<double> x = ramp(50);
    Decimator d(h, 3, 100, 1, 1, 10);
    FilterFIRGeneric f(h, 3, 100, 10, "plain");
    const std::vector<double> y = feed(d, x, {10, 1, 4});
    ASSERT_EQ(y.size(), 48u);
    EXPECT_EQ(y, feed(f, x, {3, 10}));
    EXPECT_DOUBLE_EQ(y[0], 0.25 * x[2] + 0.5 * x[1] + 0.25 * x[0]);
}

TEST(Decimator, AccumulatedPassesAreHandedOutTogether) {
    const std::vector<double> x = ramp(400);
    Decimator plain(FIR_61_DIV2, 61, 100, 2, 1, 50);
    const std::vector<double> reference = feed(plain, x, {50});
    for (unsigned short A : {0, 2}) {
        Decimator d(FIR_61_DIV2, 61, 100, 2, A, 50);
        size_t handedOut = 0;
        const std::vector<double> y = feed(d, x, {50}, &handedOut);
        // Passes start at the second block: 7 passes, handed out on the 2nd, 4th and 6th.
        EXPECT_EQ(handedOut, 3u);
        EXPECT_EQ(y, std::vector<double>(reference.begin(), reference.begin() + y.size()));
        EXPECT_LT(y.size(), reference.size());
    }
}

TEST(Decimator, RefusesImpossibleSetUpAndOversizedBlocks) {
    const double h[] = {0.5, 0.5};
    EXPECT_THROW(Decimator(h, 2, 100, 3, 1, 10), VtException); // fewer taps than the factor
    EXPECT_THROW(Decimator(h, 2, 100, 0, 1, 10), VtException);
    EXPECT_THROW(Decimator(nullptr, 2, 100, 2, 1, 10), VtException);
    EXPECT_THROW(Decimator(h, 2, 100, 2, 65535, 4294967295u), VtException);

    Decimator d(FIR_61_DIV2, 61, 100, 2, 1, 64);
    EXPECT_EQ(d.get_process_buffer_max_out_len(), 32u);
    const std::vector<double> x = ramp(65);
    try {
        d.process_buffer(x.data(), 65);
        ADD_FAILURE() << "oversized block accepted";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INDEX_OUT_OF_RANGE);
    }
    EXPECT_TRUE(d.process_buffer(x.data(), 60).empty()); // nothing of the refused block was kept
}

// The output capacity is what one hand-out can really hold, A passes of at most ceil(B / D)
// outputs each (the carried-over N - 1 samples complete no extra output), so the stages
// below a long block shrink with the decimation instead of each holding the whole block.
TEST(Decimator, MaxOutputLengthIsTheLargestHandOut) {
    struct Case {
        unsigned short N, D, A;
        unsigned B;
        unsigned expected;
    };
    const Case cases[] = {
        {61, 2, 1, 240000, 120000}, {61, 2, 1, 1001, 501}, {91, 5, 1, 1003, 201}, {65, 4, 1, 3, 1},
        {61, 2, 3, 101, 153},       {61, 2, 0, 101, 102},  {61, 2, 1, 1, 1},      {61, 2, 1, 0, 0},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        const double* h = c.N == 61 ? FIR_61_DIV2 : c.N == 91 ? FIR_91_DIV5 : FIR_65_DIV4;
        Decimator d(h, c.N, 1000, c.D, c.A, c.B);
        ASSERT_EQ(d.get_process_buffer_max_out_len(), c.expected) << c.N << "/" << c.D << " B=" << c.B;
        if (c.B == 0)
            continue;
        // Random block lengths up to B, full blocks often: no hand-out exceeds the bound
        // and, with one pass per hand-out, some reach it.
        const std::vector<double> x = ramp(10 * size_t(c.B) + 500);
        std::uniform_int_distribution<unsigned> len(1, c.B);
        size_t largest = 0;
        for (size_t pos = 0; pos < x.size();) {
            const unsigned n = std::min<unsigned>(rng() % 3 ? c.B : len(rng), unsigned(x.size() - pos));
            const std::vector<double>& y = d.process_buffer(x.data() + pos, n);
            EXPECT_LE(y.size(), c.expected) << c.N << "/" << c.D << " B=" << c.B << " at " << pos;
            EXPECT_LE(y.capacity(), c.expected) << "capacity grew";
            largest = std::max(largest, y.size());
            pos += n;
        }
        if (c.A == 1) {
            EXPECT_EQ(largest, c.expected) << c.N << "/" << c.D << " B=" << c.B;
        }
    }
}

TEST(FilterFIRGeneric, BlockFilteringHistoryAndLimit) {
    const double h[] = {1, 2, 3};
    FilterFIRGeneric f(h, 3, 10, 4, "three");
    EXPECT_EQ(f.getName(), "three");
    const std::vector<double> x = {1, 0, 0, 0, 2, 5, -1, 3, 0};
    std::vector<double> single;
    for (size_t i = 0; i < x.size(); ++i) {
        const std::vector<double>& y = f.process_buffer(&x[i], 1);
        EXPECT_EQ(y.size(), i < 2 ? 0u : 1u) << i;
        single.insert(single.end(), y.begin(), y.end());
    }
    const std::vector<double> expected = {3, 0, 2, 9, 15, 16, 3};
    EXPECT_EQ(single, expected);
    f.reset();
    EXPECT_EQ(feed(f, x, {4}), expected);

    const double five[5] = {};
    try {
        f.process_buffer(five, 5);
        ADD_FAILURE() << "oversized block accepted";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "Max size agreement violation, too much data passed to process_buffer()");
        EXPECT_EQ(e.location, "sharedtools/Filter:102");
        EXPECT_EQ(e.type, VT_INDEX_OUT_OF_RANGE);
    }
    EXPECT_THROW(FilterFIRGeneric(std::vector<double>{}, 10, 4, "none"), VtException);
}
