/*
 * Reads one workbench of a TDEM site into a USFSounding from the site's stack-rejection model, its
 * processing metadata and its decay series. Workbench ids and names come from the model's rows,
 * keyed by the id each row stores.
 */
#include "writers/TDEMSiteSounding.h"

#include "csamt/StackRejectionModel.h"
#include "tdem/TDEMProcessSite.h"

#include <QGeoCoordinate>

#include <cmath>

QList<unsigned> TDEMSiteSounding::workbenchIds(TDEMProcessSite& site) {
    QList<unsigned> ids;
    // Without a stack mask model for the TDEM channel, the site has no workbench rows, and an
    // empty list is returned.
    StackRejectionModel* model = site.getStackMaskModel(TdemChan);
    if (!model)
        return ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, StackRejectionModel::WbName).data(Qt::UserRole).toUInt();
    return ids;
}

QString TDEMSiteSounding::workbenchName(TDEMProcessSite& site, unsigned id) {
    return site.getWbData(id, StackRejectionModel::WbName, TdemChan).toString();
}

USFSounding TDEMSiteSounding::sounding(TDEMProcessSite& site, unsigned id) {
    USFSounding s;
    s.name = site.getSiteName() + " - " + workbenchName(site, id);
    s.date = site.getStartTime(Qt::UTC).date();
    const QGeoCoordinate where = site.getLocation();
    // An invalid coordinate leaves hasLocation false, so the writer leaves out the LOCATION line.
    // A missing altitude (NaN) is written as 0.
    if (where.isValid()) {
        s.hasLocation = true;
        s.longitude = where.longitude();
        s.latitude = where.latitude();
        s.elevation = std::isnan(where.altitude()) ? 0.0 : where.altitude();
    }

    const TDEMProcessor::TdemProcessingMeta meta = site.getProcessingMeta(id);
    s.loopLength = meta.loopLength;
    s.loopWidth = meta.loopWidth;
    s.loopTurns = meta.loopTurns;
    s.current = meta.txCurrent;
    s.coilArea = meta.rxArea;
    s.rampTime = meta.rampTime;
    s.timeDelay = meta.manualGateDelay;
    // Base frequency of the first stack the workbench keeps.
    if (StackRejectionModel* model = site.getStackMaskModel(TdemChan)) {
        // Finds the first stack the mask keeps; for example, mask {false, false, true} gives first
        // = 2. When the mask is empty or keeps nothing, row 0's frequency is used.
        int first = 0;
        while (first < int(meta.stackMask.size()) && !meta.stackMask[size_t(first)])
            ++first;
        s.frequency = model->frequencyAt(first < int(meta.stackMask.size()) ? first : 0);
    }

    // Gate centres are kept in milliseconds; the decay is already per square metre of coil.
    for (double ms : site.getData(TDEMProcessSite::DecayTime, id))
        s.times.push_back(ms / 1000.0);
    const QVector<double> decay = site.getData(TDEMProcessSite::Decay, id);
    const QVector<double> stdev = site.getData(TDEMProcessSite::DecayStdev, id);
    // The series are copied as they are, and their lengths may differ; USFWriter writes only as
    // many rows as the shortest of the three.
    s.voltages.assign(decay.cbegin(), decay.cend());
    s.errors.assign(stdev.cbegin(), stdev.cend());
    return s;
}
