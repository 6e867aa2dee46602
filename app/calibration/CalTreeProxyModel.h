#pragma once

#include "calibration/CalBaseProxyModel.h"

// Filters the library tree by calibration type, serial number and default flag.
class CalTreeProxyModel : public CalBaseProxyModel {
    Q_OBJECT
public:
    explicit CalTreeProxyModel(QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};
