/*
 * Presents a list of owned ModelFilterLayer pointers as a flat table with one row per layer. data
 * and setData read and write the layer behind the row, chosen by column. UseTypeColumn and
 * PlaceholderColumn give nothing here, and setting them is refused. addFilterLayer appends rows at
 * the end. removeRows deletes the layers of its rows, and the destructor deletes whatever remains.
 */
#include "filters/FilterModel.h"

#include "filters/FilterMetaTypes.h"
#include "filters/ModelFilterLayer.h"

#include <QDebug>

// Registering here makes the meta-type names known before any cell is read or sent through a
// signal.
FilterModel::FilterModel(QObject* parent) : QAbstractTableModel(parent) { registerFilterMetaTypes(); }

FilterModel::~FilterModel() { qDeleteAll(m_layers); }

// Rows have no children, which keeps the table flat.
int FilterModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_layers.size(); }

int FilterModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant FilterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QStringLiteral("Vertical placeholder header");
    switch (section) {
    case NameColumn:
        return tr("Filter name");
    case LayerColumn:
        return tr("Filter Data");
    case CriteriaColumn:
        return tr("Filter Criteria");
    case FirstCriterionColumn:
        return tr("First Filter Criterion");
    case UseTypeColumn:
        return tr("Filter Type");
    default:
        return tr("Horizontal placeholder header");
    }
}

Qt::ItemFlags FilterModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Also rejects indexes that have a parent and rows past the list, such as a stale index held after
// a removal.
bool FilterModel::isValidRow(const QModelIndex& index) const {
    return index.isValid() && !index.parent().isValid() && index.row() >= 0 && index.row() < m_layers.size();
}

QVariant FilterModel::data(const QModelIndex& index, int role) const {
    // Only display and user role give data, and both give the same values.
    if (!isValidRow(index) || (role != Qt::DisplayRole && role != Qt::UserRole))
        return QVariant();
    ModelFilterLayer* layer = m_layers.at(index.row());
    switch (index.column()) {
    case NameColumn:
        return layer->name;
    case LayerColumn:
        return QVariant::fromValue(layer);
    case CriteriaColumn:
        return QVariant::fromValue(layer->criteria);
    case FirstCriterionColumn:
        // An empty list gives a default-built criterion: column -1 and evaluator -1, which accepts
        // logs as unknown and lets pass.
        return QVariant::fromValue(layer->criteria.isEmpty() ? FilterCriterion() : layer->criteria.first());
    default:
        qWarning() << "attempted to access unhandled FilterModel column" << index.column();
        return QVariant();
    }
}

// The role is not checked: any role writes, and that same role is reported in dataChanged.
bool FilterModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!isValidRow(index))
        return false;
    ModelFilterLayer* layer = m_layers.at(index.row());
    switch (index.column()) {
    case NameColumn:
        layer->name = value.toString();
        break;
    case CriteriaColumn:
        // A variant that holds no criteria list gives an empty list, which clears the layer's
        // criteria.
        layer->criteria = value.value<QList<FilterCriterion>>();
        break;
    case FirstCriterionColumn:
        // With no criteria yet, the value becomes the list's first element instead of replacing
        // one.
        if (layer->criteria.isEmpty())
            layer->criteria.append(value.value<FilterCriterion>());
        else
            layer->criteria.first() = value.value<FilterCriterion>();
        break;
    default:
        qWarning() << "attempted to set unhandled filter column" << index.column();
        return false;
    }
    emit dataChanged(index, index, {role});
    return true;
}

bool FilterModel::addFilterLayer(ModelFilterLayer* layer) {
    // The new row's number is the old size: with 3 layers, row 3 is announced and then appended.
    beginInsertRows(QModelIndex(), m_layers.size(), m_layers.size());
    m_layers.append(layer);
    endInsertRows();
    return true;
}

bool FilterModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || count <= 0 || row < 0)
        return true;
    // Clamped to the last row: row 2 and count 5 on 4 layers gives last 6, which is cut to 3, so
    // rows 2 and 3 go.
    int last = row + count - 1;
    if (last >= m_layers.size()) {
        qWarning() << "caught range out of bounds while removing row" << last << "from size of filter list"
                   << m_layers.size();
        last = m_layers.size() - 1;
    }
    // A start past the end, such as row 5 on 4 layers, removes nothing and still reports true.
    if (row > last)
        return true;
    beginRemoveRows(QModelIndex(), row, last);
    // Removing from the back keeps each index r pointing at its original row while the list
    // shrinks.
    for (int r = last; r >= row; --r)
        delete m_layers.takeAt(r);
    endRemoveRows();
    return true;
}
