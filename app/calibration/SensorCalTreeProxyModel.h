/*
 * Declares a CalTreeProxyModel subclass whose overrides cut the source to its first four columns
 * and supply their display data and horizontal header titles.
 */
#pragma once

#include "calibration/CalTreeProxyModel.h"

// The sensor calibrations: serial, sensor type, timestamp and file name.
class SensorCalTreeProxyModel : public CalTreeProxyModel {
    Q_OBJECT
public:
    explicit SensorCalTreeProxyModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;
};
