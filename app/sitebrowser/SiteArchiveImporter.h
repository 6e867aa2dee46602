#pragma once

#include <QStringList>

class QWidget;

// Unpacks processed-site archives into a folder under its own progress dialog and tells the
// user the outcome itself; returns the folders of the extracted sites. May throw VtException.
class SiteArchiveImporter {
public:
    virtual ~SiteArchiveImporter() = default;
    virtual QStringList importFromArchive(const QStringList& archives, const QString& destination,
                                          QWidget* parent) = 0;
};
