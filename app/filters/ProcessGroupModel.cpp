/*
 * A list model of GroupData rows backed by a JsonListFile of objects holding group_name and a
 * sites array. Row 0 is a "None" group, followed by the file's groups. setData, removeRows and the
 * insert methods change rows and then rewrite the file, while populating never writes. Names are
 * kept unique through UniqueName against every other row.
 */
#include "filters/ProcessGroupModel.h"

#include "filters/FilterMetaTypes.h"
#include "filters/UniqueName.h"
#include "vtlib/base/VtException.h"

#include <QJsonArray>
#include <QJsonObject>

ProcessGroupModel::ProcessGroupModel(const QString& path, QObject* parent)
    : QAbstractListModel(parent), m_file(path, VT_LOCATION("filters/ProcessGroupModel")) {
    registerFilterMetaTypes();
    m_rows.append(GroupData(QStringLiteral("None"), QStringList()));
    populateGroups();
}

void ProcessGroupModel::populateGroups() {
    QJsonArray array;
    if (!m_file.read(array))
        return;
    QList<GroupData> read;
    for (const QJsonValue& element : array) {
        const QJsonObject object = element.toObject();
        QStringList sites;
        // A missing or non-array sites value gives an empty list; non-string entries become empty
        // strings.
        for (const QJsonValue& site : object.value("sites").toArray())
            sites.append(site.toString());
        // A missing group_name gives an empty name, which is not made unique on reading.
        read.append(GroupData(object.value("group_name").toString(), sites));
    }
    if (read.isEmpty())
        return;
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + read.size() - 1);
    m_rows.append(read);
    endInsertRows();
    // Not written back here: a file of a newer program keeps its keys, and a project in a
    // read-only folder still opens. The model's own form is written at the first change.
}

void ProcessGroupModel::saveGroups() {
    QJsonArray array;
    // Starting at 1 keeps the None group out of the file.
    for (int row = 1; row < m_rows.size(); ++row) {
        QJsonObject object;
        object.insert("group_name", m_rows.at(row).name);
        object.insert("sites", QJsonArray::fromStringList(m_rows.at(row).sites));
        array.append(object);
    }
    m_file.write(array);
}

int ProcessGroupModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows.size(); }

QVariant ProcessGroupModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::UserRole)
        return QVariant::fromValue(m_rows.at(index.row()));
    if (role == Qt::DisplayRole)
        return m_rows.at(index.row()).name;
    return QVariant();
}

bool ProcessGroupModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Refuses row 0 and rows past the end.
    if (index.row() <= 0 || index.row() >= m_rows.size())
        return false;
    // A value that does not convert to GroupData becomes an empty group whose name is still
    // validated.
    GroupData group = value.canConvert<GroupData>() ? value.value<GroupData>() : GroupData();
    // Passing the row excludes the group from its own name check, so saving a group unchanged
    // keeps its name.
    group.name = getValidatedGroupName(group.name, index.row());
    m_rows[index.row()] = group;
    emit dataChanged(index, index, {role});
    saveGroups();
    return true;
}

bool ProcessGroupModel::removeRows(int row, int count, const QModelIndex& parent) {
    const int first = qMax(row, 0);
    // Clamped to existing rows; for example, row -1 with count 3 covers rows 0 and 1. The file is
    // rewritten and true is returned even when nothing was removed.
    const int last = qMin(row + count - 1, m_rows.size() - 1);
    if (!parent.isValid() && first <= last) {
        beginRemoveRows(parent, first, last);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
        endRemoveRows();
    }
    saveGroups();
    return true;
}

void ProcessGroupModel::insertNewData(GroupData groupData, bool canSave) {
    groupData.name = getValidatedGroupName(groupData.name, -1);
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size());
    m_rows.append(groupData);
    endInsertRows();
    if (canSave)
        saveGroups();
}

// Always rewrites the file.
void ProcessGroupModel::insertNewData(GroupData groupData) { insertNewData(groupData, true); }

void ProcessGroupModel::insertNewListData(QList<GroupData> list, bool canSave) {
    // Groups in the list keep their names as given; only insertNewData validates names.
    if (!list.isEmpty()) {
        beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + list.size() - 1);
        m_rows.append(list);
        endInsertRows();
    }
    if (canSave)
        saveGroups();
}

bool ProcessGroupModel::groupNameExists(const QString& name, int row) const {
    for (int r = 0; r < m_rows.size(); ++r) {
        if (r != row && m_rows.at(r).name == name)
            return true;
    }
    return false;
}

QString ProcessGroupModel::getValidatedGroupName(const QString& name, int row) const {
    return UniqueName::make(name, [&](const QString& candidate) { return groupNameExists(candidate, row); });
}

QModelIndex ProcessGroupModel::indexOfData(const QVariant& value, int column) const {
    for (int r = 0; r < m_rows.size(); ++r) {
        // In a list model only column 0 gives valid indexes, so any other column finds nothing;
        // the first row whose name equals value is returned.
        const QModelIndex candidate = index(r, column);
        if (candidate.isValid() && data(candidate, Qt::DisplayRole) == value)
            return candidate;
    }
    return QModelIndex();
}
