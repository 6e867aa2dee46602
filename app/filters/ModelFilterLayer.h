#pragma once

#include "filters/FilterCriterion.h"
#include "filters/FilterUseType.h"

#include <QList>
#include <QMetaType>
#include <QModelIndex>
#include <QString>

// A named list of criteria that accepts or rejects a row. Belongs to whoever built it; models,
// proxies and signals carry plain pointers and never delete it.
class ModelFilterLayer {
public:
    explicit ModelFilterLayer(const QString& name);
    virtual ~ModelFilterLayer();
    ModelFilterLayer(const ModelFilterLayer&) = default;
    ModelFilterLayer& operator=(const ModelFilterLayer&) = default;

    // Every criterion on index itself, in order; the first rejection rejects.
    virtual bool filterAcceptsIndex(const QModelIndex& index) const;
    // One criterion on the row of index: the cell at the criterion's column, user role.
    virtual bool criterionAcceptsIndex(FilterCriterion criterion, const QModelIndex& index) const;

    QString name;
    FilterUseType useType = NoUseType;
    QList<FilterCriterion> criteria;
};
Q_DECLARE_METATYPE(ModelFilterLayer*)
