// Damaged inputs a field user can meet (a corrupted card, a half-copied folder), each run
// in a child process under a 512 MB address-space limit and a 2 s time limit: every one
// must end in the library's error or its documented fallback, never in a huge buffer, a
// crash or a hang.
#include "support/SyntheticRecording.h"
#include "vtlib/calibration/CalFixtures.h"

#include "vtlib/base/VtException.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/calibration/UniversalCalReader.h"
#include "vtlib/engine/KVRZNL6Processing.h"
#include "vtlib/engine/MTK712DecimatedProcessing.h"
#include "vtlib/recording/ChannelMap.h"
#include "vtlib/recording/RDK712DecTSReadersContainer.h"
#include "vtlib/recording/RDK712DecTSSegmentedReader.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/RDK712RawTSSteamer.h"
#include "vtlib/recording/VtChannel.h"
#include "vtlib/results/CSFieldExporter.h"
#include "vtlib/results/StackMaskFileHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
// Set under clang's sanitizer feature test; runBounded then skips the address-space limit and
// allows five times the time.
#define ORV_UNDER_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// The same mark for GCC, which defines __SANITIZE_ADDRESS__ rather than __has_feature.
#define ORV_UNDER_SANITIZER 1
#endif

namespace {

using orvtest::SyntheticChannel;
using orvtest::SyntheticRecording;
using orvtest::TempDir;

// What a child reports: a VtException's type, or one of these.
constexpr int FALLBACK_TAKEN = 100;  // no exception, and the row's own check held
constexpr int FALLBACK_WRONG = 101;  // no exception, but the row's check failed
constexpr int STD_EXCEPTION = 102;   // a standard exception left the library
constexpr int OTHER_EXCEPTION = 103; // anything else

// Rows call this once their fixture is written: the time limit counts from here.
int g_readyPipe = -1;
// Writes one byte to the pipe and closes it, so later calls do nothing. In the parent, g_readyPipe
// stays -1 and this does nothing. If the write fails, the descriptor stays open and the next call
// tries again.
void ready() {
    if (g_readyPipe >= 0 && write(g_readyPipe, "r", 1) == 1) {
        close(g_readyPipe);
        g_readyPipe = -1;
    }
}

// When pipe() fails, runBounded returns this default (exited false, code -1), and the test reports
// it as a failure.
struct Bounded {
    bool exited = false;
    int code = -1;   // exit code when exited
    int signal = 0;  // terminating signal otherwise
    double seconds = 0;
    std::string describe() const {
        return exited ? "exit " + std::to_string(code) : "signal " + std::to_string(signal);
    }
};

// Runs body in a child process with at most 512 MB of address space (not under a
// sanitizer, which reserves far more up front) and kills it once it has run longer than
// the time limit after calling ready() (writing a fixture on a loaded machine is not timed).
Bounded runBounded(const std::function<int()>& body, double limitSeconds = 2.0) {
    // Flushing before fork keeps stdout's buffered text from being written twice, once by each
    // process.
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        g_readyPipe = fds[1];
        // Only stdout is silenced, so library warnings stay out of the test log; stderr still
        // reaches it.
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
#ifndef ORV_UNDER_SANITIZER
        // 512 << 20 = 536870912 bytes, as both soft and hard limit. An allocation above it fails
        // inside the child, usually as std::bad_alloc, which gives STD_EXCEPTION and not a killed
        // parent.
        const rlimit limit{512ul << 20, 512ul << 20};
        setrlimit(RLIMIT_AS, &limit);
#endif
        int code = OTHER_EXCEPTION;
        try {
            code = body();
        } catch (const VtException& e) {
            // The VtException type becomes the exit code. WEXITSTATUS passes on only its low eight
            // bits.
            code = e.type;
        } catch (const std::exception&) {
            code = STD_EXCEPTION;
        } catch (...) {
            code = OTHER_EXCEPTION;
        }
        // _exit skips destructors and atexit handlers, so the child cannot delete the TempDir that
        // the parent still checks and removes.
        _exit(code); // no destructors: the parent owns the fixtures
    }
#ifdef ORV_UNDER_SANITIZER
    // Under a sanitizer the 2 s default becomes 10 s.
    limitSeconds *= 5;
#endif
    // The parent closes its write end so the pipe ends when the child does. O_NONBLOCK lets the
    // polling loop read without waiting.
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    Bounded out;
    int status = 0;
    bool isReady = false;
    // Until ready() arrives, seconds counts from the fork; the ready byte resets started, so only
    // the read under test is timed.
    auto started = std::chrono::steady_clock::now();
    const auto forked = started;
    while (true) {
        // WNOHANG lets each pass also check the ready byte and the time limit.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        const auto now = std::chrono::steady_clock::now();
        char byte;
        if (!isReady && read(fds[0], &byte, 1) == 1) {
            isReady = true;
            started = now;
        }
        out.seconds = std::chrono::duration<double>(now - started).count();
        if (done == pid)
            break;
        // Building the fixture may take up to 120 s from the fork before the child is killed
        // anyway.
        const bool fixtureTooSlow = !isReady && std::chrono::duration<double>(now - forked).count() > 120;
        if ((isReady && out.seconds > limitSeconds) || fixtureTooSlow) {
            // After SIGKILL, the blocking waitpid reaps the child. The status then reads as signal
            // 9 and not exited, so the row fails with "signal 9".
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // Polls every 2 ms, so seconds can overshoot the true time by about that much.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(fds[0]);
    out.exited = WIFEXITED(status);
    out.code = out.exited ? WEXITSTATUS(status) : -1;
    out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return out;
}

// A raw channel whose file 1 is a bare header with the given rate.
std::string bareRawHeader(const TempDir& tmp, uint16_t mantissa, int8_t exponent) {
    // Writes one second of one channel, cuts file 1 to 128 bytes so no frames follow the header,
    // and writes three bytes at offset 59. By the row titles, these are a little-endian mantissa
    // and a power-of-ten exponent: 14300 and 2 read as 1.43 MHz, and 10000 and 3 as 10 MHz.
    // Returns the prefix that readers take.
    SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 1;
    SyntheticChannel& ch = rec.addChannel(0, "E1");
    rec.write();
    const std::string file = rec.rawFilePath(ch, 1);
    std::filesystem::resize_file(file, 128);
    orvtest::patchFileBytes(file, 59, {uint8_t(mantissa & 0xFF), uint8_t(mantissa >> 8), uint8_t(exponent)});
    return rec.filePrefix(ch);
}

// Every channel starts at 1600000000. Electric channels get a 100 m dipole and all others 1.
ChanParams rawChannel(const std::string& prefix, const std::string& tag, ChannelType type) {
    ChanParams p;
    p.empty = false;
    p.tag = tag;
    p.tsPath = prefix;
    p.recStartTime = 1600000000;
    p.channelType = type;
    p.dipoleLength = type == CHANNEL_TYPE_ELECTRIC ? 100.0 : 1.0;
    return p;
}

// Sets up a raw MT run's channel over the prefix's first file, after ready().
int setUpRawDriver(const std::string& prefix) {
    // The run gets a system response holding the channel, so setupChannel gets as far as the
    // header. setupChannel is expected to throw; reaching the return means the header was
    // accepted.
    ChanParams p = rawChannel(prefix, "E1", CHANNEL_TYPE_ELECTRIC);
    KVRZNL6Processing run(1600000000, 1600000010, MTProcessingParams(),
                          new SystemResponse({{Ex, p}}, PROCESS_WHITE_NOISE, true));
    ready();
    run.setupChannel(Ex, p);
    return FALLBACK_WRONG;
}

// Little-endian bytes of v, ready for patchFileBytes.
std::vector<uint8_t> le32(uint32_t v) {
    std::vector<uint8_t> b(4);
    orvtest::putU32(b.data(), v);
    return b;
}

// Writes the fixture's calibration bytes and returns the path that readers take.
std::string writeCal(const TempDir& tmp, const std::string& name, const calfix::UniversalFile& u) {
    const std::string file = tmp.file(name);
    orvtest::writeFileBytes(file, calfix::universalBytes(u));
    return file;
}

// Each row runs in its own child process with a fresh TempDir. A row returns FALLBACK_TAKEN or
// FALLBACK_WRONG only when nothing was thrown.
struct Row {
    const char* what;
    std::function<int(const TempDir&)> run; // builds its fixture in the folder, then reads it
    int expected;                           // a VtException type or FALLBACK_TAKEN
};

const Row ROWS[] = {
    // 1: rates the receivers never record at, in a bare header.
    {"raw stretch of 500 s from a 1.43 MHz bare header",
     [](const TempDir& t) {
         // 500 s at 1.43 MHz would be 715 million samples; the reader must return an empty vector
         // and not try to allocate them.
         const std::string prefix = bareRawHeader(t, 14300, 2);
         ready();
         return RDK712RawTSReader::readTSSamples(prefix, 0, 500, INPUT_VOLTS, false).empty() ? FALLBACK_TAKEN
                                                                                          : FALLBACK_WRONG;
     },
     FALLBACK_TAKEN},
    {"raw streamer of 10-s blocks from a 10 MHz bare header",
     [](const TempDir& t) {
         const std::string prefix = bareRawHeader(t, 10000, 3);
         ready();
         // A 10 s block at 10 MHz is 100 million samples. An empty result here gives
         // FALLBACK_TAKEN, which does not match the expected VT_INVALID_DATA.
         RDK712RawTSSteamer s(prefix, 0, 10, false, INPUT_VOLTS);
         return s.readTSSamples().empty() ? FALLBACK_TAKEN : FALLBACK_WRONG;
     },
     VT_INVALID_DATA},
    {"raw stretch of 500 s from a valid header over one second of frames",
     [](const TempDir& t) {
         SyntheticRecording rec(t.path());
         rec.durationSeconds = 1;
         SyntheticChannel& ch = rec.addChannel(0, "E1");
         rec.write();
         ready();
         // Only 24000 samples exist. A capacity of exactly 24000 shows the vector was not reserved
         // for the 500 s asked for.
         const auto got = RDK712RawTSReader::readTSSamples(rec.filePrefix(ch), 0, 500, INPUT_VOLTS, false);
         return got.size() == 24000 && got.capacity() == 24000 ? FALLBACK_TAKEN : FALLBACK_WRONG;
     },
     FALLBACK_TAKEN},
    // 2: a continuous level's header (no period) read as segments.
    {"segmented reader over a header with period code 15",
     [](const TempDir& t) {
         SyntheticRecording rec(t.path());
         rec.durationSeconds = 300;
         rec.decimationScheme = orvtest::makeScheme(1, 0, 1, 0, true, false);
         SyntheticChannel& ch = rec.addChannel(0, "E1");
         rec.write();
         const std::string file = rec.decimatedFilePath(ch, ".td_24k", 1);
         // These patches make the 24 kHz file's header look like a continuous level's, as the row
         // title says; the segmented reader must reject it and not return blocks.
         orvtest::patchFileBytes(file, 59, {150, 0, 0});
         orvtest::patchFileBytes(file, 67, {2, 0});
         orvtest::patchFileBytes(file, 119, {0x4F});
         ready();
         RDK712DecTSSegmentedReader reader(rec.filePrefix(ch), 61, false, ".td_24k");
         return reader.getNextBlockSamples().empty() ? FALLBACK_TAKEN : FALLBACK_WRONG;
     },
     VT_INVALID_DATA},
    // 3: a 150 Hz level claiming 1 MHz; a 24 kHz segment time years after the start.
    {"continuous level claiming 1 MHz, read 600 s at a time",
     [](const TempDir& t) {
         SyntheticRecording rec(t.path());
         rec.durationSeconds = 300;
         rec.decimationScheme = orvtest::makeScheme(1, 0, 1, 0, true, false);
         SyntheticChannel& ch = rec.addChannel(0, "E1");
         rec.write();
         const std::string file = rec.decimatedFilePath(ch, ".td_150", 1);
         std::filesystem::resize_file(file, 128);
         // 0x2710 = 10000, times 10^2, gives 1 MHz. A 600 s block would then be 600 million
         // samples.
         orvtest::patchFileBytes(file, 59, {0x10, 0x27, 2});
         ready();
         RDK712DecTSReadersContainer levels(rec.filePrefix(ch), 61, false, {".td_150"}, 600);
         return levels.readNextBlockOfSamples(0).empty() ? FALLBACK_TAKEN : FALLBACK_WRONG;
     },
     VT_INVALID_DATA},
    {"decimated run whose first 24 kHz segment lies ten years after the start",
     [](const TempDir& t) {
         SyntheticRecording rec(t.path());
         rec.durationSeconds = 300;
         rec.decimationScheme = orvtest::makeScheme(1, 0, 1, 0, true, false);
         const char* tags[] = {"E1", "E2", "H1", "H2"};
         for (int i = 0; i < 4; ++i)
             rec.addChannel(i, tags[i]);
         rec.write();
         // 315360000 s is 3650 days. The segment time sits at offset 128 of the first 24 kHz file.
         orvtest::patchFileBytes(rec.decimatedFilePath(rec.channels[0], ".td_24k", 1), 128,
                                 le32(rec.start + 315360000));
         std::map<ProcessingComponents, ChanParams> channels;
         for (int i = 0; i < 4; ++i)
             channels[ProcessingComponents(i)] = rawChannel(rec.filePrefix(rec.channels[i]), tags[i],
                                                            i < 2 ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC);
         MTK712DecimatedProcessing run(rec.start + 1, rec.start + 300, MTProcessingParams(),
                                       new SystemResponse(channels, PROCESS_WHITE_NOISE, true),
                                       rec.decimationScheme);
         for (auto& c : channels)
             run.setupChannel(c.first, c.second);
         // Channel setup happens before ready(), so only process() is timed.
         ready();
         run.process();
         return FALLBACK_WRONG;
     },
     VT_INVALID_DATA},
    // 4: the raw driver reads the header itself, with a system response as a run has one (so
    // the header, not a missing response, is what stops it).
    {"raw driver over a 2.1e62 Hz header",
     [](const TempDir& t) { return setUpRawDriver(bareRawHeader(t, 21000, 58)); },
     VT_INVALID_DATA},
    {"raw driver over a 10 MHz header",
     [](const TempDir& t) { return setUpRawDriver(bareRawHeader(t, 10000, 3)); },
     VT_INVALID_DATA},
    // 5: calibration files without the axis or channel asked for fall back to the generic tables.
    {"sensor calibration without any axis",
     [](const TempDir& t) {
         // A sensor file with no axis for the coil. All three source flags must be exactly 1 + 2 +
         // 4 for the row to pass.
         calfix::UniversalFile coil;
         coil.fileType = 5;
         coil.sensorType = "ZKCR-20";
         ChanParams p = rawChannel("", "H1", CHANNEL_TYPE_MAGNETIC);
         p.rxChanModuleType = RX_MODULE_KBX01;
         p.lpf = 1000;
         p.sensorType = SENSOR_ZKCR20;
         p.sensorCalFile = writeCal(t, "coil.scal", coil);
         ready();
         SystemResponse r({{Hx, p}}, PROCESS_ORTHOGONAL, false);
         const int flags = r.getSystemResponses()[0].at(Hx).sourceFlags;
         return flags == 1 + 2 + 4 ? FALLBACK_TAKEN : FALLBACK_WRONG; // the generic sensor table
     },
     FALLBACK_TAKEN},
    {"receiver calibration of another receiver's channels",
     [](const TempDir& t) {
         // The file holds responses only for tag E4 while the channel is H1. The row passes only
         // if records are still filled from a fallback.
         calfix::UniversalFile rx;
         calfix::Tag tag;
         tag.tag = "E4";
         calfix::Response resp;
         resp.points = calfix::pointsOf({1.0, 10.0, 100.0}, [](double) { return std::complex<double>(1, 0); });
         for (int k = 0; k < 4; ++k)
             tag.responses.push_back(resp);
         rx.tags.push_back(tag);
         ChanParams p = rawChannel("", "H1", CHANNEL_TYPE_MAGNETIC);
         p.rxChanModuleType = RX_MODULE_KBX01;
         p.lpf = 1000;
         p.receiverType = RECEIVER_KVR4M;
         p.rxCalFile = writeCal(t, "rx.rxcal", rx);
         ready();
         SystemResponse r({{Hx, p}}, PROCESS_ORTHOGONAL, false);
         return r.getSystemResponses()[0].at(Hx).records.empty() ? FALLBACK_WRONG : FALLBACK_TAKEN;
     },
     FALLBACK_TAKEN},
    // 6: an empty legacy table.
    {"legacy receiver calibration with an empty table",
     [](const TempDir& t) {
         calfix::UniversalFile u;
         u.receiverType = 0;
         const std::string clb = writeCal(t, "rx.clb", u);
         const std::string tbl = t.file("site.tbl");
         orvtest::SyntheticTable().writeV1(tbl);
         std::map<ProcessingComponents, ChanParams> channels{{Ex, rawChannel("", "E1", CHANNEL_TYPE_ELECTRIC)}};
         channels[Ex].receiverType = RECEIVER_KVR4E;
         channels[Ex].rxChanModuleType = RX_MODULE_LEGACY;
         SystemResponse r(channels, PROCESS_ORTHOGONAL, true);
         // Only setKVR4EReceiverCalibration is timed. It must throw VT_INVALID_DATA on the table
         // written from u, whose receiverType is 0.
         ready();
         r.setKVR4EReceiverCalibration(tbl, clb);
         return FALLBACK_WRONG;
     },
     VT_INVALID_DATA},
    // 7: numbers beyond the double range and the int range in the metadata.
    {"field export over metadata with 1e660 and an index of 1e300",
     [](const TempDir& t) {
         // ready() comes before the loop, so writing both metadata files is timed as well. 1e660
         // lies beyond a double's range and 1e300 beyond an int's. Building the exporter over
         // either must not throw.
         const std::string folder = t.file("rec");
         std::filesystem::create_directory(folder);
         ready();
         for (const char* text : {R"({"channel_map": {"mapping": [{"idx": 1e660, "tag": "E1"}]}})",
                                  R"({"channel_map": {"mapping": [{"idx": 1e300, "tag": "E1"}]}})"}) {
             const std::string json = text;
             orvtest::writeFileBytes(folder + "/recmeta.json", std::vector<uint8_t>(json.begin(), json.end()));
             CSFieldExporter exporter(folder, t.file("out.csv"));
         }
         return FALLBACK_TAKEN;
     },
     FALLBACK_TAKEN},
    // 8: a receiver calibration whose lowest frequency is +inf.
    {"receiver calibration with an infinite frequency",
     [](const TempDir& t) {
         calfix::UniversalFile rx;
         calfix::Tag tag;
         tag.tag = "H1";
         calfix::Response resp;
         resp.points = calfix::pointsOf({1.0, 10.0, 100.0}, [](double) { return std::complex<double>(1, 0); });
         // Only the last of the three points is made infinite; reading the file must throw
         // VT_INVALID_DATA.
         resp.points.back().f = std::numeric_limits<float>::infinity();
         tag.responses.push_back(resp);
         rx.tags.push_back(tag);
         const std::string file = writeCal(t, "rx.rxcal", rx);
         ready();
         UniversalCalReader reader(file);
         return FALLBACK_WRONG;
     },
     VT_INVALID_DATA},
    // 9: thousands of mapping entries.
    {"metadata with 3000 channel-map entries",
     [](const TempDir& t) {
         // Adds 3000 mapping entries with distinct tags, all switched on. prepare() must throw
         // VT_INVALID_RECMETA within the limit.
         SyntheticRecording rec(t.path());
         rec.durationSeconds = 1;
         rec.addChannel(0, "E1");
         rec.editRecmeta = [](nlohmann::json& j) {
             for (int i = 0; i < 3000; ++i) {
                 j["channel_map"]["mapping"].push_back({{"idx", i}, {"tag", "E" + std::to_string(i)}});
                 j["chconfig"]["chans"].push_back({{"tag", "E" + std::to_string(i)}, {"on", 1}});
             }
         };
         VtChannel channel(rec.write() + "/0", INPUT_VOLTS);
         ready();
         channel.prepare();
         return FALLBACK_WRONG;
     },
     VT_INVALID_RECMETA},
    {"channel map of nine entries, one more than any receiver has",
     [](const TempDir&) {
         // i from 0 to 7 gives E1 to E4 and H1 to H4. i = 8 gives "H" + (8 % 4 + 1) = "H1" again,
         // so the ninth entry repeats H1.
         nlohmann::json recording;
         for (int i = 0; i < 9; ++i) {
             const std::string tag = (i < 4 ? "E" : "H") + std::to_string(i % 4 + 1);
             recording["channel_map"]["mapping"].push_back({{"idx", i}, {"tag", tag}});
             recording["chconfig"]["chans"].push_back({{"tag", tag}, {"on", 1}});
         }
         ready();
         ChannelMap map;
         map.loadFromJson(recording);
         return FALLBACK_WRONG;
     },
     VT_INVALID_RECMETA},
    // 10: a mask file far larger than any recording's stacks.
    {"stack mask of 16 MiB",
     [](const TempDir& t) {
         // The count written at offset 263 is 16 << 20 = 16777216. The appended 16 MiB of ones
         // makes the file as long as the count says, so the reader must refuse on size and not on
         // a short file.
         std::vector<uint8_t> bytes(6 + 287, 0);
         bytes[0] = StackMaskFileHandler::FILE_TYPE;
         bytes[1] = StackMaskFileHandler::FILE_VERSION;
         bytes[2] = 1;
         orvtest::putU32(bytes.data() + 6 + 257, 16u << 20);
         bytes.resize(bytes.size() + (16u << 20), 1);
         const std::string file = t.file("mask.bin");
         orvtest::writeFileBytes(file, bytes);
         ready();
         StackMaskFileHandler::read(file);
         return FALLBACK_WRONG;
     },
     VT_INVALID_DATA_FILE},
};

// TempDir lives in the parent and outlasts each child. got.exited false means the child was killed
// or crashed; the code then differs from every expected value.
TEST(HostileInputs, EveryDamagedInputEndsInTheLibrarysErrorOrItsFallbackWithinBounds) {
    for (const Row& row : ROWS) {
        SCOPED_TRACE(row.what);
        TempDir tmp;
        const Bounded got = runBounded([&] { return row.run(tmp); });
        EXPECT_TRUE(got.exited) << got.describe() << " after " << got.seconds << " s";
        EXPECT_EQ(got.code, row.expected) << got.describe();
    }
}

// 3000 entries over idx 0 to 7, all tagged E1. prepare() must throw, and is timed in this process
// from just before stdout capture until the throw, under 50 ms (250 ms under a sanitizer).
TEST(HostileInputs, ThreeThousandMappingEntriesPrepareQuickly) {
    TempDir tmp;
    SyntheticRecording rec(tmp.path());
    rec.durationSeconds = 1;
    rec.addChannel(0, "E1");
    rec.editRecmeta = [](nlohmann::json& j) {
        for (int i = 0; i < 3000; ++i)
            j["channel_map"]["mapping"].push_back({{"idx", i % 8}, {"tag", "E1"}});
    };
    VtChannel channel(rec.write() + "/0", INPUT_VOLTS);
    const auto started = std::chrono::steady_clock::now();
    testing::internal::CaptureStdout();
    EXPECT_THROW(channel.prepare(), VtException);
    // The captured warnings are thrown away; capturing only keeps them out of the test log.
    testing::internal::GetCapturedStdout();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
#ifdef ORV_UNDER_SANITIZER
    EXPECT_LT(ms, 250.0);
#else
    EXPECT_LT(ms, 50.0);
#endif
}

} // namespace
