#include "recordings/ChanItemDelegate.h"

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "recordings/WarningInfo.h"

#include "vtlib/base/SensorType.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

namespace CC = ChannelDataCols;

namespace {
constexpr int kWhiteNoise = 2;

QString numberText(double value, int digits) {
    return QString::number(QString::number(value, 'g', digits).toDouble(), 'g', 6);
}

bool whiteNoise(const QModelIndex& channel) {
    const QModelIndex rec = channel.parent();
    return rec.isValid() && rec.siblingAtColumn(RecordingDataCol::LayoutType).data().toInt() == kWhiteNoise;
}
} // namespace

ChanItemDelegate::ChanItemDelegate(QObject* parent, SensorProxyModel* sensors) : QItemDelegate(parent), sensors(sensors) {}

bool ChanItemDelegate::triaxial(const QModelIndex& index) const {
    if (!sensors)
        return false;
    const int type = index.siblingAtColumn(CC::ChanSensorTypeIdx).data().toInt();
    return sensors->dataAtSensorID(type, SensorModel::SensorAxisType, Qt::DisplayRole).toInt() == AXIS_TYPE_THREE;
}

void ChanItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const bool on = index.siblingAtColumn(CC::ChanOn).data().toBool();
    const int column = index.column();
    if (auto* label = qobject_cast<QLabel*>(editor)) {
        if (column == CC::ChanStatusIcon) {
            const auto warnings = index.siblingAtColumn(CC::ChanWarnings).data(Qt::UserRole).value<WarningInfo>();
            QString icon = QStringLiteral(":/icons/fugue/empty.png");
            QString tip;
            if (!warnings.messages.isEmpty()) {
                icon = (warnings.flags & WarningInfo::Error) ? QStringLiteral(":/icons/fugue/exclamation-red.png")
                                                             : QStringLiteral(":/icons/fugue/exclamation.png");
                tip = tr("The following warnings were detected:\n- ") + warnings.messages.join(QStringLiteral("\n- "));
            }
            label->setPixmap(QIcon(icon).pixmap(16, 16));
            label->setToolTip(tip);
            return;
        }
        if (column == CC::ChanGainCol) {
            if (!on) {
                label->setText(tr("N/A"));
                label->setToolTip(QString());
                return;
            }
            const int gain = index.data().toInt();
            const double pre = index.siblingAtColumn(CC::ChanPreAmp).data().toDouble();
            const double att = index.siblingAtColumn(CC::ChanAttenuator).data().toDouble();
            label->setText(VeltropUtil::formatGainText(gain, att, pre));
            label->setToolTip(VeltropUtil::formatGainTooltip(att, pre));
            return;
        }
        if (!on && column != CC::ChanTag) {
            label->setText(tr("N/A"));
            return;
        }
        const QVariant v = index.data();
        bool isNumber = v.userType() == QMetaType::Double || v.userType() == QMetaType::Float;
        if (isNumber)
            label->setText(numberText(v.toDouble(), column == CC::ChanDC ? 2 : 4));
        else
            label->setText(v.toString());
        return;
    }
    if (auto* box = qobject_cast<QComboBox*>(editor); box && column == CC::ChanSensorTypeIdx) {
        box->setCurrentIndex(on && sensors ? sensors->getRowByType(index.data().toInt()) : -1);
        return;
    }
    if (auto* check = qobject_cast<QCheckBox*>(editor); check && column == CC::ChanPolarityInverted) {
        check->setChecked(index.data().toBool());
        if (on && triaxial(index))
            check->setEnabled(false);
        return;
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor);
        spin && (column == CC::ChanDipoleLengthPos || column == CC::ChanDipoleLengthNeg)) {
        if (!on) {
            spin->setValue(0);
            spin->setEnabled(false);
            return;
        }
        spin->setValue(index.data().toDouble());
        if (whiteNoise(index))
            spin->setEnabled(false);
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && !on) {
        edit->clear();
        return;
    }
    QItemDelegate::setEditorData(editor, index);
}

void ChanItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (!index.siblingAtColumn(CC::ChanOn).data().toBool() || qobject_cast<QLabel*>(editor))
        return;
    const int column = index.column();
    if (auto* box = qobject_cast<QComboBox*>(editor);
        box && (column == CC::ChanSensorTypeIdx || column == CC::ChanSensorTypeName)) {
        if (box->currentIndex() < 0)
            return;
        model->setData(index.siblingAtColumn(CC::ChanSensorTypeIdx), box->currentData(Qt::UserRole), Qt::EditRole);
        model->setData(index.siblingAtColumn(CC::ChanSensorTypeName), box->currentText(), Qt::EditRole);
        return;
    }
    if (auto* check = qobject_cast<QCheckBox*>(editor); check && column == CC::ChanPolarityInverted) {
        model->setData(index, check->isChecked(), Qt::EditRole);
        if (triaxial(index))
            check->setEnabled(false);
        return;
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor);
        spin && (column == CC::ChanDipoleLengthPos || column == CC::ChanDipoleLengthNeg)) {
        model->setData(index, spin->value(), Qt::EditRole);
        if (whiteNoise(index))
            spin->setEnabled(false);
        return;
    }
    QItemDelegate::setModelData(editor, model, index);
}
