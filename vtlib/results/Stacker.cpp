/*
 * Turns raw samples into stacks and folds them together. processBuffer joins the samples left over
 * from the last call with the new buffer. stackPeriods averages the segments of each whole period
 * into one Stack, and each stack is merged into foldedStack and appended to accumulatedStacks; the
 * tail is kept for the next call. processStack and mergeNewStack fold stacks made elsewhere. reset
 * clears the fold and the pending samples but not the accumulated stacks, which
 * retrieveAccumulatedStacks hands over and empties.
 */
#include "vtlib/results/Stacker.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>

Stacker::Stacker(unsigned long size, unsigned long period, double rate)
    : stackSize(size), stackingPeriod(period), samplingRate(rate) {
    // numStacked 0 marks the fold as empty, so the first stack merged replaces it whole.
    foldedStack.numStacked = 0;
    foldedStack.sampleRate = static_cast<float>(rate);
    foldedStack.samples.assign(size, 0.0);
    if (size == 0)
        throw VtException("The stack size cannot be 0 samples long", "tdlib/Stacker:17", VT_INVALID_ARGUMENT);
    if (period == 0)
        throw VtException("The stacking period cannot be 0 samples long", "tdlib/Stacker:23",
                          VT_INVALID_ARGUMENT);
    // For example, size 100 with period 250 is allowed: two segments fit in a period and 50
    // samples go unused.
    if (period < size)
        throw VtException("The stacking period cannot be shorter than the stack size",
                          VT_LOCATION("tdlib/Stacker"), VT_INVALID_ARGUMENT);
}

void Stacker::setPhase(unsigned int p) {
    // The phase shifts where each segment starts inside the period, so it must stay below one
    // segment.
    if (p >= stackSize)
        throw VtException("Invalid stacking phase: " + std::to_string(p), "tdlib/Stacker:33",
                          VT_INVALID_ARGUMENT);
    phase = p;
}

void Stacker::setStackFrequency(float frequency) {
    stackFrequency = frequency;
}

void Stacker::stackPeriods(const double* data, unsigned long periods, unsigned long firstPeriod,
                           unsigned long S, unsigned long P, double fs, unsigned int phase,
                           unsigned int startTime, float frequency, std::vector<Stack>& out) {
    // m segments of S samples fit in a period and the samples past them are left out. For example,
    // P 250 and S 100 give m 2 and span 200.
    const unsigned long m = P / S;
    const unsigned long span = m * S;
    const double scale = 1.0 / static_cast<double>(m);
    // Below 1 Hz the period offsets cannot be given in whole seconds; every stack then
    // carries the call's start time.
    const long rate = std::lround(fs);
    std::vector<double> work(S);
    for (unsigned long k = 0; k < periods; ++k) {
        const double* b = data + k * P;
        std::fill(work.begin(), work.end(), 0.0);
        for (unsigned long i = 0; i < m; ++i) {
            const double* seg = b + i * S + phase;
            // direct counts the values that lie inside the segment's own span after the shift. The
            // other phase values come from the next segment, or for the last segment from the
            // period's start. For example, S 100, m 2, phase 30, segment 1 and j 80 read b[(100 +
            // 30 + 80) % 200] = b[10].
            const unsigned long direct = S - phase;
            for (unsigned long j = 0; j < direct; ++j)
                work[j] += seg[j];
            // with a phase, the segment's last values wrap to the start of the period
            for (unsigned long j = direct; j < S; ++j)
                work[j] += b[(i * S + phase + j) % span];
        }
        Stack s;
        s.numStacked = static_cast<uint32_t>(m);
        s.sampleRate = static_cast<float>(fs);
        // This is the period's start in whole seconds. For example, P 250, rate 50, firstPeriod 1
        // and k 2 give 3 x 250 / 50 = 15 s after startTime; integer division drops any fraction.
        const uint64_t offset = rate >= 1 ? (static_cast<uint64_t>(firstPeriod + k) * P) / rate : 0;
        s.startTime = static_cast<uint32_t>(offset + startTime);
        s.frequency = frequency;
        s.samples.resize(S);
        for (unsigned long j = 0; j < S; ++j)
            s.samples[j] = work[j] * scale;
        out.push_back(std::move(s));
    }
}

std::vector<Stack> Stacker::stackBuffer(const std::vector<double>& buffer, unsigned long S, unsigned long P,
                                        double fs, unsigned int phase, unsigned int startTime,
                                        float frequency) {
    std::vector<Stack> out;
    // Bad sizes, a bad phase or a buffer shorter than one period give no stacks rather than an
    // exception. Samples past the last whole period are dropped.
    if (S == 0 || P == 0 || P < S || buffer.size() < P || phase >= S)
        return out;
    stackPeriods(buffer.data(), buffer.size() / P, 0, S, P, fs, phase, startTime, frequency, out);
    return out;
}

const std::vector<Stack>& Stacker::processBuffer(const std::vector<double>& buffer, unsigned int startTime) {
    const unsigned long P = stackingPeriod;
    const std::size_t n = pendingSamples.size() + buffer.size();
    // With fewer samples than one period in all, they are only kept, and the accumulated stacks
    // are returned unchanged.
    if (n < P) {
        pendingSamples.insert(pendingSamples.end(), buffer.begin(), buffer.end());
        return accumulatedStacks;
    }
    // The last r samples of the buffer start the next, incomplete period. For example, 120 pending
    // samples, a buffer of 700 and P 250 give n 820 and r 70.
    const std::size_t r = n % P;
    std::vector<Stack> produced;
    // Only a period begun in an earlier call is assembled in the pending buffer; the
    // whole periods after it are stacked in place.
    std::size_t used = 0;
    unsigned long first = 0;
    if (!pendingSamples.empty()) {
        // used tops the pending samples up to one full period: 250 - 120 = 130 in that example.
        used = P - pendingSamples.size();
        pendingSamples.insert(pendingSamples.end(), buffer.begin(), buffer.begin() + used);
        stackPeriods(pendingSamples.data(), 1, 0, stackSize, P, samplingRate, phase, startTime,
                     stackFrequency, produced);
        // first 1 makes the time offsets of the in-place periods follow the pending period's.
        first = 1;
    }
    // These are the whole periods between the topped-up one and the tail: (700 - 130 - 70) / 250 =
    // 2.
    const std::size_t whole = (buffer.size() - used - r) / P;
    stackPeriods(buffer.data() + used, whole, first, stackSize, P, samplingRate, phase, startTime,
                 stackFrequency, produced);
    for (Stack& s : produced) {
        merge(s);
        accumulatedStacks.push_back(std::move(s));
    }
    // The tail becomes the new pending samples, replacing those just used.
    pendingSamples.assign(buffer.end() - r, buffer.end());
    return accumulatedStacks;
}

void Stacker::merge(const Stack& s) {
    Stack& f = foldedStack;
    // An empty fold takes the stack as it is, including its size, rate, frequency and start time.
    if (f.numStacked == 0) {
        f = s;
        return;
    }
    if (s.samples.size() != f.samples.size())
        throw VtException("Invalid stacked data size passed to stacker", VT_LOCATION("tdlib/Stacker"),
                          VT_INVALID_INPUT);
    // This is a count-weighted mean. For example, a fold of 3 stacks with value 2 and a new stack
    // of 1 with value 6 give 2 x 0.75 + 6 x 0.25 = 3.
    const double a = static_cast<double>(f.numStacked);
    const double c = static_cast<double>(s.numStacked);
    const double wOld = a / (a + c);
    const double wNew = c / (a + c);
    for (std::size_t i = 0; i < s.samples.size(); ++i)
        f.samples[i] = f.samples[i] * wOld + s.samples[i] * wNew;
    // Only the samples and the count change; the fold keeps its start time, rate and frequency.
    f.numStacked = f.numStacked + s.numStacked;
}

const Stack& Stacker::mergeNewStack(const Stack& stack) {
    merge(stack);
    return foldedStack;
}

const Stack& Stacker::processStack(const Stack& stack) {
    if (stack.samples.size() != stackSize)
        throw VtException("Invalid stacked data size passed to stacker", "tdlib/Stacker:87",
                          VT_INVALID_INPUT);
    if (!isEqual(static_cast<double>(stack.sampleRate), samplingRate, 0))
        throw VtException("Invalid stacked data sampling rate passed to stacker", "tdlib/Stacker:92",
                          VT_INVALID_INPUT);
    if (!isEqual(stack.frequency, stackFrequency, 0))
        std::cout << "Stacker: Warning, merging two stacks of different frequencies [" << stack.frequency
                  << "] [" << stackFrequency << "]" << std::endl;
    // A stack that holds no segments is checked but not merged, so it cannot change the fold.
    if (stack.numStacked != 0)
        merge(stack);
    return foldedStack;
}

void Stacker::reset() {
    // The phase, the stack frequency and the accumulated stacks are kept.
    foldedStack.numStacked = 0;
    foldedStack.samples.assign(stackSize, 0.0);
    pendingSamples.clear();
}

void Stacker::reset(unsigned int startTime) {
    reset();
    // Without this the fold would keep its previous start time, since reset() leaves it alone.
    foldedStack.startTime = startTime;
}

std::vector<Stack> Stacker::retrieveAccumulatedStacks() {
    std::vector<Stack> out;
    // Swapping hands over the stacks and leaves the accumulated list empty without copying them.
    out.swap(accumulatedStacks);
    return out;
}

std::vector<double> Stacker::getFoldedResult() const {
    const std::vector<double>& f = foldedStack.samples;
    // With an odd size the output has h + 1 values and the middle sample is used twice. For
    // example, size 5 gives (f0 - f2), (f1 - f3) and (f2 - f4), each halved.
    const std::size_t h = f.size() / 2;
    std::vector<double> out(f.size() - h);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = (f[i] - f[i + h]) * 0.5;
    return out;
}
