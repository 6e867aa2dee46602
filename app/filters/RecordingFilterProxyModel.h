#pragma once

#include "filters/FilterCriterion.h"
#include "filters/FilterUseType.h"

#include <QSortFilterProxyModel>

// The layers of one use type of a RecordingFilterModel, in source order ("None" first). Names
// are unique within the proxy: " (n)" is appended to a taken name.
class RecordingFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    RecordingFilterProxyModel(FilterUseType useType, QObject* parent);

    FilterUseType getUseType() const { return useType; }

    bool filterNameExists(const QString& name, int exceptRow) const;
    QString getValidatedFilterName(const QString& name, int exceptRow) const;
    // Creates a layer of the proxy's use type in the source model under a free name.
    bool createFilterLayer(const QString& name, const QList<FilterCriterion>& criteria, bool save);

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const FilterUseType useType;
};
