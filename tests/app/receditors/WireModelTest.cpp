/*
 * Tests WireModel both as a two-column list of wire size names and radii and as the calculator of
 * a KX4 ramp time from a recording row. LoopRow supplies that row from a one-row
 * QStandardItemModel holding the loop sides, current and wire size. expectedRampTime restates the
 * formula so that each result can be checked independently.
 */
#include "common/RecordingDataCol.h"
#include "receditors/WireModel.h"

#include <QAbstractItemModelTester>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <cmath>

namespace RC = RecordingDataCol;

namespace {

// One recording row holding a loop, a current and a wire size.
struct LoopRow {
    // Only the four transmitter columns are set; the others stay empty.
    LoopRow(double width, double length, double current, const QString& wire) : model(1, RC::Count) {
        model.setData(model.index(0, RC::TxLoopWidth), width);
        model.setData(model.index(0, RC::TxLoopLength), length);
        model.setData(model.index(0, RC::TxCurrent), current);
        model.setData(model.index(0, RC::TxWireSize), wire);
    }
    QModelIndex row() const { return model.index(0, 0); }
    QStandardItemModel model;
};

// Self-inductance of a square loop of side s and wire radius r, times I / 1000 V, in µs.
double expectedRampTime(double side, double radius, double current) {
    const double mu0 = 4 * M_PI * 1e-7;
    // Worked example: a 100 m side, a 0.001628 m radius and 10 A give ln(61425) − 0.524 ≈ 10.5016.
    // Multiplied by 2µ0·100/π = 8e-5 H, that is about 8.4013e-4 H, which becomes 8.4013 µs after
    // applying the current and the 1e6 factor.
    const double inductance = (2 * mu0 * side / M_PI) * (std::log(side / radius) - 0.524);
    return inductance * current / 1000.0 * 1e6;
}

TEST(WireModelTest, ListsTheSizesWithTheirRadii) {
    WireModel wires;
    // The tester aborts the test on any breach of the item model contract.
    QAbstractItemModelTester tester(&wires, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString sq = QString(QChar(0x00B2));
    const QList<QPair<QString, double>> expected = {
        {"8 AWG", 0.001628},         {"10 AWG", 0.001293},        {"12 AWG", 0.001026},        {"14 AWG", 0.000815},
        {"16 AWG", 0.000645},        {"18 AWG", 0.000511},        {"0.5 mm" + sq, 0.000399},   {"0.75 mm" + sq, 0.000489},
        {"1.0 mm" + sq, 0.000564},   {"1.5 mm" + sq, 0.000691},   {"2.5 mm" + sq, 0.000892},   {"4.0 mm" + sq, 0.001128},
        {"6.0 mm" + sq, 0.001382},   {"10.0 mm" + sq, 0.001784},  {"16.0 mm" + sq, 0.002257},  {"25.0 mm" + sq, 0.002821},
        {"35.0 mm" + sq, 0.003338},  {"50.0 mm" + sq, 0.003989},  {"70.0 mm" + sq, 0.00472},   {"95.0 mm" + sq, 0.0055}};
    ASSERT_EQ(wires.rowCount(), expected.size());
    EXPECT_EQ(wires.columnCount(), 2);
    for (int r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(wires.index(r, 0).data().toString(), expected[r].first) << r;
        // Radii are compared exactly, so the table values must match to the last digit.
        EXPECT_EQ(wires.index(r, 1).data().toDouble(), expected[r].second) << r;
        EXPECT_EQ(wires.getWireRadius(expected[r].first), expected[r].second) << r;
    }
    // The radius column has no EditRole data.
    EXPECT_FALSE(wires.index(3, 1).data(Qt::EditRole).isValid());
    EXPECT_FALSE(wires.index(20, 0).isValid());
}

// Lookup is exact, so a change of case, extra spacing or a missing unit each give radius 0.
TEST(WireModelTest, LooksNamesUpExactly) {
    WireModel wires;
    const struct {
        const char* name;
        double radius;
    } cases[] = {{"12 AWG", 0.001026}, {"12 awg", 0.0}, {"", 0.0}, {"0.5 mm", 0.0}, {"12 AWG ", 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(wires.getWireRadius(QString::fromUtf8(c.name)), c.radius) << c.name;
}

TEST(WireModelTest, RampTimeIsTheLoopInductanceTimesTheCurrent) {
    WireModel wires;
    LoopRow loop(100, 100, 10, "14 AWG");
    // The name passed in wins over the row's 14 AWG.
    const double t = wires.calculateKX4RampTime(loop.row(), "8 AWG");
    EXPECT_NEAR(t, 8.4013, 0.0005);
    EXPECT_NEAR(t, expectedRampTime(100, 0.001628, 10), 1e-9);
    // Without a name the recording's own wire size counts.
    EXPECT_NEAR(wires.calculateKX4RampTime(loop.row(), QString()), expectedRampTime(100, 0.000815, 10), 1e-9);
    // A 50 m by 150 m loop counts as its mean side.
    LoopRow rect(50, 150, 5, "8 AWG");
    // A 50 by 150 m loop counts as a 100 m side: (50 + 150) / 2.
    EXPECT_NEAR(wires.calculateKX4RampTime(rect.row(), QString()), expectedRampTime(100, 0.001628, 5), 1e-9);
}

TEST(WireModelTest, UnusableInputsGiveNoFiniteTime) {
    WireModel wires;
    LoopRow unknownWire(100, 100, 10, "thick");
    // An unknown wire has radius 0, so ln(side / 0) is infinite.
    EXPECT_TRUE(std::isinf(wires.calculateKX4RampTime(unknownWire.row(), QString())));
    LoopRow emptyLoop(0, 0, 10, "8 AWG");
    // A zero side makes ln(0) = −∞, multiplied by a zero factor, which is NaN.
    EXPECT_TRUE(std::isnan(wires.calculateKX4RampTime(emptyLoop.row(), QString())));
    LoopRow noCurrent(100, 100, 0, "8 AWG");
    // Zero current gives zero time.
    EXPECT_EQ(wires.calculateKX4RampTime(noCurrent.row(), QString()), 0.0);
}

} // namespace
