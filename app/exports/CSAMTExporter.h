#pragma once

#include "exports/CSAMTSiteExportData.h"
#include "exports/CSAMTSiteExportType.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

class CSAMTProcessOutput;
class CSAMTProcessSite;

// Writes chosen workbenches of processed CSAMT sites as one ";"-separated data CSV, or as one
// field CSV per recording behind them. Runs on the calling thread; the outputs stay the sites'.
class CSAMTExporter {
public:
    using SiteMap = QMap<QSharedPointer<CSAMTProcessSite>, QList<unsigned int>>;

    explicit CSAMTExporter(QString path);

    // True when a file was written; a file that cannot be written throws VtException.
    bool exportSitesToCSV(const SiteMap& sites, CSAMTSiteExportType type);
    void extractSiteData(const SiteMap& sites);
    bool saveDataCSV();
    bool saveFieldCSV();

    const QMap<CSAMTSiteExportData, QList<CSAMTProcessOutput*>>& siteData() const { return data; }

    // "/data/out.csv" and the recording folder ".../10001_2020-01-02-030405" give
    // "/data/out10001_2020-01-02-030405.csv".
    static QString fieldFilePath(const QString& chosenPath, const QString& recordingFolder);

private:
    QString path;
    QMap<CSAMTSiteExportData, QList<CSAMTProcessOutput*>> data;
};
