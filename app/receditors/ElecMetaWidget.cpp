#include "receditors/ElecMetaWidget.h"

#include "common/ChannelDataCols.h"

using namespace ChannelDataCols;

QList<ChanMetaWidget::Field> ElecMetaWidget::fields() const {
    return {{ChanOn, ChanOn, tr("On"), Field::Check, false},
            {ChanDipoleLengthPos, ChanDipoleLengthPos, tr("Distance (+) [m]"), Field::Number, true},
            {ChanDipoleLengthNeg, ChanDipoleLengthNeg, tr("Distance (-) [m]"), Field::Number, true},
            {ChanPolarityInverted, ChanPolarityInverted, tr("Inverted"), Field::Check, true}};
}

bool ElecMetaWidget::validateELines(LayoutGeometries geometry) const {
    if (static_cast<int>(geometry) == 2)
        return true;
    for (const QString& tag : rowTags) {
        if (!shown[tag][ChanOn].toBool())
            continue;
        if (shown[tag][ChanDipoleLengthPos].toDouble() + shown[tag][ChanDipoleLengthNeg].toDouble() <= 0.0)
            return false;
    }
    return true;
}
