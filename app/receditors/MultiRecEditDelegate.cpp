/*
 * Chooses, fills and reads back the editors of the multi-recording table from the edit mode and
 * the edited cell's base-model column. kindOf turns that pair into an editor kind. createEditor
 * builds the widget, setEditorData loads it and stores the shown value in a dynamic property, and
 * setModelData compares the editor against that property, so an editor opened and closed unchanged
 * writes nothing. Spin boxes start with a usual range that setEditorData widens to hold the stored
 * value. Cells of the Default kind go to QItemDelegate in all three steps.
 */
#include "receditors/MultiRecEditDelegate.h"

#include "receditors/RangeWidening.h"

#include "common/ChannelDataCols.h"
#include "common/ItemStatus.h"
#include "common/RecordingDataCol.h"
#include "recordings/MultiRecEditorProxyModel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QIntValidator>
#include <QLineEdit>

namespace {

// The value an editor was given, so that closing it without an edit writes nothing.
const char* const kShown = "orvShownValue";

// Default hands the cell to QItemDelegate; each other kind is built and read here.
enum EditorKind { Default, StatusCombo, DegreeBox, DipoleBox, SerialEdit };

// A column of -1 (no base index) or a mode other than the three listed yields Default; azimuth is
// a degree box in both channel modes.
EditorKind kindOf(int mode, int column) {
    switch (mode) {
    case EditRecordingInfo:
        if (column == RecordingDataCol::SiteStatus)
            return StatusCombo;
        if (column == RecordingDataCol::Declination)
            return DegreeBox;
        break;
    case EditElectricChannels:
        if (column == ChannelDataCols::ChanDipoleLengthPos || column == ChannelDataCols::ChanDipoleLengthNeg)
            return DipoleBox;
        if (column == ChannelDataCols::ChanAzimuth)
            return DegreeBox;
        break;
    case EditMagneticChannels:
        if (column == ChannelDataCols::ChanSensorSerial)
            return SerialEdit;
        if (column == ChannelDataCols::ChanAzimuth)
            return DegreeBox;
        break;
    default:
        break;
    }
    return Default;
}

// These are only starting limits: setEditorData widens them when the stored value lies outside, so
// -60° still shows as -60.
void usualRange(EditorKind kind, double& low, double& high) {
    if (kind == DipoleBox) {
        low = 0;
        high = 1000;
    } else {
        low = -45;
        high = 45;
    }
}

} // namespace

MultiRecEditDelegate::MultiRecEditDelegate(MultiRecEditorProxyModel* proxy, QObject* parent)
    : QItemDelegate(parent), m_proxy(proxy) {}

// Decisions go by the base model's column, found through the proxy; without a proxy or a base
// index the result is -1, which kindOf turns into Default.
int MultiRecEditDelegate::sourceColumn(const QModelIndex& index) const {
    const QModelIndex base = m_proxy ? m_proxy->getBaseIdx(index) : QModelIndex();
    return base.isValid() ? base.column() : -1;
}

QWidget* MultiRecEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    const EditorKind kind = kindOf(m_mode, sourceColumn(index));
    switch (kind) {
    case StatusCombo: {
        auto* box = new QComboBox(parent);
        // setEditorData passes a status number straight to setCurrentIndex, so these items have to
        // follow the numeric order of the ITEM_ values.
        box->addItem(tr("Unapproved"), ITEM_UNAPPROVED);
        box->addItem(tr("Approved"), ITEM_APPROVED);
        box->addItem(tr("Rejected"), ITEM_REJECTED);
        return box;
    }
    case DegreeBox:
    case DipoleBox: {
        auto* box = new QDoubleSpinBox(parent);
        double low = 0, high = 0;
        usualRange(kind, low, high);
        box->setRange(low, high);
        // Degree boxes round to two decimals, step faster while held, and correct typed input to
        // the nearest allowed value instead of reverting it.
        if (kind == DegreeBox) {
            box->setDecimals(2);
            box->setAccelerated(true);
            box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
            box->setSuffix(QStringLiteral(" \u00B0"));
        }
        return box;
    }
    case SerialEdit: {
        auto* edit = new QLineEdit(parent);
        // Serial numbers 0 to 99999; the validator is parented to the edit and goes with it.
        edit->setValidator(new QIntValidator(0, 99999, edit));
        return edit;
    }
    case Default:
        break;
    }
    return QItemDelegate::createEditor(parent, option, index);
}

void MultiRecEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const EditorKind kind = kindOf(m_mode, sourceColumn(index));
    if (kind == StatusCombo) {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // The table shows the status by name; a bare number is taken as it is.
            const QVariant shown = index.data(Qt::DisplayRole);
            // The display text is matched first: "Approved" finds index 1. A text like "2" finds
            // nothing, parses to 2 and is kept if it lies in the ITEM_ range; anything else falls
            // back to ITEM_UNAPPROVED.
            int status = box->findText(shown.toString());
            if (status < 0) {
                bool ok = false;
                status = shown.toInt(&ok);
                if (!ok || status < ITEM_UNAPPROVED || status > ITEM_REJECTED)
                    status = ITEM_UNAPPROVED;
            }
            box->setCurrentIndex(status);
            // The index as actually shown, so setModelData can tell whether the user changed it.
            box->setProperty(kShown, box->currentIndex());
        }
        return;
    }
    if (kind == DegreeBox || kind == DipoleBox) {
        if (auto* box = qobject_cast<QDoubleSpinBox*>(editor)) {
            const double stored = index.data(Qt::EditRole).toDouble();
            double low = 0, high = 0;
            usualRange(kind, low, high);
            // A stored value outside the usual range is shown as it is, not clamped.
            widenToHold(box, low, high, stored);
            box->setValue(stored);
            // Recorded after setValue, so it is the rounded value the box shows: a stored 12.345
            // becomes 12.35 in both places, and closing untouched writes nothing rather than
            // 12.35.
            box->setProperty(kShown, box->value());
            return;
        }
    }
    // Serial edits, default editors and a spin box of the wrong type are filled by the base
    // delegate.
    QItemDelegate::setEditorData(editor, index);
    if (kind == SerialEdit)
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setProperty(kShown, edit->text());
}

void MultiRecEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    const EditorKind kind = kindOf(m_mode, sourceColumn(index));
    // Invalid when setEditorData stored nothing, as for default editors; then every close writes.
    const QVariant shown = editor->property(kShown);
    if (kind == StatusCombo) {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // A changed choice writes the item's ITEM_ value, not the combo index.
            if (shown.isValid() && shown.toInt() == box->currentIndex())
                return;
            model->setData(index, box->currentData(), Qt::EditRole);
        }
        return;
    }
    if (kind == DegreeBox || kind == DipoleBox) {
        if (auto* box = qobject_cast<QDoubleSpinBox*>(editor)) {
            // An exact comparison is enough: both sides come from the same box's rounded value.
            if (shown.isValid() && shown.toDouble() == box->value())
                return; // opened and closed without an edit
            model->setData(index, box->value(), Qt::EditRole);
            return;
        }
    }
    // An unchanged serial returns early; a changed one goes to the base delegate, which writes the
    // edit's text.
    if (kind == SerialEdit)
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            if (shown.isValid() && shown.toString() == edit->text())
                return;
    QItemDelegate::setModelData(editor, model, index);
}
