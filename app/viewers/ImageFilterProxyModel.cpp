/*
 * Decides row by row which attachments the view shows, by matching each file name against a
 * wildcard built from the name and extension texts.
 */
#include "viewers/ImageFilterProxyModel.h"

#include <QFileInfo>
#include <QFileSystemModel>

QString ImageFilterProxyModel::pattern(const QString& nameFilter, const QString& extensionFilter) {
    // Example: "map" and "PNG" give "*map*.PNG"; both empty give "**", which matches every name.
    return QStringLiteral("*%1*%2").arg(nameFilter,
                                        extensionFilter.isEmpty() ? QString() : "." + extensionFilter);
}

bool ImageFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const QString path = index.data(QFileSystemModel::FilePathRole).toString();
    const QString name = QFileInfo(path).fileName();
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Rows with no name, and folders, always pass; QFileInfo is asked only when the source is not
    // a QFileSystemModel.
    if (name.isEmpty() || (files ? files->isDir(index) : QFileInfo(path).isDir()))
        return true;
    const QString wanted = pattern(nameFilter, extensionFilter);
    // The compiled matcher is kept and rebuilt only when the pattern changes, because this runs
    // for every row on each invalidate().
    if (m_matcher.pattern() != wanted || m_matcher.patternSyntax() != QRegExp::Wildcard)
        m_matcher = QRegExp(wanted, Qt::CaseInsensitive, QRegExp::Wildcard);
    return m_matcher.indexIn(name) >= 0;
}
