#pragma once

#include "sitebrowser/SiteArchiveImporter.h"

// The site tree's archive import, done by the export controller: its progress dialog, its reports
// (tray on success, "Errors found" on duplicates or damaged archives) and its unpacking.
class ProcessSiteArchiveImporter : public SiteArchiveImporter {
public:
    QStringList importFromArchive(const QStringList& archives, const QString& destination,
                                  QWidget* parent) override;
};
