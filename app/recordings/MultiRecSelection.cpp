/*
 * Narrows a recording proxy model to the rows whose UniqueID column text is in a set of IDs, and
 * to five summary columns, and serves them read-only. setSelection replaces the set and re-runs
 * both filters. data reformats status, start date and recording type from each source cell's
 * UserRole value. Every other role and column passes through to the base proxy unchanged.
 */
#include "recordings/MultiRecSelection.h"

#include "recordings/EnumCell.h"
#include "recordings/RecordingRowMetaTypes.h"

#include "common/ItemStatus.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/VeltropUtil.h"

#include <QDate>
#include <QDateTime>

namespace RC = RecordingDataCol;

namespace {
// These are the source columns that filterAcceptsColumn keeps. The view shows them in source
// column order, not in the order listed here.
bool isShownColumn(int column) {
    return column == RC::RecordingTypeCol || column == RC::StationName || column == RC::SurveyName ||
           column == RC::StartDateTime || column == RC::SiteStatus;
}
} // namespace

MultiRecSelection::MultiRecSelection(QSortFilterProxyModel* source, QObject* parent) : QSortFilterProxyModel(parent) {
    setSourceModel(source);
}

void MultiRecSelection::setSelection(QSet<QString> ids) {
    m_selection = std::move(ids);
    // invalidate re-runs both filters so the view gains or drops rows at once; without it the old
    // set would stay on screen.
    invalidate();
}

bool MultiRecSelection::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // Only top-level rows qualify, so children of a recording row are never listed.
    if (sourceParent.isValid())
        return false;
    // Membership is tested on the display text of the row's UniqueID cell, so an empty set shows
    // no rows.
    return m_selection.contains(sourceModel()->index(sourceRow, RC::UniqueID).data(Qt::DisplayRole).toString());
}

bool MultiRecSelection::filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const {
    return !sourceParent.isValid() && isShownColumn(sourceColumn);
}

Qt::ItemFlags MultiRecSelection::flags(const QModelIndex& index) const {
    // Clearing the editable flag keeps views from opening an editor, even where the source model
    // allows edits.
    return QSortFilterProxyModel::flags(index) & ~Qt::ItemIsEditable;
}

QVariant MultiRecSelection::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QSortFilterProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const int column = source.column();
    if (role == Qt::DisplayRole || role == Qt::BackgroundRole) {
        // Formatting starts from the stored UserRole value rather than the source's display text.
        const QVariant raw = source.data(Qt::UserRole);
        if (column == RC::SiteStatus) {
            // An unreadable status falls back to ITEM_UNAPPROVED. One helper gives both the text
            // and the background, chosen by its first argument.
            const auto status = static_cast<ItemStatus>(enumCellValue<ItemStatus>(raw, ITEM_UNAPPROVED));
            return VeltropUtil::statusData(role == Qt::DisplayRole ? 0 : 8, status);
        }
        // The start shows only its date, in Qt::TextDate form; the time is dropped.
        if (role == Qt::DisplayRole && column == RC::StartDateTime)
            return raw.toDateTime().date().toString(Qt::TextDate);
        if (role == Qt::DisplayRole && column == RC::RecordingTypeCol) {
            // A value that enumCellValue cannot read counts as MT, and a value outside the listed
            // cases shows empty.
            switch (enumCellValue<RecordingType>(raw, REC_TYPE_MT)) {
            case REC_TYPE_UNKNOWN: return tr("Unknown");
            case REC_TYPE_MT: return QStringLiteral("MT");
            case REC_TYPE_CSAMT: return QStringLiteral("CSAMT");
            case REC_TYPE_JEX: return QStringLiteral("JEX");
            case REC_TYPE_TDEM: return QStringLiteral("TDEM");
            default: return QString();
            }
        }
    }
    return QSortFilterProxyModel::data(index, role);
}

QVariant MultiRecSelection::headerData(int section, Qt::Orientation orientation, int role) const {
    // The column is identified through row 0's source mapping, so with no rows the base header is
    // used. StartDateTime is retitled because its cells show only the date.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && rowCount() > 0) {
        if (mapToSource(index(0, section)).column() == RC::StartDateTime)
            return tr("Start Date");
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}
