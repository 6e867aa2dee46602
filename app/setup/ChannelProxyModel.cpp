/*
 * Shows a sorted, filtered and checkable list of channels over another proxy model.
 * filterAcceptsRow keeps the rows whose key text equals the filter text, and data builds each
 * channel's display text and flags channel board mismatches. Check states live only in this proxy,
 * as persistent source indexes: a set answers lookups and a list keeps the order of checking.
 * flags reads that set against maximum to stop further checks once the limit is reached, and
 * setData updates both containers and then emits checkedChanged and dataChanged.
 */
#include "setup/ChannelProxyModel.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "recordings/RecordingRowMetaTypes.h"

#include <QPixmap>

namespace CC = ChannelDataCols;

ChannelProxyModel::ChannelProxyModel(QSortFilterProxyModel* source, QObject* parent)
    : QSortFilterProxyModel(parent) {
    qRegisterMetaType<Qt::CheckState>("Qt::CheckState"); // for queued receivers of checkedChanged
    // Sorting is requested before the source is set, so rows are ordered by column 0, ascending,
    // as soon as they arrive.
    sort(0, Qt::AscendingOrder);
    setSourceModel(source);
}

void ChannelProxyModel::setFilter(QString text) {
    m_filterText = std::move(text);
    invalidateFilter();
}

bool ChannelProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* m = sourceModel();
    if (!m)
        return false;
    // A child row is keyed by its parent's first column, so all channels of one recording are kept
    // or dropped together; a top-level row is keyed by its own first column.
    const QModelIndex key = sourceParent.isValid() ? m->index(sourceParent.row(), 0)
                                                   : m->index(sourceRow, 0, sourceParent);
    return key.data(Qt::DisplayRole).toString() == m_filterText;
}

Qt::ItemFlags ChannelProxyModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    if (!index.isValid() || index.column() != 0)
        return f;
    const QModelIndex src = mapToSource(index);
    // A channel that is switched off is disabled and cannot be checked.
    if (!src.sibling(src.row(), CC::ChanOn).data(Qt::UserRole).toBool())
        return f & ~Qt::ItemIsEnabled;
    // A negative maximum means no limit. Below the limit, every channel that is on stays
    // checkable.
    if (maximum < 0 || m_checked.size() != maximum)
        return f | Qt::ItemIsUserCheckable;
    // At the limit only the checked channels stay enabled, so they can be unchecked: with maximum
    // 2 and two checked, a third channel is disabled.
    if (m_checked.contains(QPersistentModelIndex(src)))
        return f | Qt::ItemIsUserCheckable;
    return f & ~Qt::ItemIsEnabled;
}

QVariant ChannelProxyModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    const QModelIndex src = mapToSource(index);
    if (role == Qt::CheckStateRole)
        return m_checked.contains(QPersistentModelIndex(src)) ? Qt::Checked : Qt::Unchecked;
    const auto cell = [&src](int column) { return src.sibling(src.row(), column).data(Qt::UserRole); };
    const bool on = src.isValid() && cell(CC::ChanOn).toBool();
    const QString tag = cell(CC::ChanTag).toString();
    // The warning tooltip and icon appear only for channels that are on and whose tag the parent
    // recording's channel map reports as mismatched.
    if (on && (role == Qt::ToolTipRole || role == Qt::DecorationRole)) {
        const QModelIndex rec = src.parent();
        const ChannelMap map = rec.isValid()
                                   ? rec.sibling(rec.row(), RecordingDataCol::ChannelMapCol).data().value<ChannelMap>()
                                   : ChannelMap();
        if (map.channelBoardMismatch(tag.toStdString())) {
            if (role == Qt::ToolTipRole)
                return tr("Unsupported channel board");
            return QPixmap(QStringLiteral(":/icons/fugue/exclamation-small.png"));
        }
    }
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && src.isValid()) {
        // A channel that is off shows "<tag> - N/A", a type 0 channel shows "<tag> - [<dipole
        // length> m]", and any other channel shows "<tag> - (<sensor name> - <serial>)".
        if (!on)
            return tag + QStringLiteral(" - N/A");
        bool ok = false;
        const int type = cell(CC::ChanTypeCol).toInt(&ok);
        if (ok && type == 0)
            return tag + QStringLiteral(" - [") + cell(CC::ChanDipoleLength).toString() + QStringLiteral(" m]");
        QString sensorName = cell(CC::ChanSensorTypeName).toString();
        if (sensorName.isEmpty()) // rows that compute the name keep none stored
            sensorName = src.sibling(src.row(), CC::ChanSensorTypeName).data().toString();
        return tag + QStringLiteral(" - (") + sensorName + QStringLiteral(" - ") +
               QString::number(cell(CC::ChanSensorSerial).toInt()) + QLatin1Char(')');
    }
    return QSortFilterProxyModel::data(index, role);
}

bool ChannelProxyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    const QPersistentModelIndex src(mapToSource(index));
    bool ok = false;
    const int raw = value.toInt(&ok);
    // A value that does not parse counts as unchecked; a partly checked state also falls to the
    // removal branch, since only Checked is added.
    const Qt::CheckState state = ok ? Qt::CheckState(raw) : Qt::Unchecked;
    if (state == Qt::Checked) {
        // The order list gains an entry only on the first check, so checking the same channel
        // again does not repeat it.
        if (!m_checked.contains(src))
            m_checkOrder.append(src);
        m_checked.insert(src);
    } else {
        m_checked.remove(src);
        m_checkOrder.removeAll(src);
    }
    // Both signals are emitted on every call, even when the state has not changed.
    emit checkedChanged(src, state);
    emit dataChanged(index, index);
    return true;
}
