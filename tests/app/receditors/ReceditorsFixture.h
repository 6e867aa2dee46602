/*
 * Holds the shared setup for the receditors tests. A RecordingFixture test calls recording() to
 * describe a folder in a temp directory, then load() to write it, read it with RecordingLoader and
 * insert it into a RecordingModel behind a RecordingProxyModel. The recording's proxy row is then
 * found by its folder name. PanelHost takes that proxy and builds the metadata panels around one
 * RecordingDataWidgetMapper. sensorCalibrationLibrary writes one sensor calibration file and loads
 * it into a CalibrationModel for the project-library layout.
 */
#pragma once

// Recording folders written by the test, loaded into the real recording model, and a host that
// sets the metadata panels up as the layout form does.

#include "calibration/CalibrationModel.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/RecordingDataCol.h"
#include "receditors/CsamtElecMetaWidget.h"
#include "receditors/ElecMetaWidget.h"
#include "receditors/JexMetaWidget.h"
#include "receditors/MagMetaWidget.h"
#include "receditors/RecordingDataWidgetMapper.h"
#include "receditors/StatusButtonGroup.h"
#include "receditors/TdemMagMetaWidget.h"
#include "receditors/VtEventFilter.h"
#include "recordings/RecItemDelegate.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"

#include "support/CalFixtures.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace receditorstest {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

class RecordingFixture : public ::testing::Test {
protected:
    enum Kind { MT, MT6H, CSAMT, JEX, TDEM };

    void SetUp() override { proxy.setSourceModel(&model); }

    // MT: E1-E4 and H1-H3; MT6H: E1, E2 and H1-H6 (a receiver has eight inputs); CSAMT: E1, E2 and H1-H3; JEX: C1; TDEM: H1-H3.
    orvtest::SyntheticRecording& recording(const std::string& station, Kind kind = MT, int mapVersion = 1) {
        // Recordings live in a deque, so the reference returned here stays valid when later
        // recordings are added.
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.folderNameOverride = "rec_" + station;
        r.stationName = station;
        // Start times step by 7200 s per recording; the first gets 1600007200 and the second
        // 1600014400, so no two recordings share a start.
        r.start = 1600000000u + 7200u * static_cast<uint32_t>(recs.size());
        // savedJson reads this same file name back.
        r.recmetaFileName = "orvanta_recmeta.json";
        r.recmetaExtra["orvanta_version"] = "v2.56.1.3";
        // Only metadata is written; the tests need no sample data.
        r.writeRaw = false;
        r.writeDecimated = false;
        r.channelMapVersion = mapVersion;
        auto magnetic = [&r](int index, const std::string& tag) {
            auto& ch = r.addChannel(index, tag);
            ch.sensorType = 1;
            ch.sensorTypeName = "ZKCR-20";
            ch.sensorSerial = 1000 + index;
        };
        switch (kind) {
        case MT:
        case MT6H: {
            const int electric = kind == MT ? 4 : 2;
            for (int i = 0; i < electric; ++i)
                r.addChannel(i, "E" + std::to_string(i + 1)).length1 = 10.0 * (i + 1);
            // The magnetic count fills the inputs after the electric ones: MT gives 8 - 4 - 1 = 3
            // (H1–H3) and MT6H gives 8 - 2 - 0 = 6. In MT, H1 therefore sits at index 4.
            for (int i = 0; i < 8 - electric - (kind == MT ? 1 : 0); ++i)
                magnetic(electric + i, "H" + std::to_string(i + 1));
            break;
        }
        case CSAMT:
            r.addChannel(0, "E1");
            r.addChannel(1, "E2");
            for (int i = 0; i < 3; ++i)
                magnetic(2 + i, "H" + std::to_string(i + 1));
            r.surveyTechnique = 2;
            // Adds a csamt_layout block to the recording's recmeta JSON.
            r.editRecmeta = [](nlohmann::json& j) { j["layout"]["csamt_layout"] = {{"line_idx", 1}}; };
            break;
        case TDEM:
            for (int i = 0; i < 3; ++i)
                magnetic(i, "H" + std::to_string(i + 1));
            r.surveyTechnique = 3;
            r.editRecmeta = [](nlohmann::json& j) {
                j["layout"]["tdem_layout"] = {{"version", 1}, {"tx_loop_width_m", 50.0}, {"tx_loop_len_m", 60.0}};
            };
            break;
        case JEX:
            r.receiverModel = "JEX01";
            r.surveyTechnique = 2;
            r.addChannel(0, "C1");
            r.editRecmeta = [](nlohmann::json& j) {
                // The JEX recording maps its single channel C1 to input 0 and gives it a matching
                // channel configuration.
                j["channel_map"]["mapping"] = nlohmann::json::array({{{"tag", "C1"}, {"idx", 0}}});
                j["jexconfig"] = {{"version", 2}, {"chanconfig", {{{"tag", "C1"}, {"type", 9}}}}};
            };
            break;
        }
        return r;
    }

    // Writes and loads the recording; returns its proxy row (column 0).
    QModelIndex load(orvtest::SyntheticRecording& r) {
        // The folder must be on disk before populateRecItem reads it.
        r.write();
        RecordingDataItem* item = RecordingLoader::populateRecItem(qs(r.folderPath()));
        // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT; a
        // failed load is reported and the test goes on.
        EXPECT_NE(item, nullptr) << r.folderPath();
        model.insertRecs({item});
        // The row is found again through the proxy, so the returned index is in proxy coordinates.
        return row(r.stationName);
    }

    QModelIndex row(const std::string& station) const {
        for (int r = 0; r < proxy.rowCount(); ++r)
            if (proxy.index(r, RecordingDataCol::FilePath).data().toString().endsWith(qs("/rec_" + station)))
                return proxy.index(r, 0);
        return {};
    }

    static QJsonObject savedJson(const QString& folder) {
        QFile f(folder + "/orvanta_recmeta.json");
        // The open is not checked; a missing file reads as empty text and gives an empty object.
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    orvtest::TempDir tmp{"orv_receditors"};
    std::deque<orvtest::SyntheticRecording> recs;
    SensorModel sensors;
    // Declared after the models it wraps, so members are destroyed in reverse order and each proxy
    // goes before the model it points at.
    SensorProxyModel sensorProxy{&sensors};
    RecordingModel model;
    RecordingProxyModel proxy;
};

// The panels set up as the layout form sets them up: sensor and calibration models, layout
// mode, one wheel filter, one recording mapper with the panels registered in the order
// electric, CSAMT dipole, magnetic, transmitter, TDEM, and the status group on column 19.
struct PanelHost {
    PanelHost(RecordingProxyModel* proxy, SensorProxyModel* sensors, CalibrationModel* calibrations, LayoutMode mode) {
        area.setWidgetResizable(true);
        // setWidget hands content to the scroll area, and the layout parents every panel to
        // content.
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        status = new StatusButtonGroup;
        jex = new JexMetaWidget;
        elec = new ElecMetaWidget;
        tdem = new TdemMagMetaWidget;
        csamt = new CsamtElecMetaWidget;
        mag = new MagMetaWidget;
        for (QWidget* w : std::initializer_list<QWidget*>{status, jex, elec, tdem, csamt, mag})
            layout->addWidget(w);
        layout->addStretch();
        area.setWidget(content);
        area.resize(1100, 800);

        // The JEX panel is left out here; it gets its sensor and calibration models through
        // setup() instead.
        for (ChanMetaWidget* p : std::initializer_list<ChanMetaWidget*>{elec, csamt, mag, tdem})
            p->setSensorModel(sensors);
        jex->setup(proxy, sensors, calibrations);
        // The calibration model goes to the magnetic panel only in project-library mode.
        if (mode == LayoutProjectLibrary)
            mag->setCalibrationModel(calibrations);
        // One filter, owned by the area, is shared by every panel.
        filter = new VtEventFilter(&area);
        for (ChanMetaWidget* p : panels()) {
            p->setLayoutMode(mode);
            p->setEventFilter(filter);
        }
        mapper.setModel(proxy);
        // With manual submit, nothing typed reaches the model until submit().
        mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
        mapper.setItemDelegate(new RecItemDelegate(&mapper));
        // The status group is bound through its "status" property.
        mapper.addMapping(status, RecordingDataCol::SiteStatus, "status");
        // The mapper loads panels in the order they are appended here.
        for (ChanMetaWidget* p : std::initializer_list<ChanMetaWidget*>{elec, csamt, mag, jex, tdem}) {
            mapper.panels.append(p);
            p->setDataWidgetMapper(proxy, &mapper);
        }
        jex->setDataWidgetMapper(&mapper);
    }
    // The status group is not a channel panel and is absent from this list.
    QList<ChanMetaWidget*> panels() const { return {jex, elec, tdem, csamt, mag}; }
    // What the form's save does: the recording mapper, then every channel panel.
    void submit() {
        // The mapper's record fields are submitted before the channel panels.
        mapper.submit();
        for (ChanMetaWidget* p : panels())
            p->submitChanges();
    }

    // Declared before the mapper, so the mapper is destroyed first while the panels it holds still
    // exist.
    QScrollArea area;
    RecordingDataWidgetMapper mapper;
    VtEventFilter* filter = nullptr;
    StatusButtonGroup* status = nullptr;
    JexMetaWidget* jex = nullptr;
    ElecMetaWidget* elec = nullptr;
    TdemMagMetaWidget* tdem = nullptr;
    CsamtElecMetaWidget* csamt = nullptr;
    MagMetaWidget* mag = nullptr;
};

// A project calibration folder with one default sensor calibration of `serial`.
inline std::unique_ptr<CalibrationModel> sensorCalibrationLibrary(const orvtest::TempDir& tmp, const std::string& serial) {
    const QString folder = qs(tmp.subdir("_calibration_1"));
    calfix::UniversalFile u;
    u.fileType = 5;
    u.receiverType = 1;
    u.instSerial = "900";
    u.sensorSerial = serial;
    u.sensorType = "KCR-145";
    calfix::Tag tag;
    tag.tag = "X";
    tag.responses.push_back({"LBL", {{1000.0f, 1.0f, 0.1f}, {10.0f, 0.9f, 0.2f}, {0.1f, 0.5f, 0.3f}}});
    u.tags.push_back(tag);
    const QString path = QDir(folder).absoluteFilePath(qs("sensor_" + serial + ".scal"));
    orvtest::writeFileBytes(path.toStdString(), calfix::universalBytes(u));
    // The model is created on the folder, and then the written file is inserted; the caller owns
    // the result.
    auto m = std::make_unique<CalibrationModel>(folder);
    m->insertCals({path});
    return m;
}

} // namespace receditorstest
