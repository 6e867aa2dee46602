/*
 * Filters its own GainModel to the rows of one grouping, keeping source order. It also finds which
 * filtered row matches a gain step and flags. Each setter re-runs the filter, and getGainIndex
 * walks the rows the filter currently passes.
 */
#include "receiverconfig/GainProxyModel.h"

GainProxyModel::GainProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSourceModel(&gainModel);
}

void GainProxyModel::setGroupingFilter(GainGrouping group) {
    groupingFilter = group;
    invalidate();
}

// Sensor types map to a group through groupOfSensorType; unmapped types select GAIN_GROUP_NONE.
void GainProxyModel::setGroupingFilter(SensorType type) {
    groupingFilter = groupOfSensorType(type);
    invalidate();
}

int GainProxyModel::groupOfSensorType(int type) {
    switch (type) {
    case SENSOR_ZKCR20:
    case SENSOR_KCR40H:
    case SENSOR_KCR70H:
    case SENSOR_FXG70:
    case SENSOR_FXG13:
        return GAIN_GROUP_MAGNETIC_2;
    case SENSOR_KCR140:
    case SENSOR_FXL39:
    case SENSOR_KCR170:
    case SENSOR_KCR145:
    case SENSOR_KCR175:
    case SENSOR_GFM1:
        return GAIN_GROUP_MAGNETIC_1;
    case SENSOR_NTK3000:
        return GAIN_GROUP_MAGNETIC_3;
    default:
        return GAIN_GROUP_NONE;
    }
}

bool GainProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    bool ok = false;
    int group = gainModel.index(sourceRow, GainModel::GroupingColumn).data().toInt(&ok);
    // A grouping value that does not convert to int is compared as 0.
    if (!ok)
        group = 0;
    return group == groupingFilter;
}

int GainProxyModel::getGainIndex(ChanGain gain, bool attenuator, bool preamplifier) const {
    for (int i = 0; i < rowCount(); ++i) {
        // Rows are proxy rows, so the result indexes the current group. For example, with
        // MAGNETIC_1 set, CHAN_GAIN_X16 without either flag returns 2.
        if (index(i, GainModel::GainColumn).data().toInt() != gain)
            continue;
        if (index(i, GainModel::AttenuatorColumn).data().toBool() != attenuator)
            continue;
        if (index(i, GainModel::PreamplifierColumn).data().toBool() == preamplifier)
            return i;
    }
    return -1;
}
