/*
 * Tests the delegate of the multi-recording editor table. It checks which editor widget appears
 * for each edit mode and column, the ranges and rounding those editors apply, and that writing
 * back an unchanged value adds no pending change. The fixture loads one MT recording and wraps the
 * proxy in a MultiRecEditorProxyModel, and the delegate works on that model. setMode keeps the
 * model and delegate in step, cell finds the editor column that shows a source column, and open
 * creates and fills an editor as a view would.
 */
#include "ReceditorsFixture.h"

#include "receditors/MultiRecEditDelegate.h"

#include "common/ChannelDataCols.h"
#include "common/ItemStatus.h"
#include "recordings/MultiRecEditorProxyModel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QValidator>

#include <algorithm>
#include <memory>

using namespace receditorstest;
namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

class MultiRecEditDelegateTest : public RecordingFixture {
protected:
    void SetUp() override {
        RecordingFixture::SetUp();
        rec = load(recording("batch", MT));
        editor = std::make_unique<MultiRecEditorProxyModel>(&proxy, QSet<QString>{});
        delegate = std::make_unique<MultiRecEditDelegate>(editor.get());
    }

    void setMode(int mode, const QString& tag = QString()) {
        // The table shows the current channels in its magnetic view.
        editor->setMode(static_cast<EditMode>(std::min(mode, int(EditMagneticChannels))));
        // Only the delegate gets the unclamped mode, so it can tell CurrentChannels apart from the
        // magnetic editing mode the model falls back to.
        delegate->setMode(static_cast<EditMode>(mode));
        // Recording-info modes pass no tag, so the channel stays as it was.
        if (!tag.isEmpty())
            editor->setChannel(tag);
    }
    // The editor model's cell that shows a source column; invalid when not shown.
    QModelIndex cell(int sourceColumn) const {
        for (int c = 0; c < editor->columnCount(); ++c)
            if (editor->getBaseIdx(editor->index(0, c)).column() == sourceColumn)
                return editor->index(0, c);
        return {};
    }
    std::unique_ptr<QWidget> open(const QModelIndex& index) {
        // createEditor may return nullptr; setEditorData is called only on a real widget. The
        // unique_ptr deletes the editor, which also takes it out of host's children.
        std::unique_ptr<QWidget> w(delegate->createEditor(&host, QStyleOptionViewItem(), index));
        if (w)
            delegate->setEditorData(w.get(), index);
        return w;
    }

    // The parent of every editor the tests create; as the first data member it is destroyed last.
    QWidget host;
    QModelIndex rec;
    std::unique_ptr<MultiRecEditorProxyModel> editor;
    std::unique_ptr<MultiRecEditDelegate> delegate;
};

TEST_F(MultiRecEditDelegateTest, EditorsByModeAndColumn) {
    struct Case {
        int mode;
        const char* tag;
        int column;
        const char* editorClass; // of the delegate's own editors; nullptr: the default editor
        // The range is checked only when the editor is a QDoubleSpinBox.
        double low, high;
    };
    const std::vector<Case> cases = {
        {EditRecordingInfo, "", RC::SiteStatus, "QComboBox", 0, 0},
        {EditRecordingInfo, "", RC::Declination, "QDoubleSpinBox", -45, 45},
        {EditRecordingInfo, "", RC::StationName, nullptr, 0, 0},
        {EditElectricChannels, "E1", CC::ChanDipoleLengthPos, "QDoubleSpinBox", 0, 1000},
        {EditElectricChannels, "E1", CC::ChanDipoleLengthNeg, "QDoubleSpinBox", 0, 1000},
        {EditElectricChannels, "E1", CC::ChanAzimuth, "QDoubleSpinBox", -45, 45},
        {EditElectricChannels, "E1", CC::ChanModel, nullptr, 0, 0},
        {EditMagneticChannels, "H1", CC::ChanSensorSerial, "QLineEdit", 0, 0},
        {EditMagneticChannels, "H1", CC::ChanAzimuth, "QDoubleSpinBox", -45, 45},
        {EditMagneticChannels, "H1", CC::ChanPolarityInverted, nullptr, 0, 0},
        // The current channels keep every default editor, also on the columns named above.
        {MultiRecEditDelegate::CurrentChannels, "H1", CC::ChanSensorSerial, nullptr, 0, 0},
        {MultiRecEditDelegate::CurrentChannels, "H1", CC::ChanAzimuth, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " column " << c.column);
        setMode(c.mode, c.tag);
        const QModelIndex index = cell(c.column);
        ASSERT_TRUE(index.isValid());
        std::unique_ptr<QWidget> w(delegate->createEditor(&host, QStyleOptionViewItem(), index));
        QItemDelegate plain;
        // A plain QItemDelegate's editor for the same cell is the reference, so the default case
        // is compared by class name instead of a fixed widget type.
        std::unique_ptr<QWidget> def(plain.createEditor(&host, QStyleOptionViewItem(), index));
        if (!c.editorClass) {
            ASSERT_TRUE(w && def);
            EXPECT_STREQ(w->metaObject()->className(), def->metaObject()->className());
            continue;
        }
        ASSERT_TRUE(w);
        EXPECT_STREQ(w->metaObject()->className(), c.editorClass);
        if (auto* box = qobject_cast<QDoubleSpinBox*>(w.get())) {
            EXPECT_EQ(box->minimum(), c.low);
            EXPECT_EQ(box->maximum(), c.high);
            // Typed beyond the range: corrected to the nearest allowed value (degrees) or refused.
            box->findChild<QLineEdit*>()->setText(box->prefix() + "2000" + box->suffix());
            box->interpretText();
            EXPECT_LE(box->value(), c.high);
            // Only the ±45 degree boxes (declination and azimuth) are checked for the degree
            // suffix, two decimals and correction to the nearest value.
            if (c.high == 45) {
                EXPECT_EQ(box->suffix(), QString::fromUtf8(" \u00B0"));
                EXPECT_EQ(box->decimals(), 2);
                EXPECT_EQ(box->correctionMode(), QAbstractSpinBox::CorrectToNearestValue);
            }
        }
    }
}

TEST_F(MultiRecEditDelegateTest, StatusOpensOnTheStoredOneAndWritesTheChoice) {
    // The status is stored directly on the recording, so the combo must read it from the model.
    ASSERT_TRUE(proxy.setData(rec.siblingAtColumn(RC::SiteStatus), int(ITEM_REJECTED), Qt::EditRole));
    setMode(EditRecordingInfo);
    const QModelIndex status = cell(RC::SiteStatus);
    auto w = open(status);
    auto* box = qobject_cast<QComboBox*>(w.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), "Rejected");
    // Each entry's data equals its position: entry 0 holds 0 and entry 2 holds 2.
    EXPECT_EQ(box->itemData(0).toInt(), 0);
    EXPECT_EQ(box->itemData(2).toInt(), 2);

    // Writing back the unchanged choice must not count as an edit.
    delegate->setModelData(box, editor.get(), status);
    EXPECT_FALSE(editor->hasPendingChanges());
    box->setCurrentIndex(box->findText("Approved"));
    delegate->setModelData(box, editor.get(), status);
    EXPECT_TRUE(editor->hasPendingChanges());
    // Choosing Approved stores 1.
    EXPECT_EQ(status.data(Qt::EditRole).toInt(), 1);
}

TEST_F(MultiRecEditDelegateTest, OpeningAndClosingAnEditorLeavesAStoredValueOutsideItsRange) {
    ASSERT_TRUE(proxy.setData(rec.siblingAtColumn(RC::Declination), 60.0, Qt::EditRole));
    setMode(EditRecordingInfo);
    const QModelIndex declination = cell(RC::Declination);
    // 60 lies outside the ±45 declination range checked above.
    ASSERT_EQ(declination.data(Qt::EditRole).toDouble(), 60.0);
    auto w = open(declination);
    auto* box = qobject_cast<QDoubleSpinBox*>(w.get());
    ASSERT_NE(box, nullptr);
    // The editor shows the stored 60, not 45, and writing it back unchanged adds nothing pending.
    EXPECT_EQ(box->value(), 60.0);
    delegate->setModelData(box, editor.get(), declination);
    EXPECT_FALSE(editor->hasPendingChanges());
    box->setValue(12.5);
    delegate->setModelData(box, editor.get(), declination);
    EXPECT_TRUE(editor->hasPendingChanges());
    EXPECT_EQ(declination.data(Qt::EditRole).toDouble(), 12.5);

    setMode(EditElectricChannels, "E1");
    const QModelIndex dipole = cell(CC::ChanDipoleLengthPos);
    // A dipole length of 1500 lies beyond the 0–1000 range of that editor.
    ASSERT_TRUE(proxy.setData(proxy.chanIndex(rec, "E1", CC::ChanDipoleLengthPos), 1500.0, Qt::EditRole));
    auto d = open(dipole);
    EXPECT_EQ(qobject_cast<QDoubleSpinBox*>(d.get())->value(), 1500.0);
    // Clears the declination edit from above, so the check below sees only the dipole write.
    editor->resetChanges();
    delegate->setModelData(d.get(), editor.get(), cell(CC::ChanDipoleLengthPos));
    EXPECT_FALSE(editor->hasPendingChanges());
}

TEST_F(MultiRecEditDelegateTest, SensorSerialTakesOnlyNumbersUpTo99999) {
    setMode(EditMagneticChannels, "H1");
    auto w = open(cell(CC::ChanSensorSerial));
    auto* edit = qobject_cast<QLineEdit*>(w.get());
    ASSERT_NE(edit, nullptr);
    const QValidator* v = edit->validator();
    ASSERT_NE(v, nullptr);
    struct Case {
        QString text;
        bool acceptable;
    };
    // 99999 and 0 pass; 100000 exceeds the limit, and "12a" and "AB" contain non-digits.
    for (const Case& c : {Case{"99999", true}, Case{"0", true}, Case{"100000", false}, Case{"12a", false}, Case{"AB", false}}) {
        // validate() takes its text and position by non-const reference, so each case works on a
        // copy.
        QString t = c.text;
        int pos = 0;
        EXPECT_EQ(v->validate(t, pos) == QValidator::Acceptable, c.acceptable) << c.text.toStdString();
    }
    edit->setText("4321");
    // A valid serial written through the delegate becomes a pending change.
    delegate->setModelData(edit, editor.get(), cell(CC::ChanSensorSerial));
    EXPECT_TRUE(editor->hasPendingChanges());
}

} // namespace
