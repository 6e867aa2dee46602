#pragma once

#include <QStringList>

#include <functional>

class QWidget;

// What became of the site folders an import unpacked.
struct ImportedSites {
    int added = 0;
    // Each folder that did not load and was removed again, with why.
    QStringList refused;
};

// Unpacks processed-site archives into a folder under its own progress dialog, has the caller
// make sites of the unpacked folders, and then tells the user the outcome of both in one report.
class SiteArchiveImporter {
public:
    using LoadFolders = std::function<ImportedSites(const QStringList& folders)>;

    virtual ~SiteArchiveImporter() = default;
    // May throw VtException before anything is unpacked.
    virtual void importFromArchive(const QStringList& archives, const QString& destination, QWidget* parent,
                                   const LoadFolders& load) = 0;
};
