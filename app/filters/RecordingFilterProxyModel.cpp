/*
 * Shows only the layers of one use type from the source filter model. It keeps their names unique
 * among those rows when layers are created or renamed through this proxy.
 */
#include "filters/RecordingFilterProxyModel.h"

#include "filters/FilterModel.h"
#include "filters/RecordingFilterModel.h"
#include "filters/UniqueName.h"

RecordingFilterProxyModel::RecordingFilterProxyModel(FilterUseType useType, QObject* parent)
    : QSortFilterProxyModel(parent), useType(useType) {}

bool RecordingFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // The use type is read from the source row's use-type column, not from the layer object.
    const QVariant value =
        sourceModel()->data(sourceModel()->index(sourceRow, FilterModel::UseTypeColumn, sourceParent), Qt::DisplayRole);
    bool ok = false;
    int type = value.toInt(&ok);
    // A value that is not an int counts as type 0.
    if (!ok)
        type = 0;
    // Layers of NoUseType appear in every proxy.
    return type == useType || type == NoUseType;
}

bool RecordingFilterProxyModel::filterNameExists(const QString& name, int exceptRow) const {
    // Only this proxy's rows are searched, so the same name may still exist under another use
    // type. The match is exact and case-sensitive.
    for (int row = 0; row < rowCount(); ++row) {
        if (row != exceptRow && index(row, FilterModel::NameColumn).data(Qt::DisplayRole).toString() == name)
            return true;
    }
    return false;
}

QString RecordingFilterProxyModel::getValidatedFilterName(const QString& name, int exceptRow) const {
    // For example, if "Site" and "Site (1)" are both taken here, the name "Site" becomes "Site
    // (2)".
    return UniqueName::make(name, [&](const QString& candidate) { return filterNameExists(candidate, exceptRow); });
}

bool RecordingFilterProxyModel::createFilterLayer(const QString& name, const QList<FilterCriterion>& criteria,
                                                  bool save) {
    auto* model = qobject_cast<RecordingFilterModel*>(sourceModel());
    // Without a RecordingFilterModel as source, nothing is created.
    if (!model)
        return false;
    // The row -1 excludes nothing, since the new layer is not in the proxy yet.
    return model->createFilterLayer(getValidatedFilterName(name, -1), criteria, useType, save);
}

bool RecordingFilterProxyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (index.column() == FilterModel::NameColumn)
        return QSortFilterProxyModel::setData(index, getValidatedFilterName(value.toString(), index.row()), role);
    return QSortFilterProxyModel::setData(index, value, role);
}
