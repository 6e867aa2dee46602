/*
 * Measures a receiver's responses from a calibration recording and writes them as one binary
 * calibration file. setup opens each channel, builds the frequency schedule from its sample rate
 * and stores the raw time-series prefix that processFreq reads. process fills the header and
 * per-channel records, runs processFreq for every step of every group, then serialises the points,
 * headers and records through an AtomicFileWriter. running is polled between units of work, and
 * some exits remove outputPath through cleanup. appendSyntheticTails fits one second-order stage
 * per response and extends its points below the last measured frequency.
 */
#include "vtlib/calibration/ReceiverCalibrationGenerator.h"

#include "vtlib/base/AtomicFileWriter.h"
#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/calibration/CalHeaderTag_S.h"
#include "vtlib/calibration/Cal_tableK712.h"
#include "vtlib/calibration/UniversalCalReader.h"
#include "vtlib/dsp/DecimationTreeNode.h"
#include "vtlib/dsp/EstimationMath.h"
#include "vtlib/dsp/FilterSallenKey.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/VtChannelFingerPrint.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

namespace {
constexpr double kPi = 3.141592653589793;
// Lowest frequency a synthetic tail point may have; the tail loop stops as soon as the next step
// would fall below it.
constexpr double kTailFloorHz = 1e-5;

// Copies the raw bytes of value to the tag's offset in host byte order, so T must have the width
// of that header field.
template <typename T> void putValue(uint8_t* header, const char* tag, T value) {
    const CalHeaderTag_S* t = findCalHeaderTag(tag);
    std::memcpy(header + t->offset, &value, sizeof(T));
}
} // namespace

ReceiverCalibrationGenerator::ReceiverCalibrationGenerator(const std::map<std::string, std::string>& list)
    : CalibrationGenerator(list) {}

// outputPath is set only when a run reaches naming its file, and it keeps the latest run's path;
// before that, nothing is removed.
void ReceiverCalibrationGenerator::cleanup() {
    if (!outputPath.empty())
        std::remove(outputPath.c_str());
}

void ReceiverCalibrationGenerator::setup(bool is96k) {
    if (channelList.empty())
        throw VtException("No channels given for the receiver calibration",
                          VT_LOCATION("calibration/ReceiverCalibrationGenerator"), VT_INVALID_ARGUMENT);
    for (const auto& entry : channelList) {
        if (!running) {
            cleanup();
            return;
        }
        const std::string& tag = entry.first;
        std::string folder = entry.second;
        fixPathBasedOnOS(folder);
        channels[tag] = std::make_unique<VtChannel>(folder, ADC_VOLTS);
        VtChannel& ch = *channels[tag];
        // prepare is called before any query below, since sample rate, type, path and start time
        // are read right after it.
        ch.prepare();

        estimates[tag] = std::make_unique<EstimateMap>();

        Cal_tableK712 table(static_cast<double>(ch.getSampleRate()));
        if (is96k)
            table.addFreqsFor96K();
        schedule = table.internalCalTable;

        // Gain from the first group's electric fingerprint; process computes it again for each
        // channel's own type before measuring.
        totalGains[tag] =
            VtChannelFingerPrint(schedule[0].electricFingerprint, ch.metadata.boardHardware.c_str())
                .getTotalGain();

        if (ch.getChannelType() != CHANNEL_TYPE_ELECTRIC && ch.getChannelType() != CHANNEL_TYPE_MAGNETIC)
            throw VtException("Unknown channel type", "calibration/ReceiverCalibrationGenerator:80",
                              VT_INVALID_INPUT);

        // Prefix of this channel's raw time-series files; processFreq passes it with each step's
        // start and duration to read samples.
        rawPrefixes[tag] =
            RDK712RawTSReader::getTSFullPath(ch.getPath(), ch.getInstrumentID(),
                                             static_cast<unsigned>(ch.getChannelNumber()), ch.getStartTime());
    }

    // The first channel in tag order fixes the recording span; a span of 1 or less throws, since
    // there is nothing to analyse.
    const VtChannel& first = *channels.at(channelList.begin()->first);
    firstStart = first.getStartTime();
    firstStop = first.getStopTime();
    if (firstStop - firstStart <= 1)
        throw VtException("Recording is too short to be processed",
                          "calibration/ReceiverCalibrationGenerator:93", VT_INVALID_DATA);
}

// group and step index schedule through at(), which throws std::out_of_range for an index past the
// end.
void ReceiverCalibrationGenerator::processFreq(const unsigned int& group, const unsigned int& step) {
    if (!running) {
        cleanup();
        return;
    }
    const CalFreqStep_S& s = schedule.at(group).steps.at(step);
    if (s.duration == 0) {
        std::cout << "Skipping frequency with invalid length\n" << std::endl;
        return;
    }
    // Samples in the step: a step of duration 4 at 1000 samples per second gives n = 4000.
    const unsigned int n = static_cast<unsigned int>(static_cast<double>(s.duration) * s.sampleRate);
    const unsigned int v = static_cast<unsigned int>(std::round(s.numCycles));

    std::vector<unsigned int> cycles{v};
    // The harmonic list ends at its first zero or after 16 entries; with v = 10 and harmonics {3,
    // 5, 0}, cycles becomes {10, 30, 50}.
    for (int k = 0; k < 16 && s.harmonics[k] != 0; ++k)
        cycles.push_back(v * static_cast<unsigned int>(s.harmonics[k]));

    // One pass-through root per channel kind; the estimator measures the fundamental and the
    // requested harmonics over the step's whole number of cycles.
    const CalibrationLUT noCalibration;
    // Built again for each step, because the sample rate, length and cycle list change from step
    // to step.
    std::map<char, std::unique_ptr<DecimationTreeNode>> nodes;
    for (char kind : {'E', 'H'}) {
        nodes[kind] = std::make_unique<DecimationTreeNode>(nullptr, 0, s.sampleRate, 1, 1, n, false,
                                                           Estimator::PeakAmplitude, "AC coupling");
        nodes[kind]->add_estimator(static_cast<unsigned int>(s.numSamples), 1.0, kind, noCalibration, cycles,
                                   0.0);
    }

    for (auto& entry : channels) {
        if (!running) {
            cleanup();
            return;
        }
        const std::string& tag = entry.first;
        EstimateMap& est = *estimates.at(tag);
        // Cleared so that the map holds only this step's estimates when they are scaled below.
        est.clear();
        const std::vector<double> samples =
            RDK712RawTSReader::readTSSamples(rawPrefixes.at(tag), static_cast<unsigned>(s.start),
                                             static_cast<unsigned>(s.duration), ADC_VOLTS, false, 0, nullptr);
        // The kind follows the channel itself rather than its tag text, so a tag that does not
        // begin with its channel letter is still analysed.
        DecimationTreeNode& node =
            *nodes[entry.second->getChannelType() == CHANNEL_TYPE_ELECTRIC ? 'E' : 'H'];
        // Reset before each channel so that filter state from the previous channel's buffer does
        // not carry into this one.
        node.reset();
        node.process_buffer(samples, est);
        // Progress adds the step's duration once per channel, so two channels advance it by twice
        // the duration.
        progress += static_cast<uint32_t>(s.duration);
    }

    for (const auto& entry : channelList) {
        if (!running) {
            cleanup();
            return;
        }
        const std::string& tag = entry.first;
        // With signalFactor 0.6366 and a gain of 1, k ≈ 3.183 and u ≈ 0.3142; the i-th map entry
        // is scaled with harmonics[i − 1], so entries must come in the same order as cycles.
        const double k = signalFactor * 5.0 * totalGains.at(tag);
        const double u = 1.0 / k;
        int i = 0;
        for (const auto& freqEstimates : *estimates.at(tag)) {
            // The fundamental arrives with amplitude k, the harmonic of order h with k / h.
            const double scale = i == 0 ? u : s.harmonics[i - 1] * u;
            for (const std::complex<double>& e : freqEstimates.second) {
                // Multiplying by −j turns the phase back by 90 degrees, e.g. (0, 1) becomes (1,
                // 0); magnitude and angle are then rebuilt, so the point equals z times scale.
                const std::complex<double> z = e * std::complex<double>(0.0, -1.0);
                const double m = std::abs(z);
                const double phi = std::arg(z);
                CalResponseRecord_R p{};
                p.freq = static_cast<float>(freqEstimates.first);
                p.real = static_cast<float>(m * scale * std::cos(phi));
                p.imag = static_cast<float>(m * scale * std::sin(phi));
                // Each estimate appends one point to this group's list, so the group's response
                // holds the fundamental and harmonics of every step.
                responses[tag][static_cast<int>(group)].push_back(p);
            }
            ++i;
        }
    }
}

// Every tag starts at 0 responses, so an early return reports 0 for tags it never reached;
// channels is empty until setup has run.
std::map<std::string, unsigned int> ReceiverCalibrationGenerator::process(std::string folder, bool force) {
    std::map<std::string, unsigned int> result;
    for (const auto& entry : channelList)
        result[entry.first] = 0;
    if (!running) {
        cleanup();
        return result;
    }
    if (channelList.empty() || channels.empty())
        throw VtException("No channels given for the receiver calibration",
                          VT_LOCATION("calibration/ReceiverCalibrationGenerator"), VT_INVALID_ARGUMENT);
    fixPathBasedOnOS(folder);
    // A second run on the same object measures everything again; it must not append to
    // the points of the first.
    responses.clear();

    const VtChannel& first = *channels.at(channelList.begin()->first);
    const ChannelJsonMetaData& meta = first.metadata;
    uint8_t header[CAL_HEADER_SIZE] = {};
    putValue<uint8_t>(header, "FileType", 6);
    putValue<uint8_t>(header, "FileVersion", 7);
    putValue<uint16_t>(header, "HeaderLength", 256);
    putValue<uint32_t>(header, "Timestamp(UTC)", first.getStartTime());
    setCalHeaderText(header, "InstSerial", first.getInstrumentID());
    // Only the low byte of receiverType fits the one-byte field; higher bits are dropped.
    putValue<uint8_t>(header, "ReceiverType", static_cast<uint8_t>(meta.receiverType & 0xFF));
    setCalHeaderText(header, "TimingSerial", meta.timingSerial);
    setCalHeaderText(header, "TimingHardwareVer", meta.timingHwVersion);
    setCalHeaderText(header, "TimingPLDwareVer", meta.timingCpldVersion);
    setCalHeaderText(header, "TimingMicrowareVer", meta.timingFwVersion);
    putValue<uint8_t>(header, "CalibrationType", 2);
    putValue<uint8_t>(header, "UserRating", 0);
    putValue<float>(header, "Latitude", static_cast<float>(first.getLatitude()));
    putValue<float>(header, "Longitude", static_cast<float>(first.getLongtitude()));
    putValue<float>(header, "Altitude", static_cast<float>(first.getAltitude()));
    putValue<uint8_t>(header, "CalStatus", 0);
    setCalHeaderText(header, "ReceiverModel", meta.receiverModel);

    // Rebuilt on every run; index keeps the low byte of the channel number, and numResponses is
    // filled in as groups complete.
    channelRecords.clear();
    for (const auto& entry : channelList) {
        if (!running)
            return result;
        const VtChannel& ch = *channels.at(entry.first);
        CalAxisOrChannel rec{};
        setFixedFieldText(rec.text0, sizeof(rec.text0), ch.metadata.boardSerial);
        setFixedFieldText(rec.boardModel, sizeof(rec.boardModel), ch.metadata.boardHardware);
        setFixedFieldText(rec.tag, sizeof(rec.tag), entry.first);
        rec.index = static_cast<uint8_t>(ch.getChannelNumber() & 0xFF);
        channelRecords[entry.first] = rec;
    }

    for (const CalStepGroup_S& g : schedule) {
        for (const auto& entry : channelList) {
            const VtChannel& ch = *channels.at(entry.first);
            const std::string& text =
                ch.getChannelType() == CHANNEL_TYPE_MAGNETIC ? g.magneticFingerprint : g.electricFingerprint;
            totalGains[entry.first] =
                VtChannelFingerPrint(text, channelRecords.at(entry.first).getBoardModel().c_str())
                    .getTotalGain();
        }
    }

    responseHeaders.clear();
    // Each completed group adds one response and one header per tag; numResponses mirrors the
    // count as uint8_t, so it wraps past 255.
    for (unsigned int g = 0; g < schedule.size(); ++g) {
        if (!running)
            return result;
        for (unsigned int s = 0; s < schedule[g].steps.size(); ++s) {
            processFreq(g, s);
            if (!running)
                return result;
        }
        for (const auto& entry : channelList) {
            CalResponseHeader_R h{};
            h.index = static_cast<uint8_t>(g);
            // The label is copied only up to its size; a shorter fingerprint leaves the zeroed
            // rest of h.label as terminator, and a longer one is cut off.
            std::memcpy(h.label, schedule[g].magneticFingerprint.data(),
                        std::min(schedule[g].magneticFingerprint.size(), sizeof(h.label)));
            responseHeaders[entry.first][static_cast<int>(g)] = h;
            result[entry.first] += 1;
            channelRecords.at(entry.first).numResponses = static_cast<uint8_t>(result[entry.first]);
        }
    }

    // Without force, any tag with zero responses stops before writing; every group adds to all
    // tags alike, so this happens only with an empty schedule.
    if (!force)
        for (const auto& r : result)
            if (r.second == 0)
                return result;

    std::ostringstream name;
    // Instrument ID, "_", then the start time in uppercase hexadecimal: ID "ABC" and start time
    // 3054 give "ABC_BEE.rxcal".
    name << first.getInstrumentID() << "_" << std::uppercase << std::hex << first.getStartTime() << ".rxcal";
    // folder is joined without a separator, so it must already end with one.
    outputPath = folder + name.str();
    // Set only now, so the stored channel count matches the records that are serialised.
    putValue<uint16_t>(header, "NumberOfConfigChannelsOrAxes", static_cast<uint16_t>(channelRecords.size()));

    const std::string data =
        UniversalCalReader::serialise(header, channelRecords, responseHeaders, responses);
    if (!running)
        return result;

    // Written whole or not at all: a failed write leaves any earlier file of that name as it was.
    std::unique_ptr<AtomicFileWriter> out;
    // Creating and writing are wrapped separately so that the thrown message tells which of the
    // two failed.
    try {
        out = std::make_unique<AtomicFileWriter>("receiver calibration", outputPath);
    } catch (const VtException&) {
        throw VtException("Cannot create the receiver calibration file " + outputPath,
                          VT_LOCATION("calibration/ReceiverCalibrationGenerator"), VT_WRITING_FAILED);
    }
    try {
        out->write(data.data(), data.size());
        out->commit();
    } catch (const VtException&) {
        throw VtException("Cannot write the receiver calibration file " + outputPath,
                          VT_LOCATION("calibration/ReceiverCalibrationGenerator"), VT_WRITING_FAILED);
    }
    return result;
}

// Adds 2π times the fractional part of f·delay to each phase; whole turns are dropped since they
// leave the phase unchanged. For f = 100 and delay = 0.0125, x = 1.25 and the phase gains π/2;
// magnitudes are kept.
void ReceiverCalibrationGenerator::CompensateForDelay(std::vector<CalResponseRecord_R>& points,
                                                      double delay) {
    for (CalResponseRecord_R& p : points) {
        const double f = p.freq;
        const double re = p.real;
        const double im = p.imag;
        const double x = f * delay;
        const double phi = std::atan2(im, re) + 2.0 * kPi * (x - std::floor(x));
        const double m = std::hypot(re, im);
        p.real = static_cast<float>(m * std::cos(phi));
        p.imag = static_cast<float>(m * std::sin(phi));
    }
}

// Works on a copy of the measurements. Response 0 starts at f0 = 50 kHz, Q = 1 and keeps that
// unless a crossing is found. A later response gets an entry only when its scan finds a crossing,
// so callers must expect missing indices.
std::map<std::string, std::map<int, EquivalentFilterParams_S>>
ReceiverCalibrationGenerator::calculateEquivalentResponseParams(
    const Responses& measured, const std::map<std::string, std::string>& boards,
    const std::map<std::string, std::shared_ptr<KBXSim_Magnetic>>& simulations) {
    std::map<std::string, std::map<int, EquivalentFilterParams_S>> params;
    Responses work = measured;
    for (auto& tagEntry : work) {
        const std::string& tag = tagEntry.first;
        const KBXSim_Magnetic& sim = *simulations.at(boards.at(tag));
        params[tag][0] = EquivalentFilterParams_S{50000.0, 1.0};

        for (int i = 0; i < static_cast<int>(tagEntry.second.size()); ++i) {
            std::vector<CalResponseRecord_R>& points = tagEntry.second.at(i);
            // Take out what is known: the common input filter and, above response 0, the
            // common path as fitted on response 0; what is left is one second-order stage.
            for (CalResponseRecord_R& p : points) {
                std::complex<double> h(p.real, p.imag);
                h /= sim.getCommonInputFilterResponseAtFrequency(p.freq);
                if (i > 0)
                    h /= FilterSallenKey::getResponseAtFrequency(params[tag][0].f0, params[tag][0].Q, p.freq);
                p.real = static_cast<float>(h.real());
                p.imag = static_cast<float>(h.imag());
            }

            // Phase the stage should show at its nominal f0: the selectable stage at its own f0
            // for i > 0, the common path at its f0 for response 0.
            double target = 0.0;
            if (i > 0) {
                const double fs = sim.getSelectableFilterParamsAtResponseIdx(i).first;
                if (fs > 0)
                    target = std::arg(sim.getCommonPathFilterStageResponsesAtFrequency(i, fs)[2]);
            } else {
                const double fc = sim.commonPathFilter->getF0();
                if (fc > 0)
                    target = std::arg(sim.getCommonPathFilterStageResponsesAtFrequency(0, fc)[3]);
            }

            // The stored floats are widened before any arithmetic: the fit runs in double.
            auto phaseOf = [](const CalResponseRecord_R& r) {
                return EstimationMath::angleUnwarp_rad(
                    std::atan2(static_cast<double>(r.imag), static_cast<double>(r.real)), -kPi);
            };
            auto logFreq = [](const CalResponseRecord_R& r) {
                return std::log10(static_cast<double>(r.freq));
            };
            // The first adjacent pair whose phases bracket target and differ by less than 5.5 rad
            // sets f0 and Q; a larger jump is taken as a wrap and skipped.
            for (size_t j = 1; j < points.size(); ++j) {
                double pp = phaseOf(points[j - 1]);
                double pc = phaseOf(points[j]);
                // The highest points may have turned past -pi and reappear as positive phases.
                if (j < 5) {
                    if (pp > 0)
                        pp -= kPi;
                    if (pc > 0)
                        pc -= kPi;
                }
                const bool brackets = pc == target || pp == target || (pp < target && target < pc);
                if (!brackets || !(std::fabs(pc - pp) < 5.5))
                    continue;
                // interpol places target between pp and pc on the log10 frequency scale, and the
                // result is raised back to hertz.
                const double fx = std::pow(10.0, EstimationMath::interpol(pp, pc, logFreq(points[j - 1]),
                                                                          logFreq(points[j]), target));
                const bool previousFarther = std::fabs(target - pc) < std::fabs(target - pp);
                // Q is solved at whichever of the two points lies farther in phase from target.
                const double fq = previousFarther ? points[j - 1].freq : points[j].freq;
                const double phq = previousFarther ? pp : pc;
                params[tag][i].f0 = fx;
                params[tag][i].Q = FilterSallenKey::findQ(3.0, 0.1, fq, phq, fx);
                break;
            }
        }
    }
    return params;
}

// Builds one board simulation per board model, shared by all tags on that board, fits every
// response, then extends each response's point list downward from its last frequency with the
// fitted stage times the common input filter.
void ReceiverCalibrationGenerator::appendSyntheticTails(
    Responses& measured, const std::map<std::string, CalAxisOrChannel>& tagRecords) {
    std::map<std::string, std::string> boards;
    std::map<std::string, std::shared_ptr<KBXSim_Magnetic>> simulations;
    for (const auto& tagEntry : measured) {
        const std::string board = tagRecords.at(tagEntry.first).getBoardModel();
        boards[tagEntry.first] = board;
        if (simulations.find(board) == simulations.end())
            simulations[board] = std::make_shared<KBXSim_Magnetic>(getChanModule(board));
    }

    const auto params = calculateEquivalentResponseParams(measured, boards, simulations);

    for (auto& tagEntry : measured) {
        const std::string& tag = tagEntry.first;
        const KBXSim_Magnetic& sim = *simulations.at(boards.at(tag));
        for (int i = 0; i < static_cast<int>(tagEntry.second.size()); ++i) {
            std::vector<CalResponseRecord_R>& points = tagEntry.second[i];
            // An empty response list has no last frequency to start a tail from, so it is skipped.
            if (points.empty())
                continue; // nothing measured, nothing to extend
            double f = points.back().freq;

            EquivalentFilterParams_S p;
            try {
                // A response without a fitted entry throws std::out_of_range here; the break then
                // also skips every later response of that tag.
                p = params.at(tag).at(i);
            } catch (const std::out_of_range& e) {
                std::cout << "Warning! Channel " << tag
                          << " might have an invalid receiver calibration curve [" << i << "]: " << e.what()
                          << std::endl;
                break;
            }

            auto append = [&](double freq) {
                const std::complex<double> h = FilterSallenKey::getResponseAtFrequency(p.f0, p.Q, freq) *
                                               sim.getCommonInputFilterResponseAtFrequency(freq);
                CalResponseRecord_R r{};
                r.freq = static_cast<float>(freq);
                r.real = static_cast<float>(h.real());
                r.imag = static_cast<float>(h.imag());
                points.push_back(r);
            };

            // Six steps of 1/sqrt(2) and one of 1/1.25 make a decade.
            // Bounded as well: from the highest float down to the floor takes under 700 steps.
            if (f > kTailFloorHz && std::isfinite(f)) {
                // From 100 Hz one cycle gives 70.7, 50, 35.4, 25, 17.7, 12.5 and then 10 Hz, since
                // (1/√2)^6 = 1/8 and 1/8 divided by 1.25 is 1/10.
                for (int k = 0, steps = 0; steps < 2000; k = (k + 1) % 7, ++steps) {
                    f = k < 6 ? f * 0.7071067811865475 : f / 1.25;
                    if (f < kTailFloorHz)
                        break;
                    append(f);
                }
            }
        }
    }
}
