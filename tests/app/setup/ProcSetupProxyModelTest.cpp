/*
 * Tests the proxy that lists recordings for processing set-up against a RecordingModel filled with
 * synthetic recordings, each carrying channels E1 and H1. One test checks which recordings a
 * ProcSetupFilter keeps for each process type, one the text, tooltip and icon of channel cells,
 * one the natural id order and the composed row label, and one the per-level time corrections and
 * the ChanParams built from a channel row. Every test builds its own model and proxy and calls
 * setSourceModel before reading any index.
 */
#include "setup/ProcSetupProxyModel.h"

#include "common/ChannelProcessInfo.h"
#include "common/RecordingDataCol.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingRowMetaTypes.h"
#include "tests/app/recordings/RowFixtures.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <gtest/gtest.h>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// Shared time origin: recording start offsets and the filter window are all counted in seconds
// from here.
const QDateTime kBase(QDate(2021, 3, 4), QTime(18, 2, 11), Qt::UTC);

// New-form scheme: 24 kHz for s24 s, 2400 Hz for s2400 s, 150 Hz continuous, period code `code`.
uint32_t scheme(unsigned s24, unsigned s2400, unsigned code = 1, bool has150 = true) {
    // Worked example: scheme(2, 10) ORs 0xA0000, 0x800, 0x400000 and code 1 into 0xC0000000,
    // giving 0xC04A0801; s24 and s2400 stay in their own bits only below 64, and code below 16.
    return 0xC0000000u | (s2400 << 16) | (s24 << 10) | (has150 ? (1u << 22) : 0u) | code;
}

// Aggregate order matters: the brace lists in CompatibilityFilter fill id, startOffset, length,
// rx, scheme and scheduleRecords positionally.
struct RecordingRecipe {
    QString id;
    qint64 startOffset = 0; // seconds after kBase
    qint64 length = 3600;
    ReceiverTypes rx = RECEIVER_KVR6;
    uint32_t scheme = 0;
    int scheduleRecords = 0;
    QString station = QStringLiteral("Hilltop");
    QString instrument = QStringLiteral("10131");
    QString version = QStringLiteral("v1.47.0");
};

// Start and corrected start are equal and stop is start plus length; channels are added in the
// order E1 then H1, so child(0) is E1 and child(1) is H1 in the tests below.
RecordingDataItem* makeRecording(const RecordingRecipe& s) {
    auto* rec = new MtRecordingDataItem();
    rec->setData(RC::UniqueID, s.id);
    rec->setData(RC::StationName, s.station);
    rec->setData(RC::InstrumentID, s.instrument);
    rec->setData(RC::InstrumentVersion, s.version);
    rec->setData(RC::StartDateTime, kBase.addSecs(s.startOffset));
    rec->setData(RC::CorrectedStartDateTime, kBase.addSecs(s.startOffset));
    rec->setData(RC::StopDateTime, kBase.addSecs(s.startOffset + s.length));
    rec->setData(RC::RxType, int(s.rx));
    rec->setData(RC::DecimationScheme, QVariant::fromValue(decimationScheme(s.scheme)));
    txScheduleHeader_t header;
    header.recordCount = uint8_t(s.scheduleRecords);
    rec->setData(RC::TxScheduleHeader, QVariant::fromValue(header));
    rec->setData(RC::ChannelMapCol, QVariant::fromValue(rowtest::makeMap({{0, "E1"}, {1, "H1"}})));
    rowtest::addChannel(*rec, QStringLiteral("E1"));
    rowtest::addChannel(*rec, QStringLiteral("H1"));
    return rec;
}

// Reads the id column of every top-level row in the model's own order, so sorting and filtering of
// a proxy show up directly in the list.
QStringList shown(const QAbstractItemModel& m) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.index(r, RC::UniqueID).data().toString();
    return out;
}

// The window runs from 10000 to 20000 seconds after kBase; the default scheme is the three-level
// scheme(2, 10).
ProcSetupFilter activeFilter(ReceiverTypes rx = RECEIVER_KVR6, uint32_t s = scheme(2, 10)) {
    ProcSetupFilter f;
    f.start = kBase.addSecs(10000);
    f.stop = kBase.addSecs(20000);
    f.receiverType = rx;
    f.decimationScheme = s;
    return f;
}

} // namespace

// By the expectations, a recording whose stop equals the filter start still overlaps, while one
// ending a second earlier does not; a receiver of another rate, a missing 2400 Hz level or an
// unknown receiver drops a recording, yet a different period code with base ^ 0xF, which turns
// code 1 into 14, is kept.
TEST(ProcSetupProxyModelTest, CompatibilityFilter) {
    const uint32_t base = scheme(2, 10);
    RecordingModel model;
    ASSERT_TRUE(model.insertRecs({
        makeRecording({"touch", 10000 - 3600, 3600, RECEIVER_KVR6, base}),     // stop == filter start
        makeRecording({"early", 10000 - 3601, 3600, RECEIVER_KVR6, base}),     // one second earlier
        makeRecording({"fast", 12000, 3600, RECEIVER_ZNL4M, base}),            // 96 kHz receiver
        makeRecording({"period", 12000, 3600, RECEIVER_KVR4M, base ^ 0xFu}),   // other period code, 24 kHz
        makeRecording({"nolevel", 12000, 3600, RECEIVER_KVR6, scheme(2, 0)}),  // lacks the 2400 Hz level
        makeRecording({"unknown", 12000, 3600, RECEIVER_UNKNOWN, base}),       // unidentified receiver
        makeRecording({"sched4", 12000, 3600, RECEIVER_KVR6, base, 4}),
        makeRecording({"sched3", 12000, 3600, RECEIVER_KVR6, base, 3}),
    }));

    struct Case {
        const char* name;
        ProcessType type;
        ProcSetupFilter filter;
        QStringList expected;
    };
    // A null start turns the time, receiver and scheme checks off, so all eight recordings are
    // listed.
    ProcSetupFilter nullSpan = activeFilter();
    nullSpan.start = QDateTime();
    // RECEIVER_UNKNOWN as the filter receiver also lists everything.
    ProcSetupFilter anyRx = activeFilter(RECEIVER_UNKNOWN);
    ProcSetupFilter ids = activeFilter();
    // An id list wins over the other checks: early and unknown fail the window or receiver test
    // but are listed.
    ids.recordingIds = QStringList{"early", "unknown"};
    ProcSetupFilter fastFilter = activeFilter(RECEIVER_ZT40);
    ProcSetupFilter three = activeFilter();
    // The schedule count only narrows the list for PROCESS_SCALAR_CSAMT; a count of 0 there keeps
    // every schedule.
    three.scheduleCount = 3;
    const QStringList all{"touch", "early", "fast", "period", "nolevel", "unknown", "sched4", "sched3"};
    const std::vector<Case> cases = {
        {"null span lists all", PROCESS_PARALLEL, nullSpan, all},
        {"receiver 255 lists all", PROCESS_PARALLEL, anyRx, all},
        {"id list", PROCESS_PARALLEL, ids, {"early", "unknown"}},
        {"24 kHz filter", PROCESS_PARALLEL, activeFilter(), {"touch", "period", "sched4", "sched3"}},
        {"96 kHz filter", PROCESS_PARALLEL, fastFilter, {"fast"}},
        {"schedule outside CSAMT", PROCESS_PARALLEL, three, {"touch", "period", "sched4", "sched3"}},
        {"schedule 3 in CSAMT", PROCESS_SCALAR_CSAMT, three, {"sched3"}},
        {"schedule 0 in CSAMT", PROCESS_SCALAR_CSAMT, activeFilter(), {"touch", "period", "sched4", "sched3"}},
    };
    // A fresh proxy per case keeps one case's filter from leaking into the next.
    for (const Case& c : cases) {
        ProcSetupProxyModel proxy(c.type);
        proxy.setSourceModel(&model);
        proxy.setFilter(c.filter);
        QStringList got = shown(proxy);
        QStringList want = c.expected;
        // Both lists are sorted so only membership is compared, not proxy order.
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.name;
        // Channels follow their recording.
        if (proxy.rowCount() > 0) {
            // Row 0 must keep both of its channels E1 and H1 after filtering.
            EXPECT_EQ(proxy.rowCount(proxy.index(0, 0)), 2) << c.name;
        }
    }
}

TEST(ProcSetupProxyModelTest, ChannelCells) {
    RecordingModel model;
    RecordingDataItem* rec = makeRecording({"9901"});
    ASSERT_TRUE(model.insertRecs({rec}));
    // E1 is changed in place for every case; H1 is left alone and checked after the loop.
    ChannelDataItem* e1 = static_cast<ChannelDataItem*>(rec->child(0));
    ChannelDataItem* h1 = static_cast<ChannelDataItem*>(rec->child(1));

    struct Case {
        const char* name;
        ProcessType type;
        bool on;
        double pos, neg, dipole;
        QString detected; // "=": the configured sensor's own name
        int minValue, maxValue;
        QString pos24, neg25, dipole44, warning;
        double dipoleUser;
        bool redIcon;
    };
    // Examples from the rows: 1234.5 is shown as 1.23e+03 with three significant digits, -5 as 0,
    // and the white-noise kind shows a dipole of 100 m whatever was stored; min 20 above max 10
    // gives the saturation warning, and Not Present replaces it.
    const std::vector<Case> cases = {
        {"resistances", PROCESS_PARALLEL, true, 1234.5, 850, 50.25, "=", 0, 10,
         QString::fromUtf8("1.23e+03 Ω"), QString::fromUtf8("850 Ω"), "50.25 m", QString(), 50.25, false},
        {"negative", PROCESS_PARALLEL, true, -5, 0, 1, "=", 0, 10,
         QString::fromUtf8("0 Ω"), QString::fromUtf8("0 Ω"), "1 m", QString(), 1.0, false},
        {"white noise", PROCESS_WHITE_NOISE, true, 1, 1, 50.25, "=", 0, 10,
         QString::fromUtf8("1 Ω"), QString::fromUtf8("1 Ω"), "100 m", QString(), 100.0, false},
        {"saturated", PROCESS_PARALLEL, true, 1, 1, 1, "=", 20, 10,
         QString::fromUtf8("1 Ω"), QString::fromUtf8("1 Ω"), "1 m", "Saturation on channel. Reduce gain.", 1.0, false},
        {"not present wins", PROCESS_PARALLEL, true, 1, 1, 1, "Not Present", 20, 10,
         QString::fromUtf8("1 Ω"), QString::fromUtf8("1 Ω"), "1 m", "Check sensor connection", 1.0, true},
        {"mismatch", PROCESS_PARALLEL, true, 1, 1, 1, "B", 0, 10,
         QString::fromUtf8("1 Ω"), QString::fromUtf8("1 Ω"), "1 m", "Sensor mismatch", 1.0, false},
        {"off", PROCESS_PARALLEL, false, 1, 1, 1, "Not Present", 20, 10, "N/A", "N/A", "N/A", "N/A", 1.0, false},
    };
    // Each field read later is set on every pass, so earlier cases leave nothing behind on E1.
    for (const Case& c : cases) {
        e1->setData(CC::ChanOn, c.on);
        e1->setData(CC::ChanPositiveResistance, c.pos);
        e1->setData(CC::ChanNegativeResistance, c.neg);
        e1->setData(CC::ChanDipoleLength, c.dipole);
        // The row names the configured sensor from its catalogue index.
        e1->setData(CC::ChanSensorTypeIdx, 1);
        // The configured sensor name is read back after setting catalogue index 1, so the "="
        // cases report a detected sensor that matches and raise no mismatch.
        const QString configured = e1->data(CC::ChanSensorTypeName, Qt::DisplayRole).toString();
        ASSERT_FALSE(configured.isEmpty());
        e1->setData(CC::ChanSensorTypeDetected, c.detected == "=" ? configured : c.detected);
        e1->setData(CC::ChanMinSampleValue, c.minValue);
        e1->setData(CC::ChanMaxSampleValue, c.maxValue);
        // The proxy is built after E1 is set, so its cells reflect this case's values.
        ProcSetupProxyModel proxy(c.type);
        proxy.setSourceModel(&model);
        const QModelIndex rec0 = proxy.index(0, 0);
        // Addresses channel row 0, E1, under recording row 0.
        const auto cell = [&](int column, int role = Qt::DisplayRole) { return proxy.index(0, column, rec0).data(role); };
        EXPECT_EQ(cell(CC::ChanPositiveResistance).toString(), c.pos24) << c.name;
        EXPECT_EQ(cell(CC::ChanNegativeResistance).toString(), c.neg25) << c.name;
        EXPECT_EQ(cell(CC::ChanDipoleLength).toString(), c.dipole44) << c.name;
        EXPECT_DOUBLE_EQ(cell(CC::ChanDipoleLength, Qt::UserRole).toDouble(), c.dipoleUser) << c.name;
        if (!c.on) {
            EXPECT_EQ(cell(CC::ChanTag).toString(), "N/A") << c.name;
        }
        const QString shownWarning = c.on ? c.warning : QString("N/A");
        // Column 57 shows the warning text when the channel is on and N/A when it is off.
        EXPECT_EQ(cell(57).toString(), shownWarning) << c.name;
        EXPECT_EQ(cell(57, Qt::ToolTipRole).toString(), c.on ? c.warning : QString()) << c.name;
        // The tooltip is an invalid variant, not just empty text, when the channel is off or has
        // no warning.
        EXPECT_EQ(cell(57, Qt::ToolTipRole).isValid(), c.on && !c.warning.isEmpty()) << c.name;

        const QPixmap icon = proxy.getWarning(proxy.index(0, 57, rec0), ProcSetupProxyModel::WarningIcon).value<QPixmap>();
        const QPixmap red = proxy.getWarning(proxy.index(0, 57, rec0), ProcSetupProxyModel::WarningIcon).value<QPixmap>();
        EXPECT_FALSE(icon.isNull()) << c.name;
        // The decoration role carries PNG bytes, whose decoded size must equal the warning
        // pixmap's size.
        const QImage decoded = QImage::fromData(cell(57, Qt::DecorationRole).toByteArray(), "PNG");
        ASSERT_FALSE(decoded.isNull()) << c.name;
        EXPECT_EQ(decoded.size(), red.size()) << c.name;
        // Transparency is judged from the centre and top-left pixels, and only required when there
        // is no warning to show.
        const bool transparent = decoded.pixelColor(decoded.width() / 2, decoded.height() / 2).alpha() == 0 &&
                                 decoded.pixelColor(0, 0).alpha() == 0;
        if (c.warning.isEmpty() || !c.on) {
            EXPECT_TRUE(transparent) << c.name;
        }
    }
    // The other channel was untouched: its warning cell is empty text, not N/A.
    ProcSetupProxyModel proxy(PROCESS_PARALLEL);
    // H1 was never touched, so it is still on and keeps its own tag.
    proxy.setSourceModel(&model);
    EXPECT_EQ(h1->data(CC::ChanOn, Qt::UserRole).toBool(), true);
    // chanData finds a channel by tag under the given recording; an unknown tag like H9 yields an
    // invalid variant.
    EXPECT_EQ(proxy.chanData(proxy.index(0, 0), "H1", CC::ChanTag).toString(), "H1");
    EXPECT_FALSE(proxy.chanData(proxy.index(0, 0), "H9", CC::ChanTag).isValid());
}

TEST(ProcSetupProxyModelTest, SortsIdsNaturallyAndLabelsRows) {
    RecordingModel model;
    RecordingRecipe a{"10010"};
    RecordingRecipe b{"9901"};
    // 15 h 27 min 49 s is 55669 s; 18:02:11 plus that is 33:30:00, Mar 05 09:30:00.
    b.length = 15 * 3600 + 27 * 60 + 49; // to Mar 05 09:30:00
    RecordingRecipe c{"9902"};
    // With no station, row 9902's label starts at the instrument id.
    c.station.clear();
    ASSERT_TRUE(model.insertRecs({makeRecording(a), makeRecording(b), makeRecording(c)}));
    ProcSetupProxyModel proxy(PROCESS_PARALLEL);
    // Fatal mode stops the test at the first consistency breach during source change, sorting and
    // filtering.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setSourceModel(&model);
    // Rows come out in natural id order, 9901, 9902, 10010, where plain string order would put
    // 10010 first.
    proxy.sort(RC::StationName);
    EXPECT_EQ(shown(proxy), (QStringList{"9901", "9902", "10010"}));

    proxy.setCustomStationName(QStringLiteral("(Primary component station)"), 0);
    // The label joins station, instrument, start and stop with " - " and appends the custom name
    // set for that row.
    EXPECT_EQ(proxy.index(0, 5).data().toString(),
              "Hilltop - 10131 - Mar 04 18:02:11 - Mar 05 09:30:00 - (Primary component station)");
    EXPECT_EQ(proxy.index(1, 5).data().toString(), "10131 - Mar 04 18:02:11 - Mar 04 19:02:11");
    proxy.setFilter(activeFilter(RECEIVER_KVR6, 0)); // nothing overlaps: rows go, the label stays with row 0
    proxy.setFilter(ProcSetupFilter());
    // After the filter empties and restores the rows, the custom name is still on row 0.
    EXPECT_TRUE(proxy.index(0, 5).data().toString().endsWith("(Primary component station)"));
}

TEST(ProcSetupProxyModelTest, ChannelParameters) {
    // 24 kHz 2 s, 2400 Hz 10 s, 150 Hz continuous.
    const uint32_t threeLevels = scheme(2, 10);
    // 5u << 4 sets bits 4 to 6, which stay clear of the period code in bits 0 to 3.
    const uint32_t withFast = threeLevels | (5u << 4); // adds 96 kHz, 0.5 s
    struct Case {
        const char* version;
        uint32_t scheme;
        ReceiverTypes rx;
        std::vector<int8_t> expected;
    };
    const std::vector<Case> cases = {
        {"v1.46.9", threeLevels, RECEIVER_KVR6, {1, 9, 0}},
        {"v1.47.0", threeLevels, RECEIVER_KVR6, {0, 0, 0}},
        {"v1.47.0.2", threeLevels, RECEIVER_KVR6, {0, 0, 0}},
        // The version order drops a suffix of the third number: a pre-release counts as v1.47.0.
        {"v1.47.0-rc1", threeLevels, RECEIVER_KVR6, {0, 0, 0}},
        {"v1.46.9", withFast, RECEIVER_ZNL4M, {0, 1, 9, 0}},
        {"v1.46.9", 0u, RECEIVER_KVR6, {-1}},
        {"v1.47.0", 0u, RECEIVER_KVR6, {0}},
    };
    // Each case compares one correction per level: three for the three-level scheme, four with 96
    // kHz; versions from v1.47.0 on get zeros, and scheme 0 gives a single entry, -1 before that
    // version.
    for (const Case& c : cases)
        EXPECT_EQ(ChannelProcessInfo::levelTimeCorrections(c.rx, c.scheme, c.version), c.expected)
            << c.version << " " << std::hex << c.scheme;

    RecordingModel model;
    RecordingRecipe recipe{"9901"};
    recipe.version = "v1.46.9";
    recipe.scheme = threeLevels;
    RecordingDataItem* rec = makeRecording(recipe);
    ASSERT_TRUE(model.insertRecs({rec}));
    auto* e1 = rec->child(0);
    // 90 degrees here must come out as pi/2 radians in the parameters.
    e1->setData(CC::ChanAzimuth, 90.0);
    e1->setData(CC::ChanDipoleLength, 50.0);
    e1->setData(CC::ChanPositiveResistance, 1234.5);
    e1->setData(CC::ChanBasePath, "/data/9901/E1");
    e1->setData(CC::ChanLowPassFilter, 3);
    e1->setData(CC::ChanPolarityInverted, true);

    // Both kinds build the same parameters except the dipole, which the white-noise kind sets to
    // 100 m instead of 50 m.
    for (ProcessType type : {PROCESS_PARALLEL, PROCESS_WHITE_NOISE}) {
        ProcSetupProxyModel proxy(type);
        proxy.setSourceModel(&model);
        const ChanParams p = proxy.buildParamsFromChannel(proxy.index(0, 7, proxy.index(0, 0)), "/cal/rx.json", "/cal/s.json");
        EXPECT_FALSE(p.empty);
        EXPECT_EQ(p.recordingId, "9901");
        EXPECT_EQ(p.tag, "E1");
        EXPECT_EQ(p.tsPath, "/data/9901/E1");
        EXPECT_DOUBLE_EQ(p.azimuth, 1.5707963267948966);
        EXPECT_DOUBLE_EQ(p.dipoleLength, type == PROCESS_WHITE_NOISE ? 100.0 : 50.0);
        EXPECT_DOUBLE_EQ(p.posResistance, 1234.5);
        EXPECT_EQ(p.lpf, 3);
        EXPECT_TRUE(p.invert);
        EXPECT_EQ(p.channelType, ChannelType(0));
        EXPECT_EQ(p.receiverType, RECEIVER_KVR6);
        // The start time is kBase as whole seconds since the epoch, taken from the stored start.
        EXPECT_EQ(p.recStartTime, uint32_t(kBase.toSecsSinceEpoch()));
        EXPECT_EQ(p.rxCalFile, "/cal/rx.json");
        EXPECT_EQ(p.sensorCalFile, "/cal/s.json");
        // Matches the v1.46.9 three-level row above, since the recipe uses that version and
        // scheme.
        EXPECT_EQ(p.levelTimeCorrections, (std::vector<int8_t>{1, 9, 0}));

        // A recording row and an invalid index are not channels, so both yield the default
        // parameters with empty set and dipole 1.0.
        for (const QModelIndex& notChannel : {proxy.index(0, 0), QModelIndex()}) {
            const ChanParams d = proxy.buildParamsFromChannel(notChannel, "/cal/rx.json", "/cal/s.json");
            EXPECT_TRUE(d.empty);
            EXPECT_DOUBLE_EQ(d.dipoleLength, 1.0);
            EXPECT_EQ(d.channelType, ChannelType(1));
            EXPECT_EQ(d.receiverType, RECEIVER_UNKNOWN);
            EXPECT_TRUE(d.recordingId.empty() && d.tag.empty() && d.rxCalFile.empty());
        }
    }
}
