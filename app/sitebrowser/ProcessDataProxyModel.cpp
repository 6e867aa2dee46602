/*
 * Narrows the site tree to the techniques whose bits are set. MT, CSAMT and TDEM site and
 * workbench rows pass only when their technique's bit is in m_bits. Top-level columns are kept by
 * technique range. Since the bits start at zero, setTechniqueFilter must run before any technique
 * row shows.
 */
#include "sitebrowser/ProcessDataProxyModel.h"

#include "sitebrowser/ProcessDataRoles.h"

void ProcessDataProxyModel::setTechniqueFilter(unsigned bits) {
    m_bits = bits;
    // invalidate re-runs both the row and the column filters, so new bits take effect at once.
    invalidate();
}

bool ProcessDataProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const int type = sourceModel()->index(sourceRow, 0, sourceParent).data(NodeTypeRole).toInt();
    // Stays 0 for root and JEX rows, which skip the technique test and face the base filter alone.
    // E.g. with bits MT|TDEM (5) a CSAMT site needs 2; since 5 & 2 is 0, the row is dropped.
    unsigned needed = 0;
    if (type == MTSiteNodeType || type == MTWorkbenchNodeType)
        needed = MT;
    else if (type == CSAMTSiteNodeType || type == CSAMTWorkbenchNodeType)
        needed = CSAMT;
    else if (type == TDEMSiteNodeType || type == TDEMWorkbenchNodeType)
        needed = TDEM;
    if (needed && !(m_bits & needed))
        return false;
    return BaseProcessDataProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

bool ProcessDataProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const {
    // An invalid parent means the cells of top-level rows; the technique column ranges apply there
    // only.
    if (!sourceParent.isValid()) {
        if (sourceColumn == NameColumn || (sourceColumn >= StartColumn && sourceColumn <= DurationColumn))
            return true;
        if ((sourceColumn >= ReferenceColumn && sourceColumn <= TipperColumn) || sourceColumn == ProcessedColumn)
            return m_bits & MT;
        if (sourceColumn >= EChannelColumn && sourceColumn <= DipoleLengthColumn)
            return m_bits & CSAMT;
        if (sourceColumn >= TdemChannelColumn && sourceColumn <= TxFrequencyColumn)
            return m_bits & TDEM;
        if (sourceColumn == ConcreteSiteColumn || sourceColumn == SiteColumn)
            return false;
        return QSortFilterProxyModel::filterAcceptsColumn(sourceColumn, sourceParent);
    }
    // Under a site, columns 0 and 1 always pass and column 2 only for MT.
    if (sourceColumn == 0 || sourceColumn == 1)
        return true;
    if (sourceColumn == 2)
        return m_bits & MT;
    return QSortFilterProxyModel::filterAcceptsColumn(sourceColumn, sourceParent);
}
