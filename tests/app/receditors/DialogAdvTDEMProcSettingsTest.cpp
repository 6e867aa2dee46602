/*
 * Tests the advanced TDEM settings dialog, which edits one TDEM recording's windows-per-decade
 * value: how the stored value is shown within the spin box range, how Save writes it back, how
 * Cancel leaves it unchanged, and how the wheel filter acts on the spin box.
 */
#include "TxFixture.h"
#include "WheelEvents.h"

#include "receditors/DialogAdvTDEMProcSettings.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace RC = RecordingDataCol;

namespace {

using namespace receditorstest;

class DialogAdvTDEMProcSettingsTest : public TxFixture {
protected:
    void SetUp() override {
        TxFixture::SetUp();
        // Each test starts from a fresh TDEM recording that stores no windows-per-decade value.
        t = load(tdem("T", kStart, 600, {}, {{"current_A", 1.0}}));
    }
    QModelIndex t;
};

TEST_F(DialogAdvTDEMProcSettingsTest, ShowsTheStoredValueWithinRangeAndSaveWritesIt) {
    // The loader gives 10 when the file holds no value.
    EXPECT_EQ(value(t, RC::WindowsPerDecade).toInt(), 10);
    const struct {
        QVariant stored;
        int shown;
    } cases[] = {{QVariant(), 10}, {0, 10}, {1, 2}, {55, 40}, {12, 12}};
    for (const auto& c : cases) {
        proxy.setData(t.siblingAtColumn(RC::WindowsPerDecade), c.stored, Qt::EditRole);
        DialogAdvTDEMProcSettings d(&proxy, QPersistentModelIndex(t), nullptr);
        EXPECT_EQ(d.windowTitle(), "Advanced TDEM Settings");
        EXPECT_EQ(d.findChild<QSpinBox*>("winPerDecadeSpinbox")->value(), c.shown) << c.stored.toString().toStdString();
        d.show();
        d.findChild<QPushButton*>("saveBtn")->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(value(t, RC::WindowsPerDecade), QVariant(c.shown));
    }
}

TEST_F(DialogAdvTDEMProcSettingsTest, CancelWritesNothing) {
    proxy.setData(t.siblingAtColumn(RC::WindowsPerDecade), 55, Qt::EditRole);
    DialogAdvTDEMProcSettings d(&proxy, QPersistentModelIndex(t), nullptr);
    d.show();
    d.findChild<QSpinBox*>("winPerDecadeSpinbox")->setValue(20);
    d.findChild<QPushButton*>("cancelBtn")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(value(t, RC::WindowsPerDecade).toInt(), 55);
}

TEST_F(DialogAdvTDEMProcSettingsTest, WithTheFilterTheWheelChangesTheValueOnlyInTheFocusedBox) {
    DialogAdvTDEMProcSettings d(&proxy, QPersistentModelIndex(t), nullptr);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    VtEventFilter filter;
    d.setEventFilter(&filter);
    auto* spin = d.findChild<QSpinBox*>("winPerDecadeSpinbox");
    // While another widget has focus, the filter blocks the wheel and the value stays at 10. Once
    // the spin box has focus, one wheel turn moves it from 10 to 9.
    d.findChild<QPushButton*>("cancelBtn")->setFocus();
    turnWheelOver(spin);
    EXPECT_EQ(spin->value(), 10);
    spin->setFocus(Qt::MouseFocusReason);
    turnWheelOver(spin);
    EXPECT_EQ(spin->value(), 9);
}

} // namespace
