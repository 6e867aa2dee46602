/*
 * Relabels the type column for folders that VeltropUtil recognises as Orvanta projects. Every
 * other cell and role passes through to the file-system model.
 */
#include "common/VtNewProjectProxy.h"

#include "common/VeltropUtil.h"

#include <QFileSystemModel>

QVariant VtNewProjectProxy::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole && index.column() == Type) {
        // Any other source model leaves the type text as it is.
        if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
            if (VeltropUtil::isOrvantaDirectory(files->filePath(mapToSource(index))))
                return tr("Orvanta Project");
        }
    }
    return QIdentityProxyModel::data(index, role);
}
