/*
 * Filters the process-data tree for the site controller. MT site nodes are always hidden, JEX site
 * nodes show only under the JEX recording filter, and a node-type list can restrict the rest. A
 * row is then matched either by a case-insensitive substring of its name or by exact equality with
 * a sensor serial, instrument id or recording id read from the site object or the row's columns.
 * setFilter and setDataNodeFilter store their state and invalidate, so every row is judged again
 * by filterAcceptsRow.
 */
#include "sitebrowser/SiteControllerProxyModel.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "procmeta/TechniqueComponents.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sites/ProcessSite.h"

#include <QRegExp>

using namespace ChannelDataCols;
using namespace RecordingDataCol;

SiteControllerProxyModel::SiteControllerProxyModel(ProcessDataModel* model, QObject* parent)
    : QSortFilterProxyModel(parent), m_model(model) {
    setSourceModel(model);
}

void SiteControllerProxyModel::setFilter(const QString& text, SiteControllerFilter kind) {
    if (kind == ByName) {
        setFilterKeyColumn(0);
        // FixedString treats the text literally, so characters such as "." or "*" match only
        // themselves inside the name.
        setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    }
    m_kind = kind;
    m_text = text;
    invalidate();
}

void SiteControllerProxyModel::setDataNodeFilter(const QList<int>& types) {
    // Type 0 is always kept, and the list is non-empty from here on, so the type check in
    // filterAcceptsRow applies from then on.
    m_types = QList<int>{0} + types;
    invalidate();
}

bool SiteControllerProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* source = sourceModel();
    // A child row is judged by the type and site object of its parent site row; a top-level row is
    // judged by its own column 0.
    const QModelIndex site = sourceParent.isValid() ? sourceParent : source->index(sourceRow, 0);
    const int type = site.data(NodeTypeRole).toInt();
    if (type == MTSiteNodeType)
        return false;
    if (type == JEXSiteNodeType && m_kind != ByJexRecording)
        return false;
    if (!m_types.isEmpty() && !m_types.contains(type))
        return false;
    if (m_kind == ByName)
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);

    // This can be null; hasChannel then answers false, so the site-based filters add no
    // candidates.
    const auto siteObject = site.sibling(site.row(), SiteColumn).data(Qt::UserRole).value<QSharedPointer<ProcessSite>>();
    const auto rowValue = [&](int column) {
        return source->index(sourceRow, column, sourceParent).data(Qt::UserRole).toString();
    };
    const auto hasChannel = [&](ProcessingComponents c) {
        return siteObject &&
               siteObject->procmetaHandler().getData().channels.contains(
                   siteObject->procmetaHandler().getData().getEquivalentChan(c));
    };
    QStringList candidates;
    switch (m_kind) {
    case BySensorSerial:
        if (hasChannel(CsamtH))
            candidates << siteObject->getChanData(CsamtH, ChanSensorSerial, Qt::DisplayRole).toString();
        break;
    case ByInstrumentId:
        // E and H may be recorded by two receivers; a site uses the calibrations of both.
        if (hasChannel(CsamtH))
            candidates << siteObject->getRecData(CsamtE, InstrumentID, Qt::DisplayRole).toString()
                       << siteObject->getRecData(CsamtH, InstrumentID, Qt::DisplayRole).toString();
        break;
    case ByERecording:
        candidates << rowValue(EChannelColumn);
        break;
    case ByHRecording:
        candidates << rowValue(HChannelColumn) << rowValue(TdemChannelColumn);
        break;
    case ByAnyRecording:
        candidates << rowValue(EChannelColumn) << rowValue(HChannelColumn) << rowValue(TdemChannelColumn)
                   << rowValue(JexRecordingColumn);
        break;
    case ByJexRecording:
        if (hasChannel(JexChan))
            candidates << siteObject->getRecData(JexChan, UniqueID, Qt::DisplayRole).toString();
        break;
    default:
        break;
    }
    // Unlike the name filter, this comparison is exact and case-sensitive. The text "12" does not
    // match "123". An empty text accepts every row that passed the type checks.
    return m_text.isEmpty() || candidates.contains(m_text);
}
