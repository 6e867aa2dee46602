/*
 * Fills and reads back the widgets that a data-widget mapper binds to one channel row, and picks
 * the behaviour from the column and the editor's class name. setEditorData sends the status-icon
 * and gain labels to helpers that read sibling columns of the same row. It sets the sensor combo
 * from the proxy catalogue, locks the polarity box for triaxial sensors, shows "N/A" in the labels
 * of a channel that is off, and disables the dipole-half spin boxes. setModelData writes nothing
 * for a channel that is off or for any label, writes the sensor index and name as a pair, and
 * otherwise defers to QItemDelegate. In both directions the row's ChanOn column decides whether a
 * channel is off.
 */
#include "recordings/ChanItemDelegate.h"

#include "recordings/WarningInfo.h"

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"

#include "vtlib/base/SensorType.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

namespace CC = ChannelDataCols;

namespace {
// The value of the recording row's LayoutType cell (UserRole) that isRecordingLayoutWhiteNoise
// treats as White Noise.
constexpr int kWhiteNoise = 2;
constexpr int kIconSize = 16;

// Reads ChanOn from the same row under the same parent. An index with no model counts as off, so
// every caller takes its off path for it.
bool isOn(const QModelIndex& index) {
    return index.model() && index.model()->index(index.row(), CC::ChanOn, index.parent()).data().toBool();
}

// Matches on the most-derived class name, so a subclass of QLabel or QLineEdit does not match
// these string tests and falls through to the later branches.
QString className(const QWidget* editor) {
    return QString::fromLatin1(editor->metaObject()->className());
}

bool isDipoleHalf(int column) {
    return column == CC::ChanDipoleLengthPos || column == CC::ChanDipoleLengthNeg;
}
} // namespace

ChanItemDelegate::ChanItemDelegate(SensorProxyModel* sensors, QObject* parent)
    : QItemDelegate(parent), sensors(sensors) {}

// A channel whose metadata could not be loaded shows only that message and the red icon; its
// warnings are not read. An index with no model gives an empty tool tip and a null pixmap.
QPair<QString, QPixmap> ChanItemDelegate::getChanIconData(const QModelIndex& index) const {
    const QAbstractItemModel* model = index.model();
    if (!model)
        return {};
    if (model->index(index.row(), CC::ChanMetadataMissing, index.parent()).data().toBool())
        return {QItemDelegate::tr("Channel metadata could not be loaded. Data may be corrupted."),
                QIcon(QStringLiteral(":/icons/fugue/exclamation-small-red.png")).pixmap(kIconSize, kIconSize)};
    QString icon = QStringLiteral(":/icons/fugue/empty.png");
    QString tip;
    const auto warnings =
        model->index(index.row(), CC::ChanWarnings, index.parent()).data(Qt::UserRole).value<WarningInfo>();
    // The Error bit picks the red icon; any other bit picks the plain one. The messages are joined
    // as bullets, so ["A", "B"] gives "The following warnings were detected:\n- A\n- B".
    if (warnings.flags != 0) {
        icon = (warnings.flags & WarningInfo::Error) ? QStringLiteral(":/icons/fugue/exclamation-red.png")
                                                     : QStringLiteral(":/icons/fugue/exclamation.png");
        tip = QItemDelegate::tr("The following warnings were detected:\n- ") +
              warnings.messages.join(QStringLiteral("\n- "));
    }
    return {tip, QIcon(icon).pixmap(kIconSize, kIconSize)};
}

// The gain, pre-amp and attenuator come from sibling columns of the row, and VeltropUtil turns
// them into the text and its tool tip.
QPair<QString, QString> ChanItemDelegate::getGainAndTooltipText(const QModelIndex& index) const {
    if (!isOn(index))
        return {QStringLiteral("N/A"), QString()};
    const QAbstractItemModel* model = index.model();
    const int gain = model->index(index.row(), CC::ChanGainCol, index.parent()).data().toInt();
    const double pre = model->index(index.row(), CC::ChanPreAmp, index.parent()).data().toDouble();
    const double att = model->index(index.row(), CC::ChanAttenuator, index.parent()).data().toDouble();
    return {VeltropUtil::formatGainText(gain, att, pre), VeltropUtil::formatGainTooltip(att, pre)};
}

void ChanItemDelegate::showStatusIcon(QLabel* label, const QModelIndex& index) const {
    const auto icon = getChanIconData(index);
    label->setToolTip(icon.first);
    label->setPixmap(icon.second);
}

// The ChanSensorTypeIdx cell holds a sensor ID that the proxy resolves to an axis type. With no
// catalogue or no model the result is false, so the polarity box stays enabled.
bool ChanItemDelegate::isTriaxialSensor(const QModelIndex& index) const {
    if (!sensors || !index.model())
        return false;
    const int type = index.model()->index(index.row(), CC::ChanSensorTypeIdx, index.parent()).data().toInt();
    return sensors->dataAtSensorID(type, SensorModel::SensorAxisType, Qt::DisplayRole).toInt() == AXIS_TYPE_THREE;
}

// Takes the channel's parent as the recording row and reads LayoutType at that row from the top
// level of the model. A top-level index has no valid parent, so it is never treated as White
// Noise.
bool ChanItemDelegate::isRecordingLayoutWhiteNoise(const QModelIndex& index) const {
    const QModelIndex rec = index.parent();
    if (!rec.isValid())
        return false;
    return index.model()->index(rec.row(), RecordingDataCol::LayoutType).data(Qt::UserRole).toInt() == kWhiteNoise;
}

void ChanItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const bool on = isOn(index);
    const int column = index.column();
    const QString kind = className(editor);

    // The column-specific label cases must come before the generic QLabel branch, which would
    // otherwise print the raw cell.
    if (column == CC::ChanStatusIcon && kind == QLatin1String("QLabel")) {
        showStatusIcon(static_cast<QLabel*>(editor), index);
        return;
    }
    if (column == CC::ChanGainCol && kind == QLatin1String("QLabel")) {
        auto* label = static_cast<QLabel*>(editor);
        const auto gain = getGainAndTooltipText(index);
        label->setText(gain.first);
        label->setToolTip(gain.second);
        return;
    }
    if (column == CC::ChanSensorTypeIdx) {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // An off channel or a missing catalogue sets -1, which clears the choice; setModelData
            // skips a combo at -1, so the stored sensor is kept.
            box->setCurrentIndex(on && sensors ? sensors->getRowByType(index.data().toInt()) : -1);
            return;
        }
    }
    // The polarity box of an off channel skips this branch and reaches the plain QItemDelegate
    // path at the end, so its enabled state is left as it was.
    if (column == CC::ChanPolarityInverted && on) {
        if (auto* check = qobject_cast<QCheckBox*>(editor)) {
            QItemDelegate::setEditorData(editor, index);
            check->setEnabled(!isTriaxialSensor(index));
            return;
        }
    }
    if (kind == QLatin1String("QLabel")) {
        auto* label = static_cast<QLabel*>(editor);
        // The tag label still names a channel that is off.
        if (!on && column != CC::ChanTag) {
            label->setText(QStringLiteral("N/A"));
            return;
        }
        const QVariant v = index.data();
        if (v.userType() == QMetaType::Double || v.userType() == QMetaType::Float) {
            // The value is rounded to 2 (DC) or 4 significant digits and then printed again with
            // up to 6, so a rounded value stays out of exponent form. For example, 12345.6 gives
            // "1.235e+04", then 12350 and finally "12350", and a DC of 1.2345 shows "1.2".
            const int digits = column == CC::ChanDC ? 2 : 4;
            label->setText(QString::number(QString::number(v.toDouble(), 'g', digits).toDouble(), 'g', 6));
        } else {
            label->setText(v.toString());
        }
        return;
    }
    // Only an off channel's line edit is cleared; an on channel's line edit takes the plain
    // delegate path below.
    if (kind == QLatin1String("QLineEdit") && !on) {
        static_cast<QLineEdit*>(editor)->clear();
        return;
    }
    // The base call sets the value first, so for an off channel the value is then forced to 0 and
    // the box is disabled. For an on channel the box is locked only in a White Noise layout.
    if (kind == QLatin1String("QDoubleSpinBox") && isDipoleHalf(column)) {
        QItemDelegate::setEditorData(editor, index);
        auto* spin = static_cast<QDoubleSpinBox*>(editor);
        if (on) {
            spin->setEnabled(!isRecordingLayoutWhiteNoise(index));
        } else {
            spin->setEnabled(false);
            spin->setValue(0);
        }
        return;
    }
    QItemDelegate::setEditorData(editor, index);
}

// An off channel writes nothing back from any widget, so its stored values stay as they were while
// its widgets show "N/A", cleared or zeroed states.
void ChanItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (!isOn(index))
        return;
    const int column = index.column();
    const QString kind = className(editor);
    // Either sensor column writes both the index (the combo item's user data) and the visible
    // name, which keeps the pair consistent.
    if (column == CC::ChanSensorTypeIdx || column == CC::ChanSensorTypeName) {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            if (box->currentIndex() < 0)
                return; // nothing chosen: keep the stored sensor
            model->setData(index.siblingAtColumn(CC::ChanSensorTypeIdx), box->currentData(Qt::UserRole), Qt::EditRole);
            model->setData(index.siblingAtColumn(CC::ChanSensorTypeName), box->currentText(), Qt::EditRole);
            return;
        }
    }
    // The status label is only refreshed; it has nothing to write.
    if (column == CC::ChanStatusIcon && kind == QLatin1String("QLabel")) {
        showStatusIcon(static_cast<QLabel*>(editor), index);
        return;
    }
    // After writing, the lock is evaluated again in case the sensor, and with it the axis type,
    // has changed.
    if (column == CC::ChanPolarityInverted) {
        if (auto* check = qobject_cast<QCheckBox*>(editor)) {
            model->setData(index, check->isChecked(), Qt::EditRole);
            check->setEnabled(!isTriaxialSensor(index));
            return;
        }
    }
    // Any other label is display-only.
    if (kind == QLatin1String("QLabel"))
        return;
    QItemDelegate::setModelData(editor, model, index);
    // The White Noise lock is applied again after a dipole half is written.
    if (isDipoleHalf(column))
        editor->setEnabled(!isRecordingLayoutWhiteNoise(index));
}
