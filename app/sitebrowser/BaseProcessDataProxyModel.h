#pragma once

#include "filters/FilterData.h"

#include <QCollator>
#include <QSortFilterProxyModel>
#include <QStringList>

class ProcessDataModel;

// The three filters of a processed-data tab at once (search text, group members, saved filter
// record) and a sort that compares digit runs as numbers.
class BaseProcessDataProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    BaseProcessDataProxyModel(ProcessDataModel* model, QObject* parent = nullptr);

    // A QString is the search text, a QStringList the group members, anything else a filter
    // record (the default one when it holds none); the other two stay.
    void setFilter(const QVariant& filter);
    // Whether a site row's time (seconds since 1970, cut to the minute) passes a date criterion.
    bool validDateRange(const QModelIndex& index, FilterColumns dateCriterion, FilterColumns comparison) const;

    const QString& searchText() const { return m_search; }
    const QStringList& groupMembers() const { return m_group; }
    const FilterData& filterRecord() const { return m_filter; }

signals:
    void filterChangeFinished();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool compareIdxToFilter(const QModelIndex& index) const;
    bool rowPasses(int sourceRow, const QModelIndex& sourceParent) const;
    bool flag(FilterColumns c) const { return m_filter.value(c).toBool(); }

    QString m_search;
    QStringList m_group;
    FilterData m_filter;
    QCollator m_collator;
};
