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
    // The choice a stored row names: a row past the last choice names the last (widest) one,
    // as the default row 3 of the four-choice ranges does on a range with fewer choices. -1
    // for a negative row or an empty range.
    int choiceRow(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    LPFModel lpfModel;
    int rangeFilter = 0;
};
