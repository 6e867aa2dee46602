#pragma once

#include "receiverconfig/GainModel.h"

#include "common/ChanGain.h"
#include "common/GainGrouping.h"

#include "vtlib/base/SensorType.h"

#include <QSortFilterProxyModel>

// The gain choices of one group, in table order, over the proxy's own GainModel. Until a
// group is set it offers nothing.
class GainProxyModel : public QSortFilterProxyModel {
public:
    explicit GainProxyModel(QObject* parent = nullptr);

    void setGroupingFilter(GainGrouping group);
    // The group of a sensor type's gain choices; no group for types without one.
    void setGroupingFilter(SensorType type);
    // The group currently filtered on: the channel items compare it before and after a change.
    int getGroupingFilter() const { return groupingFilter; }
    static int groupOfSensorType(int type);

    // First row of the current group with that step, attenuator and preamplifier; -1 if none.
    int getGainIndex(ChanGain gain, bool attenuator, bool preamplifier) const;

    GainModel gainModel;
    int groupingFilter = GAIN_GROUP_NONE;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};
