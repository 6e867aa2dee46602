#pragma once

#include "calibration/CalBaseProxyModel.h"

#include <QVector>

// Filters the library tree by calibration type, serial number and default flag.
class CalTreeProxyModel : public CalBaseProxyModel {
    Q_OBJECT
public:
    explicit CalTreeProxyModel(QObject* parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // Display role of a tab's columns: a file row shows the file columns given, one per tab
    // column; other rows show their own value in column 0 and nothing beside it.
    QVariant tabData(const QModelIndex& index, int role, const QVector<int>& fileColumns) const;
};
