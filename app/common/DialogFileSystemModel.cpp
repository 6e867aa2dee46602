/*
 * Column 0 reads "Name" and column 3 "Date Logged"; any other horizontal column reads "Column"
 * with its one-based number.
 */
#include "common/DialogFileSystemModel.h"

QVariant DialogFileSystemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Name");
    if (section == 3)
        return tr("Date Logged");
    return tr("Column %1").arg(section + 1);
}
