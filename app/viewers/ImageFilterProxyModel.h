#pragma once

#include <QRegExp>
#include <QSortFilterProxyModel>
#include <QString>

// Filters the attachments by a name text and an extension; folders always pass. The owner sets
// the two texts and calls invalidate().
class ImageFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // "*name*.EXT" as a case-insensitive wildcard searched anywhere in the file name, so the
    // extension need not end it.
    static QString pattern(const QString& nameFilter, const QString& extensionFilter);

    QString extensionFilter; // upper case, empty for none
    QString nameFilter;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    mutable QRegExp m_matcher;
};
