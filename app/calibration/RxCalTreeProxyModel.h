#pragma once

#include "calibration/CalTreeProxyModel.h"

// The receiver calibrations: serial, timestamp and file name, with their channel tags.
class RxCalTreeProxyModel : public CalTreeProxyModel {
    Q_OBJECT
public:
    explicit RxCalTreeProxyModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;
};
