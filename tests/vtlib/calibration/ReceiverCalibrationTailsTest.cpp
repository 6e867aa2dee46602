/*
 * Tests three static helpers of ReceiverCalibrationGenerator, each fed with hand-built or
 * simulated response points. CompensateForDelay turns each point's phase by the delay at its
 * frequency. calculateEquivalentResponseParams fits an f0 and Q per response of a simulated board
 * and must leave its input untouched. appendSyntheticTails extends each fitted response down
 * toward 1e-5 Hz and warns when a response cannot be fitted. The helpers point, recordFor and
 * simulatedResponses build the point vectors, tag records and per-group response maps these calls
 * take.
 */
#include "vtlib/calibration/Cal_tableK712.h"
#include "vtlib/calibration/KBXSim_Magnetic.h"
#include "vtlib/calibration/ReceiverCalibrationGenerator.h"
#include "vtlib/dsp/FilterSallenKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>

namespace {

// The record stores float fields, so frequencies and values are rounded; the tails test relies on
// 0.1 Hz becoming a float slightly above 0.1.
CalResponseRecord_R point(double f, std::complex<double> h) {
    CalResponseRecord_R p{};
    p.freq = static_cast<float>(f);
    p.real = static_cast<float>(h.real());
    p.imag = static_cast<float>(h.imag());
    return p;
}

CalAxisOrChannel recordFor(const std::string& tag, const std::string& board) {
    CalAxisOrChannel r{};
    // Copies are cut at the field size; the record is zero-initialised first, so shorter tags and
    // board names are left NUL-padded.
    std::memcpy(r.tag, tag.data(), std::min(tag.size(), sizeof(r.tag)));
    std::memcpy(r.boardModel, board.data(), std::min(board.size(), sizeof(r.boardModel)));
    return r;
}

// A board's measured responses: its simulated stages at the internal schedule's frequencies
// of each group, sorted by descending frequency as the reader hands them over.
std::map<int, std::vector<CalResponseRecord_R>> simulatedResponses(const KBXSim& sim) {
    const Cal_tableK712 table(24000.0);
    std::map<int, std::vector<CalResponseRecord_R>> out;
    for (int g = 0; g < 4; ++g) {
        // One point per step of each of the four groups, taking the first of the simulator's stage
        // responses for that group.
        for (const CalFreqStep_S& s : table.internalCalTable[static_cast<size_t>(g)].steps)
            out[g].push_back(
                point(s.frequency, sim.getCommonPathFilterStageResponsesAtFrequency(g, s.frequency)[0]));
    }
    return out;
}

} // namespace

TEST(ReceiverCalibrationTails, CompensationTurnsThePhaseByTheDelay) {
    struct Case {
        double tau;
        std::complex<double> expected;
    };
    // At 1000 Hz, tau = 0.00025 s is a quarter turn (2*pi*1000*0.00025 = pi/2), taking 1 to j. tau
    // = 0.001 s is a full turn, and 0.000125 s is an eighth of a turn, giving sqrt(0.5)(1 + j). A
    // negative tau turns the other way.
    for (const Case& c : {Case{0.00025, {0, 1}}, Case{-0.00025, {0, -1}}, Case{0.0, {1, 0}},
                          Case{0.001, {1, 0}}, Case{0.000125, {std::sqrt(0.5), std::sqrt(0.5)}}}) {
        // Two points at the same frequency, with different starting phase and magnitude, show that
        // the turn is applied per point.
        std::vector<CalResponseRecord_R> pts{point(1000.0, {1.0, 0.0}), point(1000.0, {0.0, 2.0})};
        ReceiverCalibrationGenerator::CompensateForDelay(pts, c.tau);
        EXPECT_EQ(pts[0].freq, 1000.0f);
        EXPECT_NEAR(pts[0].real, c.expected.real(), 1e-6) << c.tau;
        EXPECT_NEAR(pts[0].imag, c.expected.imag(), 1e-6) << c.tau;
        // the same turn applies to any starting phase; the magnitude is kept
        const std::complex<double> second = std::complex<double>(0, 2) * c.expected;
        EXPECT_NEAR(pts[1].real, second.real(), 2e-6) << c.tau;
        EXPECT_NEAR(pts[1].imag, second.imag(), 2e-6) << c.tau;
    }
    std::vector<CalResponseRecord_R> none;
    // An empty vector stays empty whatever the delay.
    ReceiverCalibrationGenerator::CompensateForDelay(none, 1.0);
    EXPECT_TRUE(none.empty());
}

TEST(ReceiverCalibrationTails, EquivalentLowPassesOfASimulatedBoard) {
    const auto sim = std::make_shared<KBXSim_Magnetic>(RX_MODULE_KBX01);
    ReceiverCalibrationGenerator::Responses R;
    R["H1"] = simulatedResponses(*sim);
    // The copy allows a later check that the fit left R byte for byte as it was.
    const auto copy = R;
    const auto P = ReceiverCalibrationGenerator::calculateEquivalentResponseParams(R, {{"H1", "KBX01-G"}},
                                                                                   {{"KBX01-G", sim}});
    // response 0 stands for the common path, responses 1 to 3 for the selectable filters
    ASSERT_EQ(P.at("H1").size(), 4u);
    // Response 0 must give back the simulated common-path filter within 2% in f0 and 0.05 in Q.
    EXPECT_NEAR(P.at("H1").at(0).f0, sim->commonPathFilter->getF0(), 0.02 * sim->commonPathFilter->getF0());
    EXPECT_NEAR(P.at("H1").at(0).Q, sim->commonPathFilter->getQ(), 0.05);
    for (int i = 1; i <= 3; ++i) {
        const auto fq = sim->getSelectableFilterParamsAtResponseIdx(i);
        // The selectable filters are allowed 3% in f0, looser than the common path's 2%.
        EXPECT_NEAR(P.at("H1").at(i).f0, fq.first, 0.03 * fq.first) << i;
        EXPECT_NEAR(P.at("H1").at(i).Q, fq.second, 0.05) << i;
    }
    EXPECT_EQ(std::memcmp(&R.at("H1").at(2)[3], &copy.at("H1").at(2)[3], sizeof(CalResponseRecord_R)), 0)
        << "the fit works on its own copy";
}

// E1 and E3 each hold one point, so no fit is possible and the default low-pass is used for their
// tails. E2 shows that a response already ending at 1e-5 Hz gets nothing, and that the tails of a
// tag stop at its first unfittable response.
TEST(ReceiverCalibrationTails, TailsReachDownToTenMicrohertzSevenPointsADecade) {
    const KBXSim_Magnetic sim(RX_MODULE_KBX06_B);
    ReceiverCalibrationGenerator::Responses R;
    // E1: one measured point at 0.125 Hz (no fit possible: response 0 keeps its default)
    R["E1"][0] = {point(0.125, {1.0, 0.0})};
    // E3: 0.1 Hz as a stored float is a hair above 0.1, so its tail reaches 1.0000000149e-5 Hz
    R["E3"][0] = {point(0.1, {1.0, 0.0})};
    // E2: response 0 already ends at 1e-5 Hz; its response 1 has a single point and no fit
    R["E2"][0] = {point(1.0, {1.0, 0.0}), point(1e-5, {1.0, 0.0})};
    R["E2"][1] = {point(0.5, {1.0, 0.0})};
    R["E2"][2] = {point(0.5, {1.0, 0.0})};
    const auto measured = R;
    std::map<std::string, CalAxisOrChannel> records{{"E1", recordFor("E1", "KBX06-B")},
                                                    {"E2", recordFor("E2", "KBX06-B")},
                                                    {"E3", recordFor("E3", "KBX06-B")}};
    testing::internal::CaptureStdout();
    ReceiverCalibrationGenerator::appendSyntheticTails(R, records);
    const std::string out = testing::internal::GetCapturedStdout();

    const auto& e1 = R.at("E1").at(0);
    // 28 tail points span the four decades from 0.125 Hz down to 1.25e-5 Hz, seven per decade, all
    // kept at or above 1e-5 Hz.
    ASSERT_EQ(e1.size(), 1u + 28u);
    // The first tail point is 1/sqrt(2) of the lowest measured frequency, and the seventh is a
    // full decade below it.
    EXPECT_NEAR(e1[1].freq, 0.125 * 0.7071067811865475, 1e-8);
    EXPECT_NEAR(e1[7].freq, 0.0125, 1e-9);
    EXPECT_NEAR(e1.back().freq, 1.25e-5, 1e-12);
    const auto& e3 = R.at("E3").at(0);
    ASSERT_EQ(e3.size(), 1u + 28u);
    EXPECT_NEAR(e3[1].freq, 0.0707106781, 1e-8);
    EXPECT_NEAR(e3[7].freq, 0.01, 1e-9);
    EXPECT_GE(e3.back().freq, 1e-5f);
    // Tail frequencies must fall strictly, and each value must be the default low-pass times the
    // board's common input filter.
    for (size_t i = 1; i < e1.size(); ++i) {
        EXPECT_LT(e1[i].freq, e1[i - 1].freq);
        // default {50000 Hz, Q 1}: essentially the common input filter, that is 1 down here
        const std::complex<double> h = FilterSallenKey::getResponseAtFrequency(50000, 1, e1[i].freq) *
                                       sim.getCommonInputFilterResponseAtFrequency(e1[i].freq);
        EXPECT_NEAR(e1[i].real, h.real(), 1e-6);
        EXPECT_NEAR(e1[i].imag, h.imag(), 1e-6);
    }

    EXPECT_EQ(R.at("E2").at(0).size(), 2u) << "nothing below 1e-5 Hz";
    EXPECT_EQ(R.at("E2").at(1).size(), 1u) << "no fit, no tail";
    EXPECT_EQ(R.at("E2").at(2).size(), 1u) << "the tails of the tag stop at the first response without a fit";
    // Response 1 of E2 cannot be fitted, so a warning naming the channel and the response index is
    // printed.
    EXPECT_NE(out.find("Warning! Channel E2 might have an invalid receiver calibration curve [1]: "),
              std::string::npos)
        << out;
    // E1's response 0 has no fit either but still gets a tail and no warning, so the warning is
    // not raised for every unfittable response.
    EXPECT_EQ(out.find("Channel E1"), std::string::npos) << out;
    // The measured point at index 0 keeps its exact bytes; only points after it are added.
    EXPECT_EQ(std::memcmp(&R.at("E1").at(0)[0], &measured.at("E1").at(0)[0], sizeof(CalResponseRecord_R)), 0);
}
