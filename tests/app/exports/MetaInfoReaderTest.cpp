// The compact information block of EDI and PLT exports.
#include "exports/MetaInfoReader.h"

#include "ExportFixtures.h"
#include "sites/CPProxyModel.h"
#include "sites/MaskItemRole.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// A fixed site id, so the UNIQUE ID line can be compared with its exact text.
const QString uuid = "{aa000000-0000-4000-8000-000000000001}";

// Splitting on '\n' keeps empty entries. A text ending in "\n\n" therefore gives two empty strings
// at the end, and counts below use newline counts rather than list sizes.
QStringList linesOf(const QString& text) {
    return text.split('\n');
}

// The line that starts, after its indentation, with label.
QString lineWith(const QString& text, const QString& label) {
    // Indentation differs from line to line (4, 6, 7 or 11 spaces), so the label is matched after
    // trimming. The first match wins.
    for (const QString& line : linesOf(text))
        if (line.trimmed().startsWith(label))
            return line;
    // An empty result means no line carries the label. Tests rely on this to prove a line is left
    // out, as with CAL NAME.
    return QString();
}

// Each test gets a fresh project holding one half-space site. meta() returns the site's processing
// metadata by reference, so a test can change it before the reader formats it.
struct InfoSite {
    exporttest::Project project;
    // Members initialise in declaration order, so project exists before site() is called on it.
    // Swapping the two fields would use an unconstructed project.
    QSharedPointer<MTProcessSite> site = project.site(uuid, "North 1", exporttest::halfSpace({1.0, 4.0}, 6));
    ProcmetaData& meta() { return site->procmetaHandler().getData(); }
};
} // namespace

TEST(MetaInfoReaderTest, WholeBlockCountsItsLinesAndReportsTheWorkbench) {
    InfoSite s;
    s.meta().robustEnabled = true;
    s.meta().robustTypeId = 1;
    s.meta().robustMaxRejectionRatio = 0.1f;
    s.meta().robustThreshold = 0.85f;
    s.meta().combFilterText = "None";
    s.meta().location = QGeoCoordinate(-27.4675556, 153.0279);
    // 90 of 100 estimates kept over all frequencies.
    auto& averages = s.site->getOutputByID(0).resultHandler.results;
    // Two frequency entries of 45 kept out of 50 give 90 of 100 in all. That is a rejected
    // fraction of 10 / 100 = 0.1.
    ASSERT_EQ(averages.size(), 2u);
    for (auto& e : averages) {
        e.second.numUsed = 45;
        e.second.numTotal = 50;
    }
    // The helper returns a fraction. The block prints the same value as 10.0000%.
    EXPECT_DOUBLE_EQ(MetaInfoReader::getTotalRejectedCpPercentage(averages), 0.1);

    MetaInfoReader reader(s.site);
    const QString text = reader.getHumanReadableInfo(s.site, 0);
    const QStringList lines = linesOf(text);
    // ">INFO MAXINFO=" is 14 characters, so mid(14) is the number. It equals newlines minus one:
    // every line including the >INFO line, but not the trailing blank line.
    ASSERT_TRUE(lines[0].startsWith(">INFO MAXINFO="));
    EXPECT_EQ(lines[0].mid(14).toInt(), text.count('\n') - 1);
    EXPECT_TRUE(text.endsWith("\n\n"));
    EXPECT_EQ(lines[1], "    SITE: " + s.meta().processedSiteName);
    EXPECT_EQ(lines[2], "    PROJECT NAME: Survey");
    EXPECT_EQ(lineWith(text, "UNIQUE ID:"), "    UNIQUE ID: " + uuid);
    // The trailing space after "60m" is part of the expected text.
    EXPECT_EQ(lineWith(text, "DURATION:"), "    DURATION: 60m ");
    EXPECT_EQ(lineWith(text, "COMB FILTER:"), "    COMB FILTER: NONE");
    EXPECT_EQ(lineWith(text, "FINE ROBUST:"), "    FINE ROBUST: ENABLED");
    // For workbench 0 the line prints the algorithm named by robustTypeId 1, then the ratio as a
    // fraction, then the threshold as ATTACK.
    EXPECT_EQ(lineWith(text, "ROBUST ALGORITHM:"),
              "      ROBUST ALGORITHM: Resistivity Variance, RATIO: 0.1, ATTACK: 0.85");
    // The 0.1 fraction from above, shown as a percentage with four decimals.
    EXPECT_EQ(lineWith(text, "TOTAL REJECTED CROSSPOWERS:"), "       TOTAL REJECTED CROSSPOWERS: 10.0000%");
    EXPECT_EQ(lineWith(text, "COORDINATES:"),
              "    COORDINATES: " + QGeoCoordinate(-27.4675556, 153.0279).toString(QGeoCoordinate::DegreesMinutesSeconds));
    EXPECT_EQ(lineWith(text, "GPS (MIN - MAX):"), "    GPS (MIN - MAX): N/A");
    // Workbench 0 has no mask robust line.
    EXPECT_EQ(text.count("ROBUST ALGORITHM:"), 1);
    // Station lines: unidentified receiver, E1 azimuth for every group.
    EXPECT_EQ(text.count("         INSTRUMENT TYPE: Unknown\n"), 3);
    // The receiver type and the azimuth appear once per station group, three times in this site.
    EXPECT_EQ(text.count("         AZIMUTH: 12.5\n"), 3);

    // An electric channel without calibration file has no CAL NAME line: one line fewer. (With an
    // electric reference RX shows Ex's channel too, so the magnetic pair is the reference here.)
    s.meta().referenceType = REFERENCE_MAGNETIC;
    // A baseline taken with a magnetic reference before any calibration file is set. The only
    // difference in the next text is then Ex's CAL NAME line.
    const QString magnetic = reader.getHumanReadableInfo(s.site, 0);
    s.meta().channels[Ex].sensorCalFile = "ex.cal";
    const QString more = reader.getHumanReadableInfo(s.site, 0);
    EXPECT_EQ(more.count('\n'), magnetic.count('\n') + 1);
    // MAXINFO grows by the same one line, so the header count keeps matching the body.
    EXPECT_EQ(linesOf(more)[0].mid(14).toInt(), linesOf(magnetic)[0].mid(14).toInt() + 1);
}

TEST(MetaInfoReaderTest, CountsBecomeVoltsAtTheReceiversScale) {
    InfoSite s;
    MetaInfoReader reader(s.site);
    const QString e = reader.getEData(Ex);
    // 10 V over 2^23 counts per volt of range.
    EXPECT_EQ(lineWith(e, "AC:"), "           AC: 0.00238419 [V]");
    // MIN and MAX are minus and plus half the AC value: 2 × 0.00119209 rounds to 0.00238419.
    EXPECT_EQ(lineWith(e, "MIN VALUE:"), "           MIN VALUE: -0.00119209 [V]");
    EXPECT_EQ(lineWith(e, "MAX VALUE:"), "           MAX VALUE: 0.00119209 [V]");
    EXPECT_EQ(lineWith(e, "LENGTH:"), "           LENGTH: 100 [m]");
    EXPECT_EQ(lineWith(e, "NEGATIVE RES:"), QString::fromUtf8("           NEGATIVE RES: 0 [\u2126]"));
    // This Ex channel has no calibration file, so its CAL NAME line is absent rather than blank.
    EXPECT_TRUE(lineWith(e, "CAL NAME:").isEmpty());
    const QString h = reader.getHData(Hx, QString());
    // The expected value repeats the float product before widening to double. Its
    // six-significant-digit text then matches the reader's own rounding.
    const double volt = double(float(2000.0f) * float(5.0 * std::ldexp(1.0, -31)));
    EXPECT_EQ(lineWith(h, "AC:"), "           AC: " + QString::number(volt, 'g', 6) + " [V]");
    // The magnetic channel keeps a CAL NAME line without a file; it reads "--- " with a trailing
    // space.
    EXPECT_EQ(lineWith(h, "CAL NAME:"), "           CAL NAME: --- ");
    // H and E channels space the saturation percent differently, and both forms are checked
    // exactly.
    EXPECT_TRUE(h.contains("SATURATION: 0 %\n"));
    EXPECT_TRUE(e.contains("SATURATION: 0%\n"));
}

TEST(MetaInfoReaderTest, MaskRobustLineGivesAttackFirstAndTheRatioInPercent) {
    InfoSite s;
    CPProxyModel* view = s.site->getWorkbenchView();
    // The tester checks the proxy model's consistency while rows are added. Problems are reported
    // as warnings rather than test failures.
    QAbstractItemModelTester tester(view, QAbstractItemModelTester::FailureReportingMode::Warning);
    QMap<int, QVariant> robust{{RobustIdRole, 4}, {RobustAlgorithmRole, 2}, {RobustAttackRole, 0.9},
                               {RobustRejectRole, 0.25}};
    // Adds a named row, which becomes the selected index, and sets every given role on it. It
    // returns the row's workbench id, which later selects the workbench to describe.
    const auto addRow = [view](const QString& name, const QMap<int, QVariant>& roles) {
        EXPECT_TRUE(view->addRow(name, {}));
        const QModelIndex row = view->getSelectedIndex();
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            view->setData(row, it.value(), it.key());
        return row.data(WorkbenchIdRole).toUInt();
    };
    const unsigned robustId = addRow("Robust", robust);
    // This row has a robust id and a zero attack but no algorithm role. It is expected to give the
    // not-available line.
    const unsigned plainId = addRow("Plain", {{RobustIdRole, 5}, {RobustAttackRole, 0.0}});
    // Confirms the role set through the proxy can be read back by workbench id.
    ASSERT_EQ(view->indexByID(robustId).data(RobustIdRole).toUInt(), 4u);

    MetaInfoReader reader(s.site);
    // Mask lines put ATTACK before RATIO and print 0.25 as "25% ". The workbench-0 line instead
    // prints the ratio as a fraction before the attack.
    EXPECT_EQ(lineWith(reader.getHumanReadableInfo(s.site, int(robustId)), "ROBUST ALGORITHM:"),
              "       ROBUST ALGORITHM: Partial Coherence, ATTACK: 0.9, RATIO: 25% ");
    EXPECT_EQ(lineWith(reader.getHumanReadableInfo(s.site, int(plainId)), "ROBUST METADATA"),
              "       ROBUST METADATA NOT AVAILABLE ON THIS MASK");
}

TEST(MetaInfoReaderTest, ReferenceChannelsFollowTheReferenceKind) {
    InfoSite s;
    MetaInfoReader reader(s.site);
    // Everything from the REFERENCE heading to the end, so only the reference channels are
    // counted.
    const auto referencePart = [&] {
        const QString text = reader.getHumanReadableInfo(s.site, 0);
        return text.mid(text.indexOf("    REFERENCE\n"));
    };
    s.meta().referenceType = REFERENCE_ELECTRIC;
    const QString electric = referencePart();
    // An electric reference lists two electric channels, each with LENGTH and NEGATIVE RES and no
    // sensor type.
    EXPECT_EQ(electric.count("LENGTH:"), 2);
    EXPECT_EQ(electric.count("NEGATIVE RES:"), 2);
    EXPECT_EQ(electric.count("SENSOR TYPE:"), 0);
    // The equivalent of an electric reference is the local pair.
    EXPECT_TRUE(electric.contains("TAG: E1\n"));
    s.meta().referenceType = REFERENCE_MAGNETIC;
    const QString magnetic = referencePart();
    EXPECT_EQ(magnetic.count("LENGTH:"), 0);
    // A magnetic reference instead lists two sensors and no dipole lengths.
    EXPECT_EQ(magnetic.count("DETECTED SENSOR TYPE:"), 2);
    EXPECT_TRUE(magnetic.contains("TAG: H1\n"));
}

TEST(MetaInfoReaderTest, MissingRecordingsAndLocationsGiveEmptyTexts) {
    InfoSite s;
    // qDeleteAll deletes the items the map points to, and clear() then empties the map so no freed
    // pointer stays in it.
    qDeleteAll(s.meta().recordingItems);
    s.meta().recordingItems.clear();
    // A default QGeoCoordinate is invalid, so COORDINATES is expected to be empty.
    s.meta().location = QGeoCoordinate();
    MetaInfoReader reader(s.site);
    const QString text = reader.getHumanReadableInfo(s.site, 0);
    // Each field taken from a recording keeps its line with an empty value, so the block keeps the
    // same shape.
    EXPECT_TRUE(text.contains("\n    COORDINATES: \n"));
    EXPECT_TRUE(text.contains("\n         RECORDING ID: \n"));
    EXPECT_TRUE(text.contains("\n         INSTRUMENT TYPE: \n"));
    EXPECT_TRUE(text.contains("\n         AZIMUTH: \n"));
    EXPECT_TRUE(text.contains("\n    GPS (MIN - MAX): N/A\n"));
    // A receiver id inside the table gives its commercial name.
    exporttest::Project other;
    auto site = other.site(uuid, "S", exporttest::halfSpace({1.0}, 4));
    // A fresh project's recording R1 gets an explicit receiver type. The check only requires that
    // the instrument line is neither blank nor Unknown.
    site->procmetaHandler().getData().recordingItems.value("R1")->setData(RecordingDataCol::RxType, 0);
    const QString named = MetaInfoReader(site).getHumanReadableInfo(site, 0);
    EXPECT_FALSE(lineWith(named, "INSTRUMENT TYPE:").trimmed() == "INSTRUMENT TYPE:");
    EXPECT_FALSE(named.contains("INSTRUMENT TYPE: Unknown"));
}
