#pragma once

#include "vtlib/engine/CrossPowerAvgOut.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <map>

class MTProcessSite;
struct ProcmetaData;

// Writes one workbench of a processed MT site as an EDI file. Runs on the export worker thread.
class EDIExporter : public QObject {
    Q_OBJECT
public:
    EDIExporter(const QSharedPointer<MTProcessSite>& site, const std::map<double, CrossPowerAvgOut>& averages,
                QString infoBlock, QObject* parent = nullptr);

    // ".edi" is appended unless the path ends in "edi". Throws VtException (type 15) when the
    // file cannot be written; an earlier file of that name then stays as it was. Frequencies
    // without estimates are not written.
    void saveEDI(const QString& path);

    // The DEFINEMEAS section with one HMEAS/EMEAS line per channel of the site.
    static QString measurementSection(const ProcmetaData& metadata, const QString& refLat, const QString& refLong,
                                      const QString& refElev);

    // The station id written as DATAID: the local recording's station name (else the site's label)
    // with every run of characters other than letters, digits and underscores made one underscore;
    // readers that take DATAID as the station id refuse anything else.
    static QString stationId(const ProcmetaData& metadata);

private:
    QSharedPointer<MTProcessSite> m_site;
    std::map<double, CrossPowerAvgOut> m_averages;
    QString m_infoBlock;
};
