// The real transform behind the spectra, checked against a direct DFT.
#include "plots/RealFft.h"

#include <cmath>
#include <complex>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {
// Reads ORV_TEST_SEED as a decimal unsigned number, so a failing run can be repeated with the seed
// printed in the trace. If the variable is unset, a fixed seed keeps runs repeatable. Text that
// strtoul cannot parse gives seed 0.
unsigned testSeed() {
    const char* env = std::getenv("ORV_TEST_SEED");
    return env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 20240611u;
}

// Sums x[i]·e^(−2πi·k·i/n) directly, which costs O(n) per bin. For example, x = {1, −1} at k = 1
// gives 1 + (−1)·e^(−iπ) = 2.
std::complex<double> directBin(const std::vector<double>& x, std::size_t k) {
    const double n = static_cast<double>(x.size());
    std::complex<double> sum;
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += x[i] * std::polar(1.0, -2.0 * M_PI * static_cast<double>(k * i) / n);
    return sum;
}
} // namespace

TEST(RealFftTest, MatchesDirectTransformForEveryPowerOfTwo) {
    const unsigned seed = testSeed();
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.5, 2.0);
    // Length 1 is included, so the packed layout is also checked where only bin 0 exists.
    for (std::size_t length : {1u, 2u, 4u, 8u, 64u, 1024u}) {
        SCOPED_TRACE(testing::Message() << "length " << length << " seed " << seed);
        std::vector<double> x(length);
        for (double& v : x)
            v = noise(rng);
        RealFft fft(length);
        ASSERT_EQ(fft.length(), length);
        std::vector<double> packed(length);
        fft.doFft(packed.data(), x.data());
        // Bins 0 through n/2 inclusive cover all the independent bins of a real signal. For length
        // 8 that is five bins, and bins 0 and 4 have a zero imaginary part. For length 1 only bin
        // 0 is checked.
        for (std::size_t k = 0; k <= length / 2; ++k) {
            const std::complex<double> expected = directBin(x, k);
            // The tolerance grows with the size of the bin, so a bin of magnitude 1000 may be off
            // by about 1e-6.
            const double tolerance = 1e-9 * (1.0 + std::abs(expected));
            EXPECT_NEAR(RealFft::realPart(packed.data(), length, k), expected.real(), tolerance)
                << "bin " << k;
            EXPECT_NEAR(RealFft::imagPart(packed.data(), length, k), expected.imag(), tolerance)
                << "bin " << k;
        }
        // Repeated transforms reuse the object and give the same answer.
        std::vector<double> again(length);
        fft.doFft(again.data(), x.data());
        // Exact equality: a second transform on the same object must give bit-identical output.
        EXPECT_EQ(again, packed);
    }
}

TEST(RealFftTest, RescaleDividesByTheLength) {
    // A constant 3 over 16 samples puts 48 in bin 0 and 0 in every other bin. Dividing by the
    // length brings bin 0 back to 3.
    std::vector<double> x(16, 3.0);
    RealFft fft(16);
    std::vector<double> packed(16);
    fft.doFft(packed.data(), x.data());
    fft.rescale(packed.data());
    EXPECT_NEAR(RealFft::realPart(packed.data(), 16, 0), 3.0, 1e-12);
    for (std::size_t k = 1; k <= 8; ++k)
        EXPECT_NEAR(
            std::hypot(RealFft::realPart(packed.data(), 16, k), RealFft::imagPart(packed.data(), 16, k)), 0.0,
            1e-12);
}

TEST(RealFftTest, LargestPowerOfTwoNotAboveTheCount) {
    const std::pair<std::size_t, std::size_t> cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 2}, {1000, 512}, {1024, 1024}, {1025, 1024}, {(1u << 20) + 7, 1u << 20}};
    for (const auto& c : cases)
        EXPECT_EQ(RealFft::largestPowerOfTwo(c.first), c.second) << c.first;
}
