/*
 * Folders that VeltropUtil accepts as project folders get the program's icon; everything else gets
 * the base provider's icon.
 */
#include "common/OrvantaIconProvider.h"

#include "common/VeltropUtil.h"

#include <QFileInfo>

QIcon OrvantaIconProvider::icon(const QFileInfo& info) const {
    if (info.isDir() && VeltropUtil::isOrvantaDirectory(info.absoluteFilePath()))
        return QIcon(QStringLiteral(":/icons/icon_128.png"));
    return QFileIconProvider::icon(info);
}
