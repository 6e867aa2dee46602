/*
 * Presents one mask list of a CPModelMapper as a flat, parentless item model. The mapper supplies
 * the row and column counts and turns each list position into an index of its item model and back.
 * Structural changes arrive only as whole resets: mappingChanged runs refreshModel, which resets
 * the list and announces the mapper's selected row again. The mapper's selectionChanged is
 * filtered by list type and re-emitted with the previous index kept in m_selected. Edits,
 * additions, removals and mask values are all handed to the mapper. setSourceModel must be called
 * once, with the mapper's own model.
 */
#include "sites/CPProxyModel.h"

#include "sites/CPModelMapper.h"
#include "sites/MaskItemRole.h"

#include <QCursor>
#include <QItemSelection>
#include <QDebug>
#include <QToolTip>

CPProxyModel::CPProxyModel(CPModelMapper* mapper, CPViewType type, QObject* parent)
    : QAbstractProxyModel(parent), m_mapper(mapper), m_type(type) {
    // Only the selection signal is connected here; mappingChanged is connected once a source is
    // set, so no reset runs on a list without one.
    connect(m_mapper, &CPModelMapper::selectionChanged, this, &CPProxyModel::forwardSelectionSignal);
}

void CPProxyModel::setSourceModel(QAbstractItemModel* model) {
    // Rejects a second call, a null model, or any model other than the mapper's, because every
    // position comes from the mapper's index of that model.
    if (m_sourceSet || !model || model != m_mapper->model()) {
        qWarning() << "CPProxyModel can only be setup one time and have to be using the exact same model that the "
                      "mapper use!";
        return;
    }
    beginResetModel();
    QAbstractProxyModel::setSourceModel(model);
    // Only the mapper's rebuilds change the list: it resets the model on mappingChanged.
    connect(m_mapper, &CPModelMapper::mappingChanged, this, &CPProxyModel::refreshModel);
    m_sourceSet = true;
    endResetModel();
}

void CPProxyModel::rebind(CPModelMapper* mapper) {
    beginResetModel();
    // Drops every connection from the old mapper, so its later signals no longer reach this list.
    disconnect(m_mapper, nullptr, this, nullptr);
    m_mapper = mapper;
    connect(m_mapper, &CPModelMapper::selectionChanged, this, &CPProxyModel::forwardSelectionSignal);
    connect(m_mapper, &CPModelMapper::mappingChanged, this, &CPProxyModel::refreshModel);
    QAbstractProxyModel::setSourceModel(mapper->model());
    m_sourceSet = true;
    m_selected = QPersistentModelIndex();
    endResetModel();
    // The second reset from refreshModel emits selectionChanged for the new mapper's selected row
    // with an invalid previous index.
    refreshModel();
}

QModelIndex CPProxyModel::index(int row, int column, const QModelIndex& parent) const {
    // Bounds-checked against the mapper's counts, so a row of -1 (no selection) yields an invalid
    // index rather than a dangling one.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex CPProxyModel::parent(const QModelIndex&) const {
    return QModelIndex();
}

int CPProxyModel::rowCount(const QModelIndex& parent) const {
    // Zero rows until a source is set, so an attached view sees an empty list instead of asking an
    // unbound mapper.
    return parent.isValid() || !m_sourceSet ? 0 : m_mapper->getRowCount(m_type);
}

int CPProxyModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_mapper->getColCount(m_type);
}

QModelIndex CPProxyModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid() || proxyIndex.parent().isValid() || proxyIndex.model() != this)
        return QModelIndex();
    return m_mapper->getSrcPos(proxyIndex.row(), proxyIndex.column(), m_type);
}

QModelIndex CPProxyModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceModel())
        return QModelIndex();
    const QPair<int, int> pos = m_mapper->getProxyPos(sourceIndex, m_type);
    // A negative row from getProxyPos means the source index does not belong to this list.
    return pos.first >= 0 ? index(pos.first, pos.second) : QModelIndex();
}

// Both selection mappings return empty; the selection is tracked by row through select() and the
// mapper instead.
QItemSelection CPProxyModel::mapSelectionFromSource(const QItemSelection&) const {
    qWarning() << "mapSelectionFromSource is not useful in our case. Clearing the default function to avoid confusion";
    return QItemSelection();
}

QItemSelection CPProxyModel::mapSelectionToSource(const QItemSelection&) const {
    qWarning() << "mapSelectionToSource is not useful in our case. Clearing the default function to avoid confusion";
    return QItemSelection();
}

QVariant CPProxyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const int count = orientation == Qt::Vertical ? rowCount() : columnCount();
    if (section < 0 || section >= count)
        return QVariant();
    return QAbstractProxyModel::headerData(section, orientation, role);
}

QVariant CPProxyModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    const QModelIndex source = mapToSource(index);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (index.column() != 0)
            return QVariant();
        // The name role is picked by m_type, which relies on the enum values 0 to 3 in this order.
        // Columns other than 0 show no text.
        static const int nameRoles[4] = {WorkbenchNameRole, RobustNameRole, MPNameRole, TimeNameRole};
        return source.sibling(source.row(), 0).data(nameRoles[m_type]);
    }
    if (role == Qt::ToolTipRole && m_type == CPWorkbench) {
        // Read from column 0 of the source row: only when the value is valid and equals 0 does the
        // workbench show the warning; otherwise the tooltip is an empty string.
        const QVariant flags = source.sibling(source.row(), 0).data(255);
        return flags.isValid() && flags.toInt() == 0
                   ? tr("Uncombined mode no longer supported, workbench cannot be edited")
                   : QString();
    }
    return source.data(role);
}

bool CPProxyModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    // The mapper receives only the list type and the new name, not the row; the base setData still
    // runs afterwards.
    if (!index.parent().isValid() && (role == Qt::DisplayRole || role == Qt::EditRole))
        m_mapper->modifyCurMaskName(m_type, value);
    return QAbstractProxyModel::setData(index, value, role);
}

QModelIndex CPProxyModel::indexByID(unsigned id) const {
    const int row = m_mapper->findRowByID(m_type, id);
    // An id that is not in the list falls back to row 0.
    return index(row < 0 ? 0 : row, 0);
}

QModelIndex CPProxyModel::getSelectedIndex() const {
    return index(m_mapper->getSelectedRow(m_type), 0);
}

bool CPProxyModel::addRow(const QString& name, const QMap<int, QVariant>& data) {
    if (!m_mapper->addNewRow(name, data, m_type))
        return false;
    if (m_type == CPWorkbench)
        emit wbRowAdded(int(getSelectedIndex().data(WorkbenchIdRole).toUInt()));
    return true;
}

bool CPProxyModel::removeRow(const QModelIndex& index) {
    // Read before the removal, since the row holds a different item, or none, afterwards.
    const int id = int(index.data(WorkbenchIdRole).toUInt());
    if (!index.isValid() || !m_mapper->removeRow(index.row(), m_type))
        return false;
    if (m_type == CPWorkbench)
        emit wbRowRemoved(id);
    return true;
}

QVariant CPProxyModel::getMaskData(CurveType curve, double frequency) const {
    return m_mapper->getCurMaskData(m_type, curve, frequency);
}

bool CPProxyModel::modifyMaskData(CurveType curve, const QVariant& value, double frequency) {
    return m_mapper->modifyCurMaskData(m_type, curve, value, frequency);
}

void CPProxyModel::select(const QModelIndex& newSelection, const QModelIndex&) {
    // Selection works by row alone; a column other than 0 only triggers a warning.
    m_mapper->selectRow(newSelection.row(), m_type);
    if (newSelection.column() != 0)
        qWarning() << "Unexpected mask selection on operation column" << newSelection.column();
}

void CPProxyModel::handleOperationClick(const QModelIndex& index) {
    // Column 0 holds the name and row 0 offers no operations; column 1 removes the row, and column
    // 2 of a robust filter shows its tooltip at the cursor.
    if (!index.isValid() || index.column() == 0 || index.row() == 0)
        return;
    if (index.column() == 1)
        removeRow(index);
    else if (index.column() == 2 && m_type == CPRobustFilter)
        QToolTip::showText(QCursor::pos(), index.data(Qt::ToolTipRole).toString());
}

void CPProxyModel::refreshModel() {
    beginResetModel();
    endResetModel();
    // After a reset the old index is meaningless, so the previous index sent is invalid.
    const QModelIndex current = index(m_mapper->getSelectedRow(m_type), 0);
    m_selected = current;
    emit selectionChanged(current, QModelIndex());
}

void CPProxyModel::forwardSelectionSignal(int row, CPViewType type) {
    if (type != m_type)
        return;
    const QModelIndex current = index(row, 0);
    // The previous index is read from m_selected before it is overwritten.
    emit selectionChanged(current, m_selected);
    m_selected = current;
}
