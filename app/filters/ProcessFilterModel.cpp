/*
 * A list model of FilterData rows backed by a JsonListFile. The constructor puts a "None" row
 * first and appends the file's filters. setData, removeRows and the insert slots change the rows
 * and then rewrite the file from row 1 onward. Names are made unique through UniqueName against
 * every other row, "None" included.
 */
#include "filters/ProcessFilterModel.h"

#include "filters/FilterMetaTypes.h"
#include "filters/UniqueName.h"
#include "vtlib/base/VtException.h"

#include <QJsonArray>

ProcessFilterModel::ProcessFilterModel(const QString& path, QObject* parent)
    : QAbstractListModel(parent), m_file(path, VT_LOCATION("filters/ProcessFilterModel")) {
    registerFilterMetaTypes();
    FilterData none;
    none.insert(FilterColumns::FilterName, QStringLiteral("None"));
    m_rows.append(none);
    populate();
}

void ProcessFilterModel::populate() {
    QJsonArray array;
    // A file that cannot be opened leaves only the None row.
    if (!m_file.read(array))
        return;
    QList<FilterData> read;
    for (const QJsonValue& element : array)
        read.append(FilterData::fromJson(element.toObject()));
    // An empty or damaged file adds nothing, so no empty insert is announced.
    if (read.isEmpty())
        return;
    // Example: with only None present and three filters read, rows 1 to 3 are announced.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + read.size() - 1);
    m_rows.append(read);
    endInsertRows();
}

void ProcessFilterModel::saveFilters() {
    QJsonArray array;
    for (int row = 1; row < m_rows.size(); ++row)
        array.append(m_rows.at(row).toJson());
    m_file.write(array);
}

int ProcessFilterModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows.size(); }

QVariant ProcessFilterModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const FilterData& row = m_rows.at(index.row());
    if (role == Qt::UserRole)
        return QVariant::fromValue(row);
    if (role == Qt::DisplayRole)
        return row.value(static_cast<FilterColumns>(index.column()));
    return QVariant();
}

bool ProcessFilterModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Row 0 is refused here.
    if (index.row() <= 0 || index.row() >= m_rows.size())
        return false;
    // A value that is not a FilterData replaces the row with an empty FilterData whose name still
    // goes through validation.
    FilterData data = value.canConvert<FilterData>() ? value.value<FilterData>() : FilterData();
    data.insert(FilterColumns::FilterName,
                getValidatedFilterName(data.value(FilterColumns::FilterName).toString(), index.row()));
    m_rows[index.row()] = data;
    emit dataChanged(index, index, {role});
    saveFilters();
    return true;
}

bool ProcessFilterModel::removeRows(int row, int count, const QModelIndex& parent) {
    const int first = qMax(row, 0);
    // Clamped to existing rows; for example, row 2 with count 10 over 5 rows removes rows 2 to 4.
    // The file is rewritten and true is returned even when nothing was removed.
    const int last = qMin(row + count - 1, m_rows.size() - 1);
    if (!parent.isValid() && first <= last) {
        beginRemoveRows(parent, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }
    saveFilters();
    return true;
}

void ProcessFilterModel::insertNewData(FilterData data, bool canSave) {
    // -1 matches no row, so the new name is checked against every existing row.
    data.insert(FilterColumns::FilterName, getValidatedFilterName(data.value(FilterColumns::FilterName).toString(), -1));
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(data);
    endInsertRows();
    if (canSave)
        saveFilters();
}

void ProcessFilterModel::insertNewListData(QList<FilterData> list, bool canSave) {
    // Names in the list are appended as given, without going through getValidatedFilterName.
    if (!list.isEmpty()) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + list.size() - 1);
        m_rows.append(list);
        endInsertRows();
    }
    if (canSave)
        saveFilters();
}

bool ProcessFilterModel::filterNameExists(const QString& name, int row) const {
    for (int r = 0; r < m_rows.size(); ++r) {
        if (r != row && m_rows.at(r).value(FilterColumns::FilterName).toString() == name)
            return true;
    }
    return false;
}

QString ProcessFilterModel::getValidatedFilterName(const QString& name, int row) const {
    return UniqueName::make(name, [&](const QString& candidate) { return filterNameExists(candidate, row); });
}

QModelIndex ProcessFilterModel::indexOfData(const QVariant& value, int column) const {
    for (int r = 0; r < m_rows.size(); ++r) {
        const QModelIndex candidate = index(r, column);
        // Compares display values; the first matching row wins, and an invalid index means no
        // match.
        if (candidate.isValid() && data(candidate, Qt::DisplayRole) == value)
            return candidate;
    }
    return QModelIndex();
}
