/*
 * Sits over a RecordingProxyModel and shows the chosen recordings for batch editing. It keeps
 * either the recording columns or the columns of one named channel, chosen by recording type and
 * edit mode. In channel modes, each top-level cell stands in for the matching cell of the channel
 * row whose tag equals m_channel. Edits never reach the source directly. They collect in
 * m_pending, keyed by persistent RecordingModel indexes, and data() shows them in bold blue.
 * commitChanges writes them through the RecordingModel, saves each touched recording, and rolls
 * back the recordings whose save fails.
 */
#include "recordings/MultiRecEditorProxyModel.h"

#include "recordings/ChannelDataItem.h"
#include "recordings/EnumCell.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"

#include "calibration/SensorModel.h"
#include "common/ChannelDataCols.h"
#include "common/ItemStatus.h"
#include "common/RecordingDataCol.h"
#include "common/SaveJsonCode.h"
#include "common/VeltropUtil.h"

#include "vtlib/base/ReceiverTypes.h"

#include <QBrush>
#include <QFont>
#include <QHash>
#include <cstring>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// Columns shown per recording type: MT, CSAMT, JEX, TDEM (the RecordingType order).
struct ColumnRow {
    // The source column number, shared by the recording and channel column spaces.
    int column;
    // Indexed directly by the RecordingType value, so filterColsByRecType allows only types from
    // MT to TDEM.
    bool byType[4];
};

constexpr ColumnRow kRecordingColumns[] = {
    {RC::StationName, {true, false, true, true}}, {RC::SurveyName, {true, true, true, true}},
    {RC::CompanyName, {true, true, true, true}},  {RC::Operators, {true, true, true, true}},
    {RC::SiteStatus, {true, true, true, true}},   {RC::RxType, {true, true, true, true}},
    {RC::InstrumentID, {true, true, true, true}}, {RC::Declination, {true, true, true, true}},
};
constexpr ColumnRow kElectricColumns[] = {
    {CC::ChanTag, {true, true, false, false}},
    {CC::ChanModel, {true, true, false, false}},
    {CC::ChanDipoleLengthPos, {true, false, false, false}},
    {CC::ChanDipoleLengthNeg, {true, false, false, false}},
    {CC::ChanPolarityInverted, {true, true, false, false}},
    {CC::ChanAzimuth, {true, false, false, false}},
    {CC::ChanDipoleLength, {false, true, false, false}},
};
constexpr ColumnRow kMagneticColumns[] = {
    {CC::ChanTag, {true, true, true, true}},
    {CC::ChanSensorTypeIdx, {true, true, true, true}},
    {CC::ChanSensorSerial, {true, true, true, true}},
    {CC::ChanPolarityInverted, {true, true, true, true}},
    {CC::ChanAzimuth, {true, true, false, false}},
};

// Example: for TDEM, the magnetic table gives ChanTag, ChanSensorTypeIdx, ChanSensorSerial and
// ChanPolarityInverted, but not ChanAzimuth.
template <size_t N> QList<int> columnsFor(const ColumnRow (&rows)[N], int type) {
    QList<int> columns;
    for (const ColumnRow& row : rows)
        if (row.byType[type])
            columns << row.column;
    return columns;
}

QString receiverName(const QVariant& v) {
    bool ok = false;
    const int type = v.toInt(&ok);
    if (!ok || type < 0 || type >= RECEIVER_TYPE_COUNT)
        return QObject::tr("Unknown");
    const char* name = receiverArray[type].commercialName;
    // strnlen is bounded by the size of the field, so a name that fills it without a terminator
    // stops at the field's end.
    return QString::fromLatin1(name, static_cast<int>(strnlen(name, sizeof receiverArray[type].commercialName)));
}

// The status a value stands for; -1 for a value outside 0 to 2 (shown as it is).
int statusOf(const QVariant& v) {
    const int status = enumCellValue<ItemStatus>(v, ITEM_UNAPPROVED);
    return status >= ITEM_UNAPPROVED && status <= ITEM_REJECTED ? status : -1;
}

// Default rows that exist only to supply header text through headerData.
const RecordingDataItem& recordingHeaders() {
    static const RecordingDataItem item(RecordingItem, nullptr);
    return item;
}

const ChannelDataItem& channelHeaders() {
    static const ChannelDataItem item(QString(), ChannelItem, nullptr);
    return item;
}

} // namespace

MultiRecEditorProxyModel::MultiRecEditorProxyModel(RecordingProxyModel* source, QSet<QString> recordingIds,
                                                   QObject* parent)
    : QSortFilterProxyModel(parent), m_ids(std::move(recordingIds)), m_sensors(new SensorModel()) {
    // The sensor model is parented to the proxy, which deletes it. It is used only to turn sensor
    // type indexes into names.
    m_sensors->setParent(this);
    setSourceModel(source);
    // MT columns apply until the editor sets the real type.
    filterColsByRecType(REC_TYPE_MT);
}

MultiRecEditorProxyModel::~MultiRecEditorProxyModel() = default;

void MultiRecEditorProxyModel::filterColsByRecType(RecordingType type) {
    m_recCols.clear();
    m_elecCols.clear();
    m_magCols.clear();
    // For a type outside MT to TDEM, all three column lists stay empty and m_channelEditing keeps
    // its earlier value.
    if (type >= REC_TYPE_MT && type <= REC_TYPE_TDEM) {
        m_recCols = columnsFor(kRecordingColumns, type);
        m_elecCols = columnsFor(kElectricColumns, type);
        m_magCols = columnsFor(kMagneticColumns, type);
        m_channelEditing = type == REC_TYPE_MT;
    }
    invalidate();
}

void MultiRecEditorProxyModel::setMode(EditMode mode) {
    m_mode = mode;
    invalidate();
}

void MultiRecEditorProxyModel::setChannel(QString tag) {
    m_channel = std::move(tag);
    invalidate();
}

const QList<int>& MultiRecEditorProxyModel::currentColumns() const {
    static const QList<int> none;
    switch (m_mode) {
    case EditRecordingInfo: return m_recCols;
    case EditElectricChannels: return m_elecCols;
    case EditMagneticChannels: return m_magCols;
    }
    return none;
}

bool MultiRecEditorProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex&) const {
    return currentColumns().contains(sourceColumn);
}

bool MultiRecEditorProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid())
        return true; // channel rows stay reachable for the channel lookup
    // An empty id set accepts every recording; otherwise the id is read from column 0.
    if (m_ids.isEmpty())
        return true;
    return m_ids.contains(sourceModel()->index(sourceRow, 0).data(Qt::DisplayRole).toString());
}

// Returns an invalid index for any index that does not belong to the recording proxy. Pending keys
// are built from the result, so they stay on the same RecordingModel cell however the proxies
// filter.
QModelIndex MultiRecEditorProxyModel::baseOfSource(const QModelIndex& sourceIndex) const {
    auto* recProxy = qobject_cast<QSortFilterProxyModel*>(sourceModel());
    if (!sourceIndex.isValid() || !recProxy || sourceIndex.model() != recProxy)
        return {};
    return recProxy->mapToSource(sourceIndex);
}

QModelIndex MultiRecEditorProxyModel::getBaseIdx(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return {};
    return baseOfSource(mapToSource(index));
}

MultiRecEditorProxyModel::ChannelCell MultiRecEditorProxyModel::channelCell(const QModelIndex& index) const {
    ChannelCell cell;
    const QModelIndex source = mapToSource(index);
    if (!source.isValid())
        return cell;
    const QAbstractItemModel* src = sourceModel();
    const QModelIndex rec = source.siblingAtColumn(0);
    const int children = src->rowCount(rec);
    // Takes the first child whose tag equals m_channel, at the same column as the cell asked for.
    // Example: with m_channel "E2", a cell at ChanAzimuth resolves to the E2 child row at
    // ChanAzimuth. An empty or absent tag leaves the source invalid.
    for (int row = 0; row < children; ++row) {
        if (src->index(row, CC::ChanTag, rec).data(Qt::DisplayRole).toString() != m_channel)
            continue;
        cell.source = src->index(row, source.column(), rec);
        cell.on = src->index(row, CC::ChanOn, rec).data(Qt::DisplayRole).toBool();
        break;
    }
    return cell;
}

QModelIndex MultiRecEditorProxyModel::targetOf(const QModelIndex& index, ChannelCell* cell) const {
    // A channel cell that is not found falls back to the recording cell itself; data() shows "---"
    // for it instead.
    if (m_mode == EditElectricChannels || m_mode == EditMagneticChannels) {
        ChannelCell found = channelCell(index);
        if (cell)
            *cell = found;
        if (found.source.isValid())
            return found.source;
    }
    return mapToSource(index);
}

QString MultiRecEditorProxyModel::sensorName(const QVariant& type) const {
    bool ok = false;
    const int id = type.toInt(&ok);
    if (!ok)
        return QString();
    // The type value is used as the sensor model's row; a value that is not a number gives an
    // empty name.
    return m_sensors->index(id, SensorModel::SensorCommercialName).data(Qt::DisplayRole).toString();
}

QVariant MultiRecEditorProxyModel::data(const QModelIndex& index, int role) const {
    // Child rows are passed through unchanged.
    if (!index.isValid() || index.parent().isValid())
        return QSortFilterProxyModel::data(index, role);

    const bool channelMode = m_mode == EditElectricChannels || m_mode == EditMagneticChannels;
    ChannelCell cell;
    const QModelIndex target = targetOf(index, &cell);
    // Display only: other roles of a missing or switched-off channel still fall through.
    if (channelMode && role == Qt::DisplayRole && (!cell.source.isValid() || !cell.on))
        return QStringLiteral("---");
    if (!target.isValid())
        return {};

    QVariant v = target.data(Qt::DisplayRole);
    // The pending value replaces the source value for display, edit and background, so a pending
    // status is coloured as it will be saved.
    const auto pending = m_pending.constFind(QPersistentModelIndex(baseOfSource(target)));
    const bool hasPending = pending != m_pending.constEnd();
    if (hasPending && (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::BackgroundRole))
        v = pending.value();

    const int column = target.column();
    switch (role) {
    case Qt::DisplayRole:
        if (m_mode == EditMagneticChannels && column == CC::ChanSensorTypeIdx)
            return sensorName(v);
        if (m_mode == EditRecordingInfo && column == RC::RxType)
            return receiverName(v);
        if (m_mode == EditRecordingInfo && column == RC::SiteStatus) {
            switch (statusOf(v)) {
            case ITEM_UNAPPROVED: return tr("Unapproved");
            case ITEM_APPROVED: return tr("Approved");
            case ITEM_REJECTED: return tr("Rejected");
            default: break;
            }
        }
        break;
    case Qt::FontRole:
        if (hasPending) {
            QFont font;
            // Weight 75 is bold in QFont's scale, and together with the blue foreground it marks
            // pending cells.
            font.setWeight(75);
            return font;
        }
        break;
    case Qt::ForegroundRole:
        if (hasPending)
            return QBrush(Qt::blue);
        break;
    case Qt::BackgroundRole:
        if (column == RC::SiteStatus && m_mode == EditRecordingInfo) {
            const int status = statusOf(v);
            if (status >= 0)
                return VeltropUtil::statusData(8, static_cast<ItemStatus>(status));
        }
        break;
    default: break;
    }
    // A pending value is returned as it is; every other role falls through to the source cell.
    if (hasPending && (role == Qt::DisplayRole || role == Qt::EditRole))
        return v;
    return target.data(role);
}

bool MultiRecEditorProxyModel::setData(const QModelIndex& index, const QVariant& value, int) {
    if (!value.isValid() || !index.isValid() || index.model() != this)
        return false;
    QModelIndex target;
    // In channel modes, a top-level cell writes to its resolved channel cell and fails when the
    // channel is missing. A child index maps straight through.
    if (m_mode == EditElectricChannels || m_mode == EditMagneticChannels) {
        if (index.parent().isValid()) {
            target = mapToSource(index);
        } else {
            target = channelCell(index).source;
            if (!target.isValid())
                return false;
        }
    } else {
        target = mapToSource(index);
    }
    const QModelIndex base = baseOfSource(target);
    if (!base.isValid())
        return false;
    const QPersistentModelIndex key(base);
    auto pending = m_pending.find(key);
    // A value that is already pending is replaced, even when it now equals the saved value, so the
    // cell stays marked until reset or commit.
    if (pending != m_pending.end()) {
        pending.value() = value;
        return true;
    }
    // A first edit equal to the current value adds nothing and still reports success.
    if (value == base.data(Qt::DisplayRole))
        return true;
    m_pending.insert(key, value);
    // Emitted only when a new key is added, which is what enables Save in the editor.
    emit unsavedChanges(true);
    return true;
}

Qt::ItemFlags MultiRecEditorProxyModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    if (!index.isValid())
        return f;
    QModelIndex target = mapToSource(index);
    const bool channelMode = m_mode == EditElectricChannels || m_mode == EditMagneticChannels;
    // Cells of a missing or switched-off channel are disabled, and the flags are judged on the
    // channel cell when one exists.
    if (channelMode && !index.parent().isValid()) {
        const ChannelCell cell = channelCell(index);
        if (!cell.source.isValid() || !cell.on)
            f &= ~Qt::ItemIsEnabled;
        if (cell.source.isValid())
            target = cell.source;
    }
    // m_channelEditing is true only for MT, so channel cells of other types stay read-only in the
    // table.
    if (channelMode && !m_channelEditing)
        f &= ~Qt::ItemIsEditable;
    const int column = target.column();
    if (target.parent().isValid()) {
        // Channel tag, model and sensor type index are not editable in the table, and receiver
        // type and instrument id are never editable. These flags do not stop setData, which
        // editSelectedRows calls directly.
        if (column == CC::ChanTag || column == CC::ChanModel || column == CC::ChanSensorTypeIdx)
            f &= ~Qt::ItemIsEditable;
    } else if (column == RC::RxType || column == RC::InstrumentID) {
        f &= ~Qt::ItemIsEditable;
    }
    return f;
}

QVariant MultiRecEditorProxyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QSortFilterProxyModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) {
        // Row headers show the recording id from column 0.
        const QModelIndex source = mapToSource(index(section, 0));
        return source.isValid() ? source.siblingAtColumn(0).data(Qt::DisplayRole).toString() : QString();
    }
    if (rowCount() == 0 || section < 0 || section >= columnCount())
        return QString();
    QModelIndex first = index(0, section);
    // In channel modes, the column is read through the first recording's first child when it has
    // one, and through the recording row otherwise.
    if (m_mode != EditRecordingInfo && rowCount(index(0, 0)) > 0)
        first = index(0, section, index(0, 0));
    const int column = mapToSource(first).column();
    if (column < 0)
        return QString();
    if (m_mode == EditRecordingInfo)
        return recordingHeaders().headerData(column);
    if (m_mode == EditMagneticChannels && column == CC::ChanSensorTypeIdx)
        return channelHeaders().headerData(CC::ChanSensorTypeName);
    return channelHeaders().headerData(column);
}

CommitResult MultiRecEditorProxyModel::commitChanges() {
    CommitResult result;
    // Nothing is written or saved when no value is pending.
    if (m_pending.isEmpty()) {
        result.status = CommitResult::NothingToSave;
        result.message = tr("There is no data to be saved");
        return result;
    }
    auto* recProxy = qobject_cast<RecordingProxyModel*>(sourceModel());
    auto* model = recProxy ? qobject_cast<RecordingModel*>(recProxy->sourceModel()) : nullptr;
    if (!model) {
        result.status = CommitResult::UnexpectedModels;
        result.message = tr("There was an issue when attempting to save changes.");
        return result;
    }

    // A recording whose save fails gets its values back, so the library never shows values
    // that are not on disk; its cells stay pending for a later try.
    QMap<int, RecordingModel::RowSnapshot> before;
    // Each recording row is snapshotted once before anything is written; a pending channel key
    // counts toward its parent recording's row.
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        if (!it.key().isValid())
            continue;
        const QModelIndex key = it.key();
        const int row = key.parent().isValid() ? key.parent().row() : key.row();
        if (!before.contains(row))
            before.insert(row, model->snapshotRow(row));
    }
    // Every pending value is written before any save, so each save sees all the edits to its
    // recording at once.
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        if (it.key().isValid())
            model->setData(it.key(), it.value(), Qt::EditRole);

    int saved = 0;
    // Saves run in ascending row order because before is a QMap.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QModelIndex rec = model->index(it.key(), 0);
        const int code = model->save(rec);
        if (code == SAVE_JSON_SUCCESS) {
            ++saved;
            continue;
        }
        // On failure the row goes back to its snapshot. m_pending is left as it is, so those cells
        // still show as pending.
        model->restoreRow(it.key(), it.value());
        result.failures << rec.siblingAtColumn(RC::StationName).data(Qt::DisplayRole).toString() +
                               QStringLiteral(" (") + rec.data(Qt::DisplayRole).toString() +
                               QStringLiteral("). Error [") +
                               tr("%1").arg(VeltropUtil::getErrMsgFromCode(static_cast<SaveJsonCode>(code))) +
                               QStringLiteral("]");
    }
    // If every pending key has become invalid, before is empty and the result still reads AllSaved
    // with a count of 0.
    if (saved == before.size()) {
        result.status = CommitResult::AllSaved;
        result.message = tr("Editions to %1 recording(s) have been saved.").arg(saved);
    } else {
        result.status = CommitResult::PartlySaved;
        result.message =
            tr("Editions of %1 out of %2 recording(s) have been saved.").arg(saved).arg(before.size());
    }
    return result;
}

void MultiRecEditorProxyModel::resetChanges() {
    // Drops every pending value without touching the source model; invalidate() makes the views
    // show the stored values again.
    m_pending.clear();
    emit unsavedChanges(false);
    invalidate();
}
