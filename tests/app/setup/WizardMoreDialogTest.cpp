// The set-up wizard's details pop-up and the delegate that fills its labels.
#include "setup/LabelDelegate.h"
#include "setup/WizardMoreDialog.h"

#include "common/ChannelDataCols.h"
#include "setup/ProcSetupProxyModel.h"

#include <QBuffer>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

// With no rows, OK sits at row 0, column 2. After four rows it sits at row 4, column 1 and row 0's
// column 2 is empty, so each row pushes OK below the rows. "tick" and "cross" become two different
// pictures with empty text, while "Tick" stays as plain text.
TEST(WizardMoreDialogTest, RowsKeepOkBelowAndShowPictures) {
    WizardMoreDialog d("Magnetic Components Details");
    EXPECT_EQ(d.grid()->itemAtPosition(0, 2)->widget(), d.okButton()); // no row yet
    d.addRow("Hx calibration file found:", "tick");
    d.addRow("Hy calibration file found:", "cross");
    d.addRow("Hz calibration file found:", "Tick");
    QPixmap icon(8, 8);
    icon.fill(Qt::red);
    d.addWarningRow("a warning", icon);
    EXPECT_EQ(d.rowCount(), 4);
    EXPECT_EQ(d.grid()->itemAtPosition(4, 1)->widget(), d.okButton());
    EXPECT_EQ(d.grid()->itemAtPosition(0, 2), nullptr);
    const auto value = [&d](int r) { return qobject_cast<QLabel*>(d.grid()->itemAtPosition(r, 1)->widget()); };
    EXPECT_TRUE(value(0)->text().isEmpty());
    EXPECT_FALSE(value(0)->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(value(1)->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_NE(value(0)->pixmap(Qt::ReturnByValue).toImage(), value(1)->pixmap(Qt::ReturnByValue).toImage());
    EXPECT_EQ(value(2)->text(), "Tick");
    // The warning spans both columns.
    QLayoutItem* warning = d.grid()->itemAtPosition(3, 0);
    // The warning row is one layout item that the grid returns for both columns of row 3, so it
    // spans them.
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning, d.grid()->itemAtPosition(3, 1));

    d.show();
    // minimumWidthFor gives more than the title's text width plus 50 pixels, and the shown dialog
    // is at least that wide.
    EXPECT_GE(d.minimumWidth(), WizardMoreDialog::minimumWidthFor(d.windowTitle()));
    EXPECT_GT(WizardMoreDialog::minimumWidthFor(d.windowTitle()),
              QFontMetrics(d.font()).horizontalAdvance(d.windowTitle()) + 50);
    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// One recording row with two channel rows beneath it; the 60 columns leave room for every column
// constant used. The sensor-type cell carries display text and a tooltip, ChanOn in UserRole
// decides whether the label is enabled, and the warning cell's DecorationRole holds PNG bytes.
TEST(LabelDelegateTest, TextEnabledByTheChannelPictureAndTooltip) {
    namespace CC = ChannelDataCols;
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), "recording");
    const QModelIndex rec = model.index(0, 0);
    model.insertRows(0, 2, rec);
    model.insertColumns(0, 60, rec);
    const auto set = [&model, rec](int row, int column, const QVariant& v, int role) {
        model.setData(model.index(row, column, rec), v, role);
    };
    set(0, CC::ChanSensorTypeName, "ZKCR-20", Qt::DisplayRole);
    set(0, CC::ChanSensorTypeName, "sensor tip", Qt::ToolTipRole);
    set(0, CC::ChanOn, true, Qt::UserRole);
    set(1, CC::ChanSensorTypeName, "KCR-40H", Qt::DisplayRole);
    set(1, CC::ChanOn, false, Qt::UserRole);
    // A 6×6 red picture encoded as PNG bytes, the form the warning column's decoration takes.
    QPixmap red(6, 6);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    set(0, ProcSetupProxyModel::WARNING_COLUMN, png, Qt::DecorationRole);
    set(0, ProcSetupProxyModel::WARNING_COLUMN, "Check sensor connection", Qt::ToolTipRole);
    set(1, ProcSetupProxyModel::WARNING_COLUMN, QByteArray("not a picture"), Qt::DecorationRole);
    set(1, ProcSetupProxyModel::WARNING_COLUMN, "none", Qt::ToolTipRole);

    LabelDelegate delegate;
    QLabel label;
    delegate.setEditorData(&label, model.index(0, CC::ChanSensorTypeName, rec));
    EXPECT_EQ(label.text(), "ZKCR-20");
    EXPECT_TRUE(label.isEnabled());
    EXPECT_EQ(label.toolTip(), "sensor tip");
    delegate.setEditorData(&label, model.index(1, CC::ChanSensorTypeName, rec));
    EXPECT_EQ(label.text(), "KCR-40H");
    EXPECT_FALSE(label.isEnabled()); // a channel switched off
    QLabel station;
    // The recording row has no ChanOn value, and the label stays enabled.
    delegate.setEditorData(&station, rec); // a recording row has no "on" flag: stays enabled
    EXPECT_EQ(station.text(), "recording");
    EXPECT_TRUE(station.isEnabled());

    QLabel icon;
    delegate.setEditorData(&icon, model.index(0, ProcSetupProxyModel::WARNING_COLUMN, rec));
    EXPECT_EQ(icon.pixmap(Qt::ReturnByValue).size(), QSize(6, 6));
    EXPECT_EQ(icon.toolTip(), "Check sensor connection");
    // Bytes that don't decode to a picture leave the previous 6×6 pixmap on the label, while the
    // tooltip is still replaced.
    delegate.setEditorData(&icon, model.index(1, ProcSetupProxyModel::WARNING_COLUMN, rec));
    EXPECT_EQ(icon.pixmap(Qt::ReturnByValue).size(), QSize(6, 6)); // kept
    EXPECT_EQ(icon.toolTip(), "none");
}
