#pragma once

#include "sitebrowser/BaseProcessDataProxyModel.h"

// A processed-data tab's view of the project's sites: only the techniques of its bits and
// their columns.
class ProcessDataProxyModel : public BaseProcessDataProxyModel {
    Q_OBJECT
public:
    enum Technique : unsigned { MT = 1, CSAMT = 2, TDEM = 4 };

    using BaseProcessDataProxyModel::BaseProcessDataProxyModel;

    void setTechniqueFilter(unsigned bits);
    unsigned techniqueFilter() const { return m_bits; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;

private:
    unsigned m_bits = 0; // nothing passes until a tab sets its technique
};
