/*
 * Tests the TDEM station edit form against a one-row standard item model. The form is built on a
 * persistent index to that row and shows the row's station name, sensor distance and azimuth. Save
 * writes the shown values back to the row, and Cancel leaves the row as it was. A zero-delay timer
 * clicks the named button once exec() is running its modal loop.
 */
#include "fieldqc/TdemEditStationWidget.h"

#include "common/ChannelDataCols.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

namespace CC = ChannelDataCols;

namespace {
// One channel row with the columns the form reads and writes.
struct ChannelRow {
    // The row has every channel column, so any column the form reads or writes exists.
    QStandardItemModel model{1, CC::Count};
    ChannelRow(const QString& tag, const QString& station, double distance, double azimuth) {
        model.setData(model.index(0, CC::ChanTag), tag);
        model.setData(model.index(0, CC::ChanStationName), station);
        model.setData(model.index(0, CC::ChanSensorDistance), distance);
        model.setData(model.index(0, CC::ChanSensorAzimuth), azimuth);
    }
    QVariant at(int column) const { return model.index(0, column).data(); }
    QPersistentModelIndex index() const { return QPersistentModelIndex(model.index(0, 0)); }
};

int run(TdemEditStationWidget& form, const char* button) {
    QTimer::singleShot(0, [&] { form.findChild<QPushButton*>(button)->click(); });
    return form.exec();
}
} // namespace

TEST(TdemEditStationWidget, ShowsTheRowClampedAndWritesItBackOnSave) {
    const struct {
        double distance, azimuth;
        double shownDistance, shownAzimuth;
    } rows[] = {{25.5, -30.0, 25.5, -30.0}, {150.0, 400.0, 100.0, 360.0}, {-5.0, -720.0, 0.0, -360.0}};
    for (const auto& row : rows) {
        ChannelRow channel("H2", "", row.distance, row.azimuth);
        TdemEditStationWidget form(channel.index());
        EXPECT_EQ(form.windowTitle(), "Edit Station");
        auto* name = form.findChild<QLineEdit*>("stationName");
        // An empty station name stays empty in the field, with the channel tag only as placeholder
        // text.
        EXPECT_TRUE(name->text().isEmpty());
        EXPECT_EQ(name->placeholderText(), "H2");
        EXPECT_DOUBLE_EQ(form.findChild<QDoubleSpinBox*>("distanceSpinbox")->value(), row.shownDistance);
        EXPECT_DOUBLE_EQ(form.findChild<QDoubleSpinBox*>("azimuthSpinbox")->value(), row.shownAzimuth);
        EXPECT_EQ(run(form, "saveBtn"), QDialog::Accepted);
        // Saving keeps the name empty rather than writing the placeholder tag into the row.
        EXPECT_EQ(channel.at(CC::ChanStationName).toString(), "");
        EXPECT_DOUBLE_EQ(channel.at(CC::ChanSensorDistance).toDouble(), row.shownDistance);
        EXPECT_DOUBLE_EQ(channel.at(CC::ChanSensorAzimuth).toDouble(), row.shownAzimuth);
    }
}

TEST(TdemEditStationWidget, CancelWritesNothing) {
    ChannelRow channel("H1", "ST7", 150.0, 12.0);
    TdemEditStationWidget form(channel.index());
    // Both edits are made before Cancel, so any write-through on edit would show up in the row.
    form.findChild<QLineEdit*>("stationName")->setText("ST8");
    form.findChild<QDoubleSpinBox*>("azimuthSpinbox")->setValue(45.0);
    EXPECT_EQ(run(form, "cancelBtn"), QDialog::Rejected);
    EXPECT_EQ(channel.at(CC::ChanStationName).toString(), "ST7");
    EXPECT_DOUBLE_EQ(channel.at(CC::ChanSensorDistance).toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(channel.at(CC::ChanSensorAzimuth).toDouble(), 12.0);
}
