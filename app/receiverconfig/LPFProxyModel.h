#pragma once

#include "receiverconfig/LPFModel.h"

#include <QSortFilterProxyModel>

// The low-pass choices of one LPF range, in table order, over the proxy's own LPFModel.
// Until a range from 1 to 5 is set it offers nothing.
class LPFProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit LPFProxyModel(QObject* parent = nullptr);

    void setRangeFilter(int range);
    // First proxy row with that filter id; -1 if none.
    int getLPFItemRow(int id) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    LPFModel lpfModel;
    int rangeFilter = 0;
};
