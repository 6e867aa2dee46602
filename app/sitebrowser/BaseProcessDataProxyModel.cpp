/*
 * Filters and sorts the processed-data tree. Root, JEX site and JEX workbench rows are hidden.
 * Every other row must pass compareIdxToFilter in all of its columns; a site row also needs one
 * child that passes, and other rows also need their parent's first column to pass. setFilter
 * replaces one of three criteria, and lessThan compares with a numeric-mode collator.
 */
#include "sitebrowser/BaseProcessDataProxyModel.h"

#include "sitebrowser/ProcessDataModel.h"

#include <QDateTime>
#include <QLocale>

namespace {
bool isSiteType(int type) {
    return type == MTSiteNodeType || type == CSAMTSiteNodeType || type == TDEMSiteNodeType;
}
} // namespace

BaseProcessDataProxyModel::BaseProcessDataProxyModel(ProcessDataModel* model, QObject* parent)
    : QSortFilterProxyModel(parent) {
    // The C locale's collation knows no numeric mode; names still sort as a user reads them.
    if (QLocale().language() == QLocale::C)
        m_collator = QCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    // Numeric mode sorts "site2" before "site10".
    m_collator.setNumericMode(true);
    setSourceModel(model);
}

void BaseProcessDataProxyModel::setFilter(const QVariant& filter) {
    // The variant's type decides which criterion is replaced. A variant that cannot convert to a
    // filter record resets it to the default, clearing all its flags.
    if (filter.userType() == QMetaType::QString)
        m_search = filter.toString();
    else if (filter.userType() == QMetaType::QStringList)
        m_group = filter.toStringList();
    else
        m_filter = filter.canConvert<FilterData>() ? filter.value<FilterData>() : FilterData();
    invalidateFilter();
    // Emitted after the filter is invalidated, so listeners see the new set of rows.
    emit filterChangeFinished();
}

bool BaseProcessDataProxyModel::rowPasses(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    const int columns = source->columnCount(sourceParent);
    // Any failing column rejects the row; a row with no columns passes.
    for (int c = 0; c < columns; ++c)
        if (!compareIdxToFilter(source->index(sourceRow, c, sourceParent)))
            return false;
    return true;
}

bool BaseProcessDataProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    const QModelIndex index = source->index(sourceRow, 0, sourceParent);
    const int type = index.data(NodeTypeRole).toInt();
    if (type == JEXSiteNodeType || type == JEXWorkbenchNodeType || type == RootNodeType)
        return false;
    if (!rowPasses(sourceRow, sourceParent))
        return false;
    if (isSiteType(type)) {
        // A site is shown only when at least one child passes every column, so a site with no
        // children, or with all children failing, is hidden even when the site itself passes.
        for (int r = 0; r < source->rowCount(index); ++r)
            if (rowPasses(r, index))
                return true;
        return false;
    }
    // A non-site row also checks its parent's first column, so a workbench under a site excluded
    // by the group or search is hidden.
    return compareIdxToFilter(sourceParent.sibling(sourceParent.row(), 0));
}

bool BaseProcessDataProxyModel::compareIdxToFilter(const QModelIndex& index) const {
    // The node type is read from column 0 of the row, whichever column is being checked.
    const int type = index.sibling(index.row(), 0).data(NodeTypeRole).toInt();
    const QVariant raw = index.data(Qt::UserRole);
    if (!isSiteType(type)) {
        // For non-site rows only the status in column 1 is filtered. Statuses 1, 0 and 2 pass
        // under Approved, Unapproved and Rejected; any other status fails while the status filter
        // is on.
        if (index.column() != 1 || !flag(FilterColumns::StatusFilterChecked))
            return true;
        const int status = raw.toInt();
        return (flag(FilterColumns::Approved) && status == 1) || (flag(FilterColumns::Unapproved) && status == 0) ||
               (flag(FilterColumns::Rejected) && status == 2);
    }
    switch (index.column()) {
    case 0: {
        // The group test uses the UserRole value; the search uses the displayed text, and an empty
        // search matches every name.
        if (!m_group.isEmpty() && !m_group.contains(raw.toString()))
            return false;
        return index.data(Qt::DisplayRole).toString().contains(m_search, Qt::CaseInsensitive);
    }
    case 1: {
        const int value = raw.toInt();
        const bool elec = flag(FilterColumns::ElecRef), mag = flag(FilterColumns::MagRef);
        // Elec accepts 0 and Mag accepts 1. With either flag set, any other value fails; with
        // neither set, only 0xffff passes.
        if ((elec && value == 0) || (mag && value == 1))
            return true;
        if (elec || mag)
            return false;
        return value == 0xffff;
    }
    case 4:
        // Columns 4 and 5 reject every row when neither of their two flags is set.
        if (flag(FilterColumns::RemoteRef) && raw.toBool())
            return true;
        return flag(FilterColumns::LocalRef) && !raw.toBool();
    case 5:
        if (flag(FilterColumns::TipperAvailable) && raw.toBool())
            return true;
        return flag(FilterColumns::TipperNotAvailable) && !raw.toBool();
    case 13:
        return !flag(FilterColumns::ProcStartRange) ||
               validDateRange(index, FilterColumns::ProcStartDate, FilterColumns::ProcStartRangeType);
    case 14:
        return !flag(FilterColumns::ProcEndRange) ||
               validDateRange(index, FilterColumns::ProcEndDate, FilterColumns::ProcEndRangeType);
    case 15: {
        if (!flag(FilterColumns::ProcessDurationChecked))
            return true;
        // Example: 5400 seconds is 1.5 hours; with a limit of 1, type 0 (more than) passes and
        // type 2 (equal) fails, because the limit is whole hours from toUInt.
        const double hours = raw.toUInt() / 3600.0;
        const double limit = double(m_filter.value(FilterColumns::Duration).toUInt());
        switch (m_filter.value(FilterColumns::DurationType).toInt()) {
        case 0:
            return hours > limit;
        case 1:
            return hours < limit;
        case 2:
            return hours == limit;
        default:
            return true;
        }
    }
    case 16:
        // Column 16 must pass both the start and the end criteria.
        if (flag(FilterColumns::StartRange) &&
            !validDateRange(index, FilterColumns::StartDate, FilterColumns::StartRangeType))
            return false;
        return !flag(FilterColumns::EndRangeChecked) ||
               validDateRange(index, FilterColumns::EndDate, FilterColumns::EndRangeType);
    default:
        return true;
    }
}

bool BaseProcessDataProxyModel::validDateRange(const QModelIndex& index, FilterColumns dateCriterion,
                                               FilterColumns comparison) const {
    // Cut to the minute: 3725 becomes 3720.
    const quint32 time = index.data(Qt::UserRole).toUInt() / 60 * 60;
    const QVariant date = m_filter.value(dateCriterion);
    // A QDate criterion is taken at the start of that day in local time.
    const QDateTime when = date.userType() == QMetaType::QDate ? date.toDate().startOfDay() : date.toDateTime();
    const quint32 limit = quint32(when.toSecsSinceEpoch());
    // 0 means before, 1 after and 2 equal; any other comparison passes.
    switch (m_filter.value(comparison).toInt()) {
    case 0:
        return time < limit;
    case 1:
        return time > limit;
    case 2:
        return time == limit;
    default:
        return true;
    }
}

bool BaseProcessDataProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (left.column() == 0) {
        const QString l = left.data(Qt::DisplayRole).toString(), r = right.data(Qt::DisplayRole).toString();
        // Equal display names are ordered by their UserRole values, so such rows still get a
        // definite order.
        if (l == r)
            return m_collator.compare(left.data(Qt::UserRole).toString(), right.data(Qt::UserRole).toString()) < 0;
        return m_collator.compare(l, r) < 0;
    }
    // Column 15 is compared numerically as seconds rather than as text.
    if (left.column() == 15)
        return left.data(Qt::UserRole).toUInt() < right.data(Qt::UserRole).toUInt();
    return m_collator.compare(left.data(Qt::DisplayRole).toString(), right.data(Qt::DisplayRole).toString()) < 0;
}
