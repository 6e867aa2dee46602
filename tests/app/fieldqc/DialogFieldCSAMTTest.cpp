// The field CSAMT view: which channels are paired and plotted, the subtitle, the failure of a
// channel without one stacked file, and the physics of a half-space through the real processor.
#include "fieldqc/DialogFieldCSAMT.h"

#include "FieldQcFixture.h"
#include "app/csamt/HalfSpaceFixture.h"

#include "common/VeltropUtil.h"
#include "csamt/CSAMTProcessOutput.h"
#include "plots/VtGraph.h"
#include "plots/VtCustomDblPlot.h"
#include "procmeta/TechniqueComponents.h"
#include "setup/ProcSetupProxyModel.h"

#include "vtlib/base/VtException.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/results/VuzuriZuduvResult.h"

#include <QGuiApplication>

#include <cmath>

using namespace fieldqctest;

namespace {

constexpr float kRate = 2400.0f;
constexpr unsigned kSamples = 2400; // one second per stack

// Fixture for the CSAMT dialog tests. It builds recordings through the inherited recording(),
// load() and proxy, then reads back what the dialog drew.
class DialogFieldCSAMTTest : public RecordingFixture {
protected:
    // A CSAMT recording with the given channels (folder = position); dipoles of 100 m.
    orvtest::SyntheticRecording& make(const std::string& station, std::initializer_list<std::pair<const char*, bool>> chans) {
        orvtest::SyntheticRecording& r = recording(station, CSAMT);
        // Drops whatever channels recording() set up, so the list holds exactly the tags given, in
        // the order given.
        r.channels.clear();
        int index = 0;
        for (const auto& c : chans) {
            // index++ gives each channel its list position as its folder index, so E1 in {E1, H1}
            // lands in folder 0, which the duplicated-file test relies on.
            auto& ch = r.addChannel(index++, c.first);
            ch.on = c.second;
            ch.chansExtra["lp"] = 10000; // a filter the receiver calibration knows
            // Only tags beginning with H get a sensor type and serial. The serial uses the already
            // incremented index, so H1 passed second (position 1) gets 3002.
            if (c.first[0] == 'H') {
                ch.sensorType = 1;
                ch.sensorSerial = 3000 + index;
            }
        }
        return r;
    }

    // The channel's response as the dialog computes it (its own set-up proxy row, both channels).
    std::pair<CalibrationLUT, CalibrationLUT> responses(const QModelIndex& recording, int eRow, int hRow) {
        // The scalar CSAMT set-up proxy over the fixture's proxy is the model whose rows eRow and
        // hRow count under the recording.
        ProcSetupProxyModel setup(PROCESS_SCALAR_CSAMT);
        setup.setSourceModel(&proxy);
        const QModelIndex rec = setup.mapFromSource(recording);
        std::map<ProcessingComponents, ChanParams> channels;
        channels[CsamtE] = ProcSetupProxyModel::buildParamsFromChannel(setup.index(eRow, 0, rec), {}, {});
        channels[CsamtH] = ProcSetupProxyModel::buildParamsFromChannel(setup.index(hRow, 0, rec), {}, {});
        // One SystemResponse is built from both channel parameter sets; its first response set is
        // split back into the E and H lookup tables.
        SystemResponse response(channels, PROCESS_SCALAR_CSAMT, false);
        const auto set = response.getSystemResponses().at(0);
        return {set.at(CsamtE), set.at(CsamtH)};
    }

    // Stacks of a half-space of rho ohm-metres: E leads H by 45 degrees, |E|/|H| from rho and f.
    void writeHalfSpace(orvtest::SyntheticRecording& r, const char* eTag, const char* hTag, double rho, double dipole,
                        const std::pair<CalibrationLUT, CalibrationLUT>& luts, const std::vector<double>& freqs,
                        int stacks) {
        auto& e = r.channel(eTag);
        auto& h = r.channel(hTag);
        uint32_t t = r.start;
        for (double f : freqs) {
            // Half-space impedance magnitude. For rho = 100 and f = 8 Hz it is sqrt(5 × 100 × 8) =
            // sqrt(4000), about 63.2.
            const double z = std::sqrt(5.0 * rho * f); // mV/km per nT
            const std::complex<double> ce = csamttest::responseAt(luts.first, f);
            const std::complex<double> ch = csamttest::responseAt(luts.second, f);
            // Each amplitude is scaled by its channel's response magnitude and each phase shifted
            // by the response's argument, so the stacks carry the half-space fields as recorded
            // through that response. With a 100 m dipole at 8 Hz, E is 63.2 × 100 / 1e6, about
            // 6.32e-3, against H's 1e-3 before those factors.
            const double hAmp = 1.0 / 1000.0 * std::abs(ch);
            const double eAmp = z * dipole / 1e6 * std::abs(ce);
            // E leads H by pi/4 on top of each channel's own response phase; this is the 45
            // degrees the last test expects back.
            const double hPhase = std::arg(ch), ePhase = M_PI / 4 + std::arg(ce);
            const double w = 2 * M_PI * f;
            // t advances once per stack across all frequencies, starting at r.start, so every
            // stack has its own start second and the E and H stacks of the same step share it.
            for (int k = 0; k < stacks; ++k, ++t) {
                // makeStacks is asked for a single stack and only its first element is kept. The
                // lambda captures amplitude, phase and w by value.
                h.stacks.push_back(orvtest::makeStacks(1, kSamples, kRate, float(f), t, 1, [=](double s) {
                                       return hAmp * std::sin(w * s + hPhase);
                                   })[0]);
                e.stacks.push_back(orvtest::makeStacks(1, kSamples, kRate, float(f), t, 1, [=](double s) {
                                       return eAmp * std::sin(w * s + ePhase);
                                   })[0]);
            }
        }
    }

    // Plain stacks for channels whose values do not matter.
    static void plainStacks(orvtest::SyntheticChannel& ch, double amplitude) {
        // Two one-second stacks at 8 Hz with fixed start seconds. Only the amplitude differs
        // between calls.
        for (int k = 0; k < 2; ++k)
            ch.stacks.push_back(orvtest::makeStacks(1, kSamples, kRate, 8.0f, 1600000000u + k, 1, [=](double s) {
                                    return amplitude * std::sin(2 * M_PI * 8 * s);
                                })[0]);
    }

    // Keeps only the plot's graphs that are VtGraph; any other graph type fails the dynamic_cast
    // and is skipped.
    QList<VtGraph*> graphs(DialogFieldCSAMT& d) {
        QList<VtGraph*> out;
        for (int i = 0; i < d.plot()->plot->graphCount(); ++i)
            if (auto* g = dynamic_cast<VtGraph*>(d.plot()->plot->graph(i)))
                out << g;
        return out;
    }
};

} // namespace

TEST_F(DialogFieldCSAMTTest, PairsEveryEnabledElectricWithTheFirstMagnetic) {
    auto& r = make("pairs", {{"E1", true}, {"E2", false}, {"E3", true}, {"H1", true}, {"H2", true}});
    for (auto& ch : r.channels)
        plainStacks(ch, ch.tag[0] == 'E' ? 1e-3 : 1e-2);
    // The 7200 s duration is what the subtitle is expected to end with below.
    r.durationSeconds = 7200;
    load(r);
    DialogFieldCSAMT dialog(&proxy, QPersistentModelIndex(proxyRow("pairs")));
    EXPECT_EQ(dialog.windowTitle(), "Receiver 10128");
    EXPECT_EQ(dialog.size(), QSize(1150, 500));
    EXPECT_EQ(dialog.plot()->title->text(), "Receiver 10128 (Evaluation)");
    EXPECT_TRUE(dialog.plot()->subtitle->text().endsWith(" GPS (" + VeltropUtil::getDurationStr(7200, false) + ")"))
        << dialog.plot()->subtitle->text().toStdString();
    EXPECT_TRUE(dialog.plot()->subtitle->text().startsWith("Sep 13 ")) << dialog.plot()->subtitle->text().toStdString();
    ASSERT_EQ(dialog.results().size(), 2) << "E2 is off and takes no graph";
    QStringList names;
    QList<QColor> colours;
    // A pair may draw more than one graph, so each name is kept once, in order of first
    // appearance, together with the pen colour of that first graph.
    for (VtGraph* g : graphs(dialog)) {
        if (!names.contains(g->name())) {
            names << g->name();
            colours << g->pen().color();
        }
    }
    EXPECT_EQ(names, (QStringList{"E1 : H1", "E3 : H1"}));
    // E3, the third channel, takes the second colour, so the colour index counts pairs rather than
    // channel positions.
    EXPECT_EQ(colours, (QList<QColor>{Qt::red, Qt::blue}));
    // Any wait cursor set while building must already be restored when the constructor returns.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DialogFieldCSAMTTest, ColoursRepeatPastTheFifthChannel) {
    // Index 4 is the fifth colour; 5 and 6 wrap back to the first two, so the cycle has five
    // colours.
    EXPECT_EQ(DialogFieldCSAMT::graphColour(4), QColor(Qt::yellow));
    EXPECT_EQ(DialogFieldCSAMT::graphColour(5), QColor(Qt::red));
    EXPECT_EQ(DialogFieldCSAMT::graphColour(6), QColor(Qt::blue));
}

TEST_F(DialogFieldCSAMTTest, NoMagneticChannelGivesAnEmptyPlot) {
    // H1 is the only magnetic channel and it is off, so no E channel can be paired.
    auto& r = make("noh", {{"E1", true}, {"E2", true}, {"H1", false}});
    for (auto& ch : r.channels)
        plainStacks(ch, 1e-3);
    load(r);
    DialogFieldCSAMT dialog(&proxy, QPersistentModelIndex(proxyRow("noh")));
    EXPECT_TRUE(dialog.results().isEmpty());
    EXPECT_EQ(dialog.plot()->plot->graphCount(), 0);
}

TEST_F(DialogFieldCSAMTTest, TwoStackedFilesInAFolderFailWithoutAWaitCursorLeft) {
    auto& r = make("twice", {{"E1", true}, {"H1", true}});
    for (auto& ch : r.channels)
        plainStacks(ch, 1e-3);
    const QString folder = load(r);
    // A second .stacked file in E1's folder 0 gives that channel two candidate files.
    QFile::copy(qs(r.stackedFilePath(r.channel("E1"))), folder + "/0/copy.stacked");
    QString message;
    try {
        // Construction itself must throw VtException; reaching the next line means it did not.
        DialogFieldCSAMT dialog(&proxy, QPersistentModelIndex(proxyRow("twice")));
        ADD_FAILURE() << "the dialog was built";
    } catch (const VtException& e) {
        message = QString::fromStdString(e.message);
    }
    EXPECT_FALSE(message.isEmpty());
    // Even when construction throws, no override cursor may be left behind.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A 100 ohm-m half-space written through the channels' own responses comes back as 100 ohm-m
// and 45 degrees; a zero dipole is taken as 1 m.
TEST_F(DialogFieldCSAMTTest, HalfSpaceGivesItsResistivityAndPhase) {
    // Two frequencies, so processCSAMT must return exactly two entries.
    const std::vector<double> freqs = {8.0, 64.0};
    for (bool zeroDipole : {false, true}) {
        SCOPED_TRACE(zeroDipole ? "zero dipole" : "100 m dipole");
        const std::string name = zeroDipole ? "zero" : "full";
        auto& r = make(name, {{"E1", true}, {"H1", true}});
        // With both lengths zero the stacks are written with a 1 m dipole, and the result must
        // still be 100 ohm-m.
        if (zeroDipole)
            r.channel("E1").length1 = r.channel("E1").length2 = 0.0;
        load(r); // metadata first: the responses come from the loaded rows
        const QModelIndex row = proxyRow(qs(name));
        // Rows 0 and 1 of the set-up proxy are E1 and H1, in the order make() added them; each
        // frequency gets four stacks.
        writeHalfSpace(r, "E1", "H1", 100.0, zeroDipole ? 1.0 : 100.0, responses(row, 0, 1), freqs, 4);
        // Puts the stacks on disk before the dialog is built and reads them.
        r.write();

        DialogFieldCSAMT dialog(&proxy, QPersistentModelIndex(row));
        ASSERT_EQ(dialog.results().size(), 1);
        ProcSetupProxyModel setup(PROCESS_SCALAR_CSAMT);
        setup.setSourceModel(&proxy);
        const QModelIndex rec = setup.mapFromSource(row);
        // Runs the processing directly on the same E and H set-up rows to get estimates keyed by
        // frequency.
        const auto byFreq = dialog.processCSAMT(setup.index(0, 0, rec), setup.index(1, 0, rec));
        ASSERT_EQ(byFreq.size(), freqs.size());
        for (const auto& entry : byFreq) {
            // Each frequency's estimates become a resistivity and a phase. The phase is compared
            // as an absolute value in degrees, within 0.5.
            const VuzuriZuduvResult res = calcVuzuriZUDUVResultFromEstimates(entry.first, entry.second, ErrBarType(0));
            EXPECT_NEAR(res.rho, 100.0, 1.0) << entry.first << " Hz";
            EXPECT_NEAR(std::abs(res.phase) * 180.0 / M_PI, 45.0, 0.5) << entry.first << " Hz";
        }
        // Only the 100 m case is captured as a screenshot.
        if (!zeroDipole)
            shoot(dialog, "field_csamt");
    }
}
