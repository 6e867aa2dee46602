/*
 * Builds a temporary project where synthetic CSAMT, transmitter-current and MT recording folders
 * are written, read back by RecordingLoader and inserted into a RecordingModel. A CalibrationModel
 * is opened on the project's calibration folder, and a CSAMTSiteController is given the recording
 * model, the calibration model and the ProcessDataModel. Tests first declare recordings with
 * csamt, jex or mt, which only set up entries of recs. They then pass them to load, which writes
 * them and inserts them. Sites are looked up by id through siteIds, site and csamtSite.
 * writeHalfSpace takes a site that has already been built, writes stacked files with a known
 * resistivity through that site's responses, and has the controller rebuild the site.
 */
#pragma once

// A project whose recording folders (CSAMT, JEX, MT) are read by the library's own loader into
// the real recording model, with the real calibration and processed-data models and the CSAMT
// site controller wired as the project window wires them.

#include "calibration/CalibrationModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/CSAMTSiteController.h"
#include "csamt/JEXProcessSite.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataRoles.h"
#include "support/CalFixtures.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"
#include "HalfSpaceFixture.h"
#include "vtlib/calibration/SystemResponse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace csamtproject {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// Names the recording and channel tag that csamt writes into the layout's MagSource entry.
struct MagSource {
    std::string recId;
    std::string tag;
};

class Project {
public:
    Project() {
        // A version is set only when none is set yet, so one set earlier is kept.
        if (QCoreApplication::applicationVersion().isEmpty())
            QCoreApplication::setApplicationVersion("v2.56.1.3");
        // mkpath also creates the temporary project folder itself, and CalibrationModel is opened
        // on the calibration subfolder.
        QDir().mkpath(calPath());
        // A project folder, so removing a recording's row may remove its folder.
        QFile marker(path() + "/.project");
        // Opening for writing creates the empty marker file, and the file is closed when marker
        // goes out of scope.
        marker.open(QIODevice::WriteOnly);
        calibrations = std::make_unique<CalibrationModel>(calPath());
        // The controller holds raw pointers to recordings, sites and the calibration model; it is
        // declared last, so it is destroyed before all of them.
        controller = std::make_unique<CSAMTSiteController>(&recordings, calibrations.get(), &sites);
    }

    QString path() const { return qs(dir.path()); }
    QString calPath() const { return path() + "/_calibration_1"; }

    // A CSAMT recording: the electric tags (on unless listed in `off`), then the magnetic tags.
    orvtest::SyntheticRecording& csamt(const std::string& serial, uint32_t start, std::vector<std::string> eTags,
                                       std::vector<std::string> hTags, const MagSource* source = nullptr,
                                       std::vector<std::string> off = {}, const std::string& zone = {}) {
        // recs is a deque, so references returned by earlier calls stay valid when more recordings
        // are added.
        recs.emplace_back(dir.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.instrumentId = serial;
        r.start = start;
        r.surveyTechnique = 2;
        r.writeRaw = false;
        r.writeDecimated = false;
        // Electric channels take indices 0 to n-1 in order; for eTags {E1, E2} and off {E2}, E1
        // stays on and E2 is turned off.
        int index = 0;
        for (const std::string& t : eTags) {
            auto& ch = r.addChannel(index++, t);
            for (const std::string& o : off)
                ch.on = ch.on && o != t;
        }
        for (const std::string& t : hTags) {
            auto& ch = r.addChannel(index, t);
            ch.sensorType = 1;
            ch.sensorTypeName = "ZKCR-20";
            // Magnetic channels continue the index after the electric ones, and the serial is 2000
            // plus that index: with two E tags, the first H tag gets index 2 and serial 2002.
            ch.sensorSerial = 2000 + index++;
        }
        nlohmann::json csamtLayout = {{"line_idx", 1}};
        // MagSource is added only when a source is given, and line_idx is set to 1 either way.
        if (source)
            csamtLayout["MagSource"] = {{"recId", source->recId}, {"chanId", source->tag}};
        // The lambda captures csamtLayout and zone by value, so it stays usable after csamt
        // returns.
        r.editRecmeta = [csamtLayout, zone](nlohmann::json& j) {
            j["layout"]["csamt_layout"] = csamtLayout;
            // A low-pass filter the receiver responses know.
            for (auto& ch : j["chconfig"]["chans"])
                ch["lp"] = 10000;
            if (!zone.empty())
                j["layout"]["timezone"] = zone;
        };
        return r;
    }

    // A transmitter-current recording with its current channels.
    orvtest::SyntheticRecording& jex(const std::string& serial, uint32_t start, std::vector<std::string> tags,
                                     const std::string& txType = "KX3") {
        recs.emplace_back(dir.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.instrumentId = serial;
        r.start = start;
        r.receiverModel = "JEX01";
        r.surveyTechnique = 2;
        r.writeRaw = false;
        r.writeDecimated = false;
        nlohmann::json mapping = nlohmann::json::array();
        nlohmann::json chanconfig = nlohmann::json::array();
        int index = 0;
        // Each tag gets the same index in the channel list and in the channel map, and every entry
        // of chanconfig is switched on.
        for (const std::string& t : tags) {
            r.addChannel(index, t);
            mapping.push_back({{"tag", t}, {"idx", index++}});
            chanconfig.push_back({{"tag", t}, {"type", 9}, {"on", 1}});
        }
        r.editRecmeta = [mapping, chanconfig, txType](nlohmann::json& j) {
            j["channel_map"]["mapping"] = mapping;
            j["jexconfig"] = {{"version", 2}, {"chanconfig", chanconfig}};
            j["layout"]["csamt_layout"] = {{"txTypeName", txType}};
        };
        return r;
    }

    orvtest::SyntheticRecording& mt(const std::string& serial, uint32_t start) {
        recs.emplace_back(dir.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.instrumentId = serial;
        r.start = start;
        r.writeRaw = false;
        r.writeDecimated = false;
        // MT recordings get only the standard channels and no metadata edits.
        r.addStandardMTChannels();
        return r;
    }

    // Writes the recordings and inserts them into the library in one insertion.
    void load(std::vector<orvtest::SyntheticRecording*> list) {
        QList<RecordingDataItem*> items;
        for (orvtest::SyntheticRecording* r : list) {
            // populateRecItem reads the folder just written, so write must come before it.
            r->write();
            items.append(RecordingLoader::populateRecItem(qs(r->folderPath())));
        }
        recordings.insertRecs(items);
    }

    // A recording's id is its folder name.
    static QString id(const orvtest::SyntheticRecording& r) { return qs(r.folderName()); }
    QModelIndex rec(const orvtest::SyntheticRecording& r) const { return recordings.recIndex(id(r), 0); }

    // Site ids of the processed-data model, in row order.
    QStringList siteIds() const {
        QStringList ids;
        for (int row = 0; row < sites.rowCount(); ++row)
            ids << sites.index(row, NameColumn).data(Qt::UserRole).toString();
        return ids;
    }
    QSharedPointer<StackedProcessSite> site(const QString& id) const {
        const QModelIndex i = sites.indexOfSite(id);
        // The concrete site is held as a QSharedPointer in UserRole of the ConcreteSiteColumn
        // sibling; an unknown id gives an invalid index and so a null pointer.
        return i.sibling(i.row(), ConcreteSiteColumn).data(Qt::UserRole).value<QSharedPointer<StackedProcessSite>>();
    }
    // objectCast yields null when the site is not a CSAMTProcessSite.
    QSharedPointer<CSAMTProcessSite> csamtSite(const QString& id) const { return site(id).objectCast<CSAMTProcessSite>(); }

    // Stacked E and H files of a 100 ohm-m half-space for the site of eTag (per frequency `stacks`
    // stacks; E of stack `oddStack` scaled by `oddGain`), written through the responses of the
    // site the controller built, which is then rebuilt over the files.
    void writeHalfSpace(orvtest::SyntheticRecording& eRec, const std::string& eTag, orvtest::SyntheticRecording& hRec,
                        const std::string& hTag, const std::vector<double>& freqs, int stacks, int oddStack = -1,
                        double oddGain = 1.0, double rho = 100.0) {
        // The CSAMT site id is the E recording id, an underscore and the E tag. Without such a
        // site, nothing is written.
        const auto site = csamtSite(id(eRec) + "_" + qs(eTag));
        if (!site)
            return;
        // The first system response's E and H tables give the factors the estimator divides by.
        const CalibrationLUT eLut = site->getSystemResp(CsamtE)->getSystemResponses().at(0).at(CsamtE);
        const CalibrationLUT hLut = site->getSystemResp(CsamtH)->getSystemResponses().at(0).at(CsamtH);
        auto& e = eRec.channel(eTag);
        auto& h = hRec.channel(hTag);
        // Stacks from an earlier call are dropped, so each call replaces both files.
        e.stacks.clear();
        h.stacks.clear();
        const double dipole = site->getChanData(CsamtE, ChannelDataCols::ChanDipoleLength, Qt::DisplayRole).toDouble();
        // Stack times start at the E recording's start and step one second per stack across all
        // frequencies.
        uint32_t t = eRec.start;
        int index = 0;
        for (double f : freqs) {
            // For rho 100 and f 8 Hz, z is sqrt(4000), about 63.2.
            const double z = std::sqrt(5.0 * rho * f);
            const std::complex<double> ce = csamttest::responseAt(eLut, f), ch = csamttest::responseAt(hLut, f);
            // One nT of H becomes a raw amplitude of |ch|/1000. E becomes z times the dipole
            // divided by 1e6 times |ce|, so with a dipole of 50 m and z of 63.2 that is about
            // 0.00316 times |ce|. E leads H by pi/4 plus its own response phase.
            const double hAmp = 1.0 / 1000.0 * std::abs(ch);
            const double eAmp = z * dipole / 1e6 * std::abs(ce);
            const double hPhase = std::arg(ch), ePhase = M_PI / 4 + std::arg(ce);
            for (int k = 0; k < stacks; ++k, ++index, ++t) {
                // index counts stacks over all frequencies, so with stacks 3, an oddStack of 4 is
                // the second stack of the second frequency.
                const double gain = index == oddStack ? oddGain : 1.0;
                const double w = 2 * M_PI * f;
                // makeStacks is asked for one stack and only that stack is kept; each lambda
                // captures its gain and phases by value.
                h.stacks.push_back(orvtest::makeStacks(1, csamttest::kSamples, csamttest::kRate, float(f), t, 1,
                                                       [=](double s) { return hAmp * std::sin(w * s + hPhase); })[0]);
                e.stacks.push_back(orvtest::makeStacks(1, csamttest::kSamples, csamttest::kRate, float(f), t, 1,
                                                       [=](double s) { return gain * eAmp * std::sin(w * s + ePhase); })[0]);
            }
        }
        eRec.writeStackedFile(e);
        hRec.writeStackedFile(h);
        // Both stacked files are written before the site is rebuilt from the E recording.
        controller->rebuildSiteFromRec(id(eRec));
    }

    // dir is declared first, so it exists before the constructor uses path() and is destroyed
    // after every other member.
    orvtest::TempDir dir{"orv-csamt-project"};
    std::deque<orvtest::SyntheticRecording> recs;
    RecordingModel recordings;
    ProcessDataModel sites;
    std::unique_ptr<CalibrationModel> calibrations;
    std::unique_ptr<CSAMTSiteController> controller;
};

} // namespace csamtproject
