// Writes the starting corpus of every harness from the test fixtures' writers:
//   fuzz_make_seeds <folder>   ->  <folder>/<harness>/seed-N
// Multi-file inputs are joined with the harnesses' separator. Built with the application,
// it also writes the seeds of the application's harnesses (appSeeds).
#include "FuzzInput.h"
#include "support/SyntheticRecording.h"
#include "vtlib/calibration/CalFixtures.h"

#ifdef ORV_FUZZ_APP_SEEDS
#include "AppSeeds.h"
#endif

#include "vtlib/results/MTResultFileHandler.h"
#include "vtlib/results/PNTResultFileHandler.h"
#include "vtlib/results/StackMaskFileHandler.h"
#include "vtlib/results/StackMaskWorkbench.h"

#include <complex>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;
using orvtest::SyntheticChannel;
using orvtest::SyntheticRecording;

namespace {

// Reads at most `most` bytes; the default npos reads the whole file.
std::string bytesOf(const std::string& path, size_t most = std::string::npos) {
    return orvfuzz::readFile(path, most);
}

using orvfuzz::joined;

// Files each seed as root/<harness>/seed-N, creating the folder on first use.
struct Seeds {
    fs::path root;
    void put(const std::string& harness, const std::string& bytes) {
        const fs::path folder = root / harness;
        fs::create_directories(folder);
        size_t n = 0;
        // Takes the first N whose file does not exist, so repeated puts to one harness never
        // overwrite, and a second run into the same folder adds seeds after the existing ones.
        while (fs::exists(folder / ("seed-" + std::to_string(n))))
            ++n;
        orvfuzz::writeFile((folder / ("seed-" + std::to_string(n))).string(), bytes);
    }
};

std::string str(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted; anything else prints the usage and exits with 2.
    if (argc != 2) {
        std::cerr << "usage: fuzz_make_seeds <folder>\n";
        return 2;
    }
    Seeds seeds{argv[1]};
    orvtest::TempDir tmp("orv-seeds");

    {   // raw files: a low rate keeps them small; 1 s per file so three files follow.
        SyntheticRecording rec(tmp.file("raw"));
        rec.durationSeconds = 3;
        // 3 seconds at 1 second per file gives raw files 1 to 3, read back in that order below.
        rec.rawSecondsPerFile = 1;
        SyntheticChannel& ch = rec.addChannel(0, "E1");
        ch.sampleRate = 400;
        ch.signal = [](double t) { return 1e-3 * std::sin(t); };
        const std::string folder = rec.write();
        std::vector<std::string> files;
        for (unsigned k = 1; k <= 3; ++k)
            files.push_back(bytesOf(rec.rawFilePath(ch, k)));
        // Both raw harnesses get all three files joined and file 1 alone.
        for (const char* h : {"fuzz_raw_reader", "fuzz_raw_streamer"}) {
            seeds.put(h, joined(files));
            seeds.put(h, files[0]);
        }
        // The recording's metadata goes first, then raw file 1.
        seeds.put("fuzz_recording_metadata", joined({bytesOf(rec.recmetaPath()), files[0]}));
    }
    {   // decimated levels: 24 kHz segments cut short, 150 Hz continuous.
        SyntheticRecording rec(tmp.file("dec"));
        // 130 seconds with 60-second files spans three files per level; only files 1 and 2 of each
        // are read.
        rec.durationSeconds = 130;
        rec.decimationScheme = orvtest::makeScheme(1, 0, 1, 0, true, false);
        rec.secondsPerFileByExtension[".td_24k"] = 60;
        rec.secondsPerFileByExtension[".td_150"] = 60;
        SyntheticChannel& ch = rec.addChannel(0, "E1");
        rec.write();
        // Truncated to 2048 and 4096 bytes to keep the seeds small.
        const std::vector<std::string> files{bytesOf(rec.decimatedFilePath(ch, ".td_24k", 1), 2048),
                                             bytesOf(rec.decimatedFilePath(ch, ".td_24k", 2), 2048),
                                             bytesOf(rec.decimatedFilePath(ch, ".td_150", 1), 4096),
                                             bytesOf(rec.decimatedFilePath(ch, ".td_150", 2), 4096)};
        // The same four files under each of the three selector bytes.
        for (char which : {'\0', '\1', '\2'})
            seeds.put("fuzz_decimated_readers", std::string(1, which) + joined(files));
        seeds.put("fuzz_recording_metadata", bytesOf(rec.recmetaPath()));
    }
    {   // stacked files and the field export over them.
        SyntheticRecording rec(tmp.file("stk"));
        rec.durationSeconds = 1;
        SyntheticChannel& ch = rec.addChannel(0, "C1");
        ch.writeRaw = false;
        // The signal's frequency equals the 9.375 passed to makeStacks.
        ch.stacks = orvtest::makeStacks(3, 16, 150.f, 9.375f, 1600000000, 10,
                                        [](double t) { return std::sin(2 * 3.141592653589793 * 9.375 * t); });
        rec.write();
        const std::string stacked = bytesOf(rec.stackedFilePath(ch));
        seeds.put("fuzz_stacked_reader", stacked);
        // The field export seed is the recording's metadata followed by the stacked file.
        seeds.put("fuzz_field_export", joined({bytesOf(rec.recmetaPath()), stacked}));
    }
    {   // legacy tables.
        orvtest::SyntheticTable t;
        // Four integer entries and one real, written in both table layouts below.
        t.setInt("SNUM", 1234).setInt("LPFR", 0x41).setInt("EGNC", 2).setInt("HGNC", 0).setReal("EXLN", 100.0);
        t.writeV1(tmp.file("v1.tbl"));
        t.writeV2(tmp.file("v2.tbl"));
        seeds.put("fuzz_legacy_table", bytesOf(tmp.file("v1.tbl")));
        seeds.put("fuzz_legacy_table", bytesOf(tmp.file("v2.tbl")));
    }
    {   // calibrations: universal receiver and sensor files, and the legacy kinds.
        calfix::UniversalFile rx;
        // Two receiver tags, E1 and H1, each with four identical responses; fuzz_universal_cal
        // asks each tag for responses 0 to 3.
        for (const char* name : {"E1", "H1"}) {
            calfix::Tag tag;
            tag.tag = name;
            calfix::Response r;
            r.points = calfix::pointsOf({1.0, 10.0, 100.0, 1000.0},
                                        [](double f) { return 1.0 / std::complex<double>(1.0, f / 5000.0); });
            for (int k = 0; k < 4; ++k)
                tag.responses.push_back(r);
            rx.tags.push_back(tag);
        }
        calfix::UniversalFile coil;
        coil.fileType = 5;
        coil.sensorType = "ZKCR-20";
        calfix::Tag axis;
        axis.tag = "X";
        calfix::Response r;
        // A single axis X with response i·f / (1 + i·f); at f = 1 that is i / (1 + i) = 0.5 +
        // 0.5i.
        r.points = calfix::pointsOf({0.1, 1.0, 10.0, 100.0},
                                    [](double f) { return std::complex<double>(0.0, f) / std::complex<double>(1.0, f); });
        axis.responses.push_back(r);
        coil.tags.push_back(axis);
        const std::string rxBytes = str(calfix::universalBytes(rx)), coilBytes = str(calfix::universalBytes(coil));
        seeds.put("fuzz_universal_cal", rxBytes);
        seeds.put("fuzz_universal_cal", coilBytes);
        // Receiver file first, coil second: fuzz_system_response writes part 0 as the receiver
        // calibration and part 1 as the sensor one.
        seeds.put("fuzz_system_response", joined({rxBytes, coilBytes}));
    }
    {   // results written by the library's own writers.
        MTResultFileHandler mt;
        for (double f : {1.0, 10.0, 100.0}) {
            CrossPowerAvgOut average{};
            average.matrix.setIdentity();
            // Only element (0, 3) and its conjugate at (3, 0) depart from the identity, so the
            // matrix stays Hermitian.
            average.matrix(0, 3) = {0.5, 0.25};
            average.matrix(3, 0) = std::conj(average.matrix(0, 3));
            average.frequency = f;
            // Used, total and estimate counts are all 4.
            average.numUsed = average.numTotal = average.numEstimates = 4;
            mt.results[f] = average;
        }
        mt.save(tmp.file("site.mtres"));
        seeds.put("fuzz_mt_result", bytesOf(tmp.file("site.mtres")));
        PNTResultFileHandler pnt;
        std::map<double, PNTResultMatrix> data;
        // Default-constructed matrices at 1 and 10 Hz.
        data[1.0] = PNTResultMatrix{};
        data[10.0] = PNTResultMatrix{};
        pnt.setResultData(data);
        pnt.saveToFile(tmp.file("site.pnt"));
        seeds.put("fuzz_pnt_result", bytesOf(tmp.file("site.pnt")));

        auto root = std::make_shared<StackMaskNode>(StackMaskNode::Root);
        auto wb = std::make_shared<StackMaskWorkbench>(0, "Original", 1, "GENERIC", root);
        // Eight flags alternating 0 and 1.
        for (int k = 0; k < 8; ++k)
            wb->flags.push_back(uint8_t(k % 2));
        root->children.push_back(wb);
        StackMaskFileHandler::save(tmp.file("mask.bin"), root);
        seeds.put("fuzz_stack_mask", bytesOf(tmp.file("mask.bin")));
#ifdef ORV_FUZZ_APP_SEEDS
        // The same mask also seeds the application's harness when it is built.
        seeds.put("fuzz_app_stack_mask", bytesOf(tmp.file("mask.bin")));
#endif
    }
    {   // EDI spectra as the writer lays them out.
        std::string edi = ">HEAD\n  DATAID=\"SITE1\"\n  PROGVERS=\"v2.56.1.3\"\n  PROGNAME=\"Orvanta\"\n";
        // The 49 after "//" matches the 7 × 7 values written below.
        edi += ">SPECTRA  FREQ=10 ROTSPEC=0 AVGT=12 // 49\n";
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 7; ++col)
                edi += row == col ? "  1.00000E+00" : " -2.50000E-03";
            edi += "\n";
        }
        edi += ">END\n";
        seeds.put("fuzz_edi_spectra", edi);
    }
#ifdef ORV_FUZZ_APP_SEEDS
    // Goes through the same Seeds::put, so seed numbering continues across both writers.
    appSeeds(argc, argv, [&seeds](const std::string& harness, const std::string& bytes) { seeds.put(harness, bytes); });
#endif
    return 0;
}
