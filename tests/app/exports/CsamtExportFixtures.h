#pragma once

// Real CSAMT sites over synthetic stacked recordings for the CSAMT export tests. Each station is
// one recording with E1 and H1 (one site from one recording); outputs are set to known values
// after the site computed (or failed to compute) its own, so the written numbers are exact.
#include "app/csamt/CsamtSiteFixtures.h"

#include "common/RecordingDataCol.h"
#include "csamt/CSAMTProcessOutput.h"
#include "csamt/StackRejectionModel.h"
#include "support/SyntheticChannel.h"

#include <QGeoCoordinate>
#include <QSharedPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace csamtexport {

using csamttest::kRate;
using csamttest::kSamples;
using csamttest::kStart;

constexpr unsigned kStacks = 10;
constexpr unsigned kSeconds = 600;

struct Station {
    csamttest::Recording rec;

    Station(const std::string& parent, int serial, bool readableStart = true) : rec(parent, serial, kStart, kSeconds) {
        rec.addChannel(0, "E1");
        rec.addChannel(1, "H1");
        const double w = 2 * M_PI * 8.0;
        rec.synthetic.channel("E1").stacks =
            orvtest::makeStacks(kStacks, kSamples, kRate, 8.f, kStart, 1, [w](double s) { return 1e-3 * std::sin(w * s); });
        rec.synthetic.channel("H1").stacks = orvtest::makeStacks(
            kStacks, kSamples, kRate, 8.f, kStart, 1, [w](double s) { return 1e-4 * std::sin(w * s + 0.3); });
        rec.write();
        const QDateTime start = QDateTime::fromSecsSinceEpoch(kStart, Qt::UTC);
        if (readableStart)
            rec.rec.set(RecordingDataCol::StartDateTime, start);
        rec.rec.set(RecordingDataCol::StopDateTime, start.addSecs(kSeconds));
        rec.rec.set(RecordingDataCol::LineTrueAzimuth, 12.5);
        rec.rec.set(RecordingDataCol::H1Azimuth, 102.5);
        rec.rec.set(RecordingDataCol::H4Azimuth, 7.25);
    }

    QString folder() const { return QString::fromStdString(rec.synthetic.folderPath()); }

    QSharedPointer<CSAMTProcessSite> site(const QString& sitesFolder, const QString& name, const QGeoCoordinate& at) {
        auto s = QSharedPointer<CSAMTProcessSite>::create(
            sitesFolder, csamttest::csamtMetadata(rec, rec.row(0), rec, rec.row(1)));
        ProcmetaData& meta = s->procmetaHandler().getData();
        meta.processedSiteName = name;
        meta.location = at;
        return s;
    }
};

// A workbench of the E model with the given stacks rejected; the model's current workbench stays.
inline unsigned int addWorkbench(CSAMTProcessSite& site, const QString& name, std::initializer_list<int> rejected) {
    StackRejectionModel* model = site.getMaskModel(CsamtE);
    EXPECT_NE(model, nullptr);
    const unsigned int current = model->getCurrentWBID();
    const int id = model->createWorkbench(name, model->key());
    EXPECT_GE(id, 0);
    model->setCurrentWBIndex(model->indexByID(unsigned(id), 0));
    const QModelIndex wb = model->getCurrentWBIndex(0);
    for (int row : rejected)
        EXPECT_TRUE(model->setData(model->index(row, StackRejectionModel::StackAccepted, wb), false, Qt::EditRole));
    model->setCurrentWBIndex(model->indexByID(current, 0));
    return unsigned(id);
}

// Gives the workbench's output known values: per frequency f the series hold f plus eighths (exact in
// binary), phases in the given unit.
inline CSAMTProcessOutput* setOutput(CSAMTProcessSite& site, unsigned int id, const QVector<double>& freqs,
                                     PhaseUnit unit, double phase, double phaseErr) {
    CSAMTProcessOutput* out = site.getOutputByID(id);
    out->resetAllPlotData(freqs.size());
    out->phaseUnit = unit;
    for (int i = 0; i < freqs.size(); ++i) {
        out->frequencies[i] = freqs[i];
        out->meanEPower[i] = freqs[i] + 0.125;
        out->meanHPower[i] = freqs[i] + 0.25;
        out->rhoXY[i] = freqs[i] + 0.375;
        out->impXY[i] = freqs[i] + 0.5;
        out->phaseXY[i] = phase;
        out->rhoErrXY[i] = freqs[i] + 0.625;
        out->impErrXY[i] = freqs[i] + 0.75;
        out->phaseErrXY[i] = phaseErr;
    }
    return out;
}

} // namespace csamtexport
