/*
 * Tests for Stacker, which cuts a sample stream into periods, averages the fixed-size segments
 * inside each period into one stack, and keeps a weighted fold of all stacks. processBuffer
 * carries leftover samples from one call to the next and collects stacks until
 * retrieveAccumulatedStacks hands them over and empties the list. mergeNewStack and processStack
 * update the fold, with processStack checking size and sampling rate first. The static stackBuffer
 * stacks a single buffer without that state, and getFoldedResult folds the two bipolar halves of
 * the fold.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/Stacker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

namespace {

// Inclusive sequence from..to, so ramp(1, 8) holds the eight values 1 to 8.
std::vector<double> ramp(int from, int to) {
    std::vector<double> v(to - from + 1);
    std::iota(v.begin(), v.end(), from);
    return v;
}

// The count becomes numStacked, the weight the fold gives these samples when they are merged.
Stack makeStack(uint32_t count, std::vector<double> samples, float rate = 1, float freq = 0) {
    Stack s;
    s.numStacked = count;
    s.sampleRate = rate;
    s.frequency = freq;
    s.samples = std::move(samples);
    return s;
}

// FAIL() records a failure and returns when call throws nothing; an exception other than
// VtException is not caught here and leaves this function.
void expectVtException(const std::function<void()>& call, const std::string& message, const char* location,
                       VtExceptionType type) {
    try {
        call();
        FAIL() << "no exception: " << message;
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, message);
        EXPECT_EQ(e.location, location);
        EXPECT_EQ(e.type, type);
    }
}

} // namespace

TEST(Stacker, AveragesSegmentsOfEachPeriod) {
    // Stack size 4 in a period of 8 at 1 Hz: the period 1..8 splits into {1,2,3,4} and {5,6,7,8},
    // whose mean {3,4,5,6} is one stack of weight 2.
    Stacker s(4, 8, 1);
    const auto& stacks = s.processBuffer(ramp(1, 8), 100);
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_EQ(stacks[0].samples, (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(stacks[0].numStacked, 2u);
    // The stack takes the start time passed in with the buffer.
    EXPECT_EQ(stacks[0].startTime, 100u);
    EXPECT_EQ(s.getFoldedStack().samples, stacks[0].samples);
    EXPECT_EQ(s.getFoldedStack().numStacked, 2u);

    // two periods in one call at 4 Hz: each stack is its own period, 2 s apart
    const std::vector<Stack> two = Stacker::stackBuffer(ramp(1, 16), 4, 8, 4, 0, 0, 25);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].samples, (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(two[1].samples, (std::vector<double>{11, 12, 13, 14}));
    EXPECT_EQ(two[0].startTime, 0u);
    EXPECT_EQ(two[1].startTime, 2u);
    EXPECT_EQ(two[1].frequency, 25.0f);
    EXPECT_EQ(two[1].sampleRate, 4.0f);
    // Seven samples fall short of one eight-sample period, so no stack is made.
    EXPECT_TRUE(Stacker::stackBuffer(ramp(1, 7), 4, 8, 4, 0, 0, 25).empty());
    // below 1 Hz no offset can be stamped: no division by a zero rate
    const std::vector<Stack> slow = Stacker::stackBuffer(ramp(1, 16), 4, 8, 0.2, 0, 7, 25);
    ASSERT_EQ(slow.size(), 2u);
    EXPECT_EQ(slow[1].startTime, 7u);
}

TEST(Stacker, PendingSamplesCarryOverCalls) {
    // The same stream fed whole and in pieces gives the same stacks and folded stack.
    std::vector<double> stream(44);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = std::sin(0.7 * i) + 0.01 * i;
    // 44 samples hold five full periods of 8 with 4 left over, so every way of splitting them must
    // end with 5 stacks and a fold of 5 x 2 = 10 segments.
    Stacker whole(4, 8, 1);
    whole.processBuffer(stream, 0);
    // Pieces shorter than, equal to a divisor of, and longer than the period make the carry-over
    // cross period boundaries in different places.
    for (size_t piece : {1u, 3u, 5u, 7u, 9u, 20u}) {
        Stacker s(4, 8, 1);
        for (size_t at = 0; at < stream.size(); at += piece) {
            const size_t end = std::min(stream.size(), at + piece);
            s.processBuffer(std::vector<double>(stream.begin() + at, stream.begin() + end), 0);
        }
        const std::vector<Stack> a = whole.peekAccumulatedStacks(), b = s.peekAccumulatedStacks();
        ASSERT_EQ(b.size(), 5u) << "pieces of " << piece;
        for (size_t k = 0; k < a.size(); ++k)
            EXPECT_EQ(a[k].samples, b[k].samples) << "pieces of " << piece << ", stack " << k;
        for (size_t j = 0; j < 4; ++j)
            EXPECT_NEAR(s.getFoldedStack().samples[j], whole.getFoldedStack().samples[j], 1e-12);
        EXPECT_EQ(s.getFoldedStack().numStacked, 10u);
    }

    // 20 samples keep 4 pending; 4 more complete the period, stamped with that call's time
    Stacker s(4, 8, 1);
    EXPECT_EQ(s.processBuffer(ramp(1, 20), 0).size(), 2u);
    // The pending 17..20 plus 21..24 form the third period: ({17,18,19,20} + {21,22,23,24}) / 2 =
    // {19,20,21,22}. processBuffer returns every stack accumulated so far, not only the new one.
    const auto& after = s.processBuffer(ramp(21, 24), 500);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[2].samples, (std::vector<double>{19, 20, 21, 22}));
    EXPECT_EQ(after[2].startTime, 500u);

    // Retrieving hands over and clears the accumulated stacks, while the fold is untouched and
    // still counts 3 periods x 2 segments = 6.
    EXPECT_EQ(s.retrieveAccumulatedStacks().size(), 3u);
    EXPECT_TRUE(s.retrieveAccumulatedStacks().empty());
    EXPECT_EQ(s.getFoldedStack().numStacked, 6u);
    // reset empties the fold to stack-size zeros stamped with the given start time.
    s.reset(42);
    EXPECT_EQ(s.getFoldedStack().numStacked, 0u);
    EXPECT_EQ(s.getFoldedStack().startTime, 42u);
    EXPECT_EQ(s.getFoldedStack().samples, std::vector<double>(4, 0.0));
}

TEST(Stacker, WeightedMergeAndChecks) {
    Stacker s(1, 1, 1);
    s.mergeNewStack(makeStack(1, {1}));
    // Weighted mean: (1 x 1 + 3 x 3) / (1 + 3) = 2.5, and the weights add up to 4.
    EXPECT_EQ(s.mergeNewStack(makeStack(3, {3})).samples, std::vector<double>{2.5});
    EXPECT_EQ(s.getFoldedStack().numStacked, 4u);

    // a stack of weight 0 is checked but not merged; merged directly into an empty fold it is copied
    Stacker t(1, 1, 1);
    t.processStack(makeStack(0, {9}));
    EXPECT_EQ(t.getFoldedStack().samples, std::vector<double>{0});
    t.mergeNewStack(makeStack(0, {9}, 1, 5));
    EXPECT_EQ(t.getFoldedStack().samples, std::vector<double>{9});
    EXPECT_EQ(t.getFoldedStack().frequency, 5.0f);

    Stacker u(2, 2, 1000);
    testing::internal::CaptureStdout();
    // The fold starts with frequency 0, so a 25 Hz stack only prints a warning and throws nothing.
    u.processStack(makeStack(1, {1, 2}, 1000, 25));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Stacker: Warning, merging two stacks of different frequencies [25] [0]\n");
    // Snapshot taken so the failing calls below can be shown to leave the fold unchanged.
    const Stack before = u.getFoldedStack();
    expectVtException(
        [&] {
            u.processStack(makeStack(1, {1, 2, 3}, 1000));
        },
        "Invalid stacked data size passed to stacker", "tdlib/Stacker:87", VT_INVALID_INPUT);
    expectVtException(
        [&] {
            u.processStack(makeStack(1, {1, 2}, 999));
        },
        "Invalid stacked data sampling rate passed to stacker", "tdlib/Stacker:92", VT_INVALID_INPUT);
    // a longer stack merged without checks would write past the fold
    EXPECT_THROW(u.mergeNewStack(makeStack(1, {1, 2, 3})), VtException);
    EXPECT_EQ(u.getFoldedStack().samples, before.samples);
    EXPECT_EQ(u.getFoldedStack().numStacked, before.numStacked);

    expectVtException([] { Stacker(0, 8, 1); }, "The stack size cannot be 0 samples long", "tdlib/Stacker:17",
                      VT_INVALID_ARGUMENT);
    expectVtException([] { Stacker(4, 0, 1); }, "The stacking period cannot be 0 samples long",
                      "tdlib/Stacker:23", VT_INVALID_ARGUMENT);
    // no segment would fit: every stack would be 0 x 1/0
    EXPECT_THROW(Stacker(8, 4, 1), VtException);
    Stacker p(4, 8, 1);
    // With a stack size of 4, phase 4 is refused while 3 is accepted.
    expectVtException([&] { p.setPhase(4); }, "Invalid stacking phase: 4", "tdlib/Stacker:33",
                      VT_INVALID_ARGUMENT);
    EXPECT_NO_THROW(p.setPhase(3));
}

TEST(Stacker, PhaseShiftsTheSegments) {
    // a periodic stream stacked with phase 1 gives what stacking it one sample later gives
    const std::vector<double> period{1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<double> stream;
    for (int k = 0; k < 4; ++k)
        stream.insert(stream.end(), period.begin(), period.end());
    // With phase 1 each period's segments come out as {2,3,4,5} and {6,7,8,1}, averaging to
    // {4,5,6,3}, and 24 samples still yield 3 stacks.
    Stacker s(4, 8, 1);
    s.setPhase(1);
    const std::vector<Stack> shifted =
        s.processBuffer(std::vector<double>(stream.begin(), stream.end() - 8), 0);
    const std::vector<Stack> later =
        Stacker::stackBuffer(std::vector<double>(stream.begin() + 1, stream.end()), 4, 8, 1, 0, 0, 0);
    ASSERT_EQ(shifted.size(), 3u);
    EXPECT_EQ(shifted[0].samples, (std::vector<double>{4, 5, 6, 3}));
    for (size_t k = 0; k < shifted.size(); ++k)
        EXPECT_EQ(shifted[k].samples, later[k].samples);
}

TEST(Stacker, BipolarFold) {
    Stacker s(4, 4, 1);
    s.mergeNewStack(makeStack(1, {1, 2, -1, -2}));
    // The values match (x[i] - x[i + n/2]) / 2: (1 - (-1)) / 2 = 1 and (2 - (-2)) / 2 = 2.
    EXPECT_EQ(s.getFoldedResult(), (std::vector<double>{1, 2}));
    Stacker odd(5, 5, 1);
    odd.mergeNewStack(makeStack(1, {1, 2, 3, 4, 5}));
    // For odd length 5 the offset is 2 and three values result: (1-3)/2 = (2-4)/2 = (3-5)/2 = -1.
    EXPECT_EQ(odd.getFoldedResult(), (std::vector<double>{-1, -1, -1}));

    // a bipolar wave with noise of opposite sign in the halves folds back to the half wave
    std::vector<double> wave{4, 3, 2, 1, -4, -3, -2, -1};
    Stacker b(8, 8, 1);
    b.processBuffer(wave, 0);
    EXPECT_EQ(b.getFoldedResult(), (std::vector<double>{4, 3, 2, 1}));
}
