#pragma once

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/engine/CrossPowerAvgOut.h"

#include <QSharedPointer>
#include <QString>

#include <map>

class MTProcessSite;

// The compact, human-readable information block of EDI and PLT exports: the project, the site's
// identity, dates and location, the processing and editing settings of one workbench, and the
// state of every recorded channel of the site's stations, and a last line when the site's errors
// count overlapping windows as independent. Starts with ">INFO MAXINFO=" and the number of lines
// below that line.
class MetaInfoReader {
public:
    explicit MetaInfoReader(QSharedPointer<MTProcessSite> site) : site(std::move(site)) {}

    QString getHumanReadableInfo(const QSharedPointer<MTProcessSite>& site, int workbenchId);
    // The block a file gets without information: the site's error-bar warning alone, or nothing.
    static QString warningBlock(MTProcessSite& site);
    QString getEData(ProcessingComponents component);
    QString getHData(ProcessingComponents component, QString calibrationName);
    // The rejected fraction of all estimates, between 0 and 1 (0/0 without estimates).
    static double getTotalRejectedCpPercentage(const std::map<double, CrossPowerAvgOut>& averages);

private:
    QString stationLines(ProcessingComponents component) const;
    qint64 durationSeconds() const;

    QSharedPointer<MTProcessSite> site;
};
