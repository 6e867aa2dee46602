#pragma once

#include <QDateTime>
#include <QGeoCoordinate>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <memory>
#include <vector>

class MTProcessSite;
class RecordingDataItem;

// One station position of a CSAMT recording (a switched-on electric channel).
struct KmlPoint {
    QString label;
    QGeoCoordinate position;
};

// One site or recording to be written.
struct KmlCsvEntry {
    QString name;
    QString instrumentId;
    QDateTime start;
    QDateTime stop;
    QString operatorName;
    QString notes;
    QGeoCoordinate location;
    std::vector<std::unique_ptr<KmlPoint>> points;
};

// Writes where data were taken: a KML document of sites or recordings, or a ";"-separated CSV
// of sites. One exporter serves one export. The write methods return whether a file was
// written and throw VtException (type 15) when it could not be.
class MTKmlCsvExporter {
public:
    MTKmlCsvExporter(QString documentName, QString outputPath);

    bool exportSiteToKml(QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>>& sites);
    bool exportSiteToCsv(QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>>& sites);
    bool exportRecordingToKml(QList<RecordingDataItem*> recordings);

private:
    void extractSiteData(QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>>& sites);
    void extractRecData(const QList<RecordingDataItem*>& recordings);
    bool writeKml();
    bool writeCsv();
    bool emptyProject(const QString& kind) const;

    QString documentName;
    QString outputPath;
    std::vector<std::unique_ptr<KmlCsvEntry>> entries;
};
