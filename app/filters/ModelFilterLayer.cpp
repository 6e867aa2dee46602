/*
 * Each criterion reads the user-role value of the row's cell at its own column and judges it with
 * FilterCriterion::accepts; a layer accepts only when all of its criteria do.
 */
#include "filters/ModelFilterLayer.h"

ModelFilterLayer::ModelFilterLayer(const QString& name) : name(name) {}

ModelFilterLayer::~ModelFilterLayer() = default;

bool ModelFilterLayer::criterionAcceptsIndex(FilterCriterion criterion, const QModelIndex& index) const {
    QVariant value;
    // An index without a model passes an invalid QVariant to the criterion.
    if (const QAbstractItemModel* model = index.model()) {
        const QModelIndex cell = index.column() == criterion.column ? index : index.sibling(index.row(), criterion.column);
        value = model->data(cell, Qt::UserRole);
    }
    return criterion.accepts(value);
}

// A layer with no criteria accepts every row.
bool ModelFilterLayer::filterAcceptsIndex(const QModelIndex& index) const {
    for (const FilterCriterion& criterion : criteria) {
        if (!criterionAcceptsIndex(criterion, index))
            return false;
    }
    return true;
}
