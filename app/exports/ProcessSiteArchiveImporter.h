#pragma once

#include "sitebrowser/SiteArchiveImporter.h"

// The site tree's archive import, done by the export controller: its progress dialog, its
// unpacking and its report once the unpacked folders are loaded.
class ProcessSiteArchiveImporter : public SiteArchiveImporter {
public:
    void importFromArchive(const QStringList& archives, const QString& destination, QWidget* parent,
                           const LoadFolders& load) override;
};
