// USF export of TDEM sites: prompt, skipped entries, written soundings parsed back.
#include "writers/TDEMExporter.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "plots/TrayMessageHook.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A TDEM site with workbenches whose decays follow t^-2.5, as a late-time half-space gives.
struct FakeSite : TDEMSoundingSource {
    FakeSite(QString name, QList<unsigned> ids) : name(std::move(name)), ids(std::move(ids)) {}
    QString siteName() const override { return name; }
    QList<unsigned> workbenchIds() const override { return ids; }
    QString workbenchName(unsigned id) const override { return id == 0 ? "Unedited" : QString("WB %1").arg(id); }
    void recalculateOutput(unsigned id) override { recalculated << id; }
    USFSounding sounding(unsigned id) const override {
        USFSounding s;
        s.name = name + " - " + workbenchName(id);
        s.offsetLoop = id != 0;
        s.date = QDate(2024, 5, 6);
        s.hasLocation = id == 0;
        s.longitude = 153.0281;
        s.latitude = -27.4675;
        s.elevation = 42.0;
        s.loopLength = s.loopWidth = 100.0;
        s.coilArea = 31.4;
        s.current = 12.5;
        s.frequency = 25.0;
        s.rampTime = 2.0e-5;
        const int gates = 5 + int(id);
        for (int g = 0; g < gates; ++g) {
            const double ms = 0.01 * std::pow(1.6, g) * (1 + 0.1 * id);
            s.times.push_back(ms / 1000.0);
            s.voltages.push_back(3.0e-6 * std::pow(ms, -2.5));
            s.errors.push_back(0.05 * s.voltages.back());
        }
        return s;
    }
    QString name;
    QList<unsigned> ids;
    QList<unsigned> recalculated;
};

struct Parsed {
    int soundings = -1;
    struct Sounding {
        QMap<QString, QString> keys;
        std::vector<std::vector<double>> rows;
    };
    QList<Sounding> list;
};

Parsed parse(const QString& path) {
    QFile f(path);
    Parsed p;
    if (!f.open(QIODevice::ReadOnly))
        return p;
    bool inData = false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("//SOUNDINGS:"))
            p.soundings = line.mid(12).trimmed().toInt();
        else if (line.startsWith("//"))
            continue;
        else if (line.startsWith("/SOUNDING_NAME:")) {
            p.list.append(Parsed::Sounding());
            p.list.last().keys["SOUNDING_NAME"] = line.mid(15).trimmed();
            inData = false;
        } else if (line == "/END")
            continue;
        else if (line.startsWith("/"))
            p.list.last().keys[line.mid(1).section(':', 0, 0)] = line.section(':', 1).trimmed();
        else if (line.startsWith("INDEX"))
            inData = true;
        else if (inData) {
            std::vector<double> row;
            for (const QString& cell : line.split(','))
                row.push_back(cell.trimmed().toDouble());
            p.list.last().rows.push_back(row);
        }
    }
    return p;
}

struct Boxes : MessageBoxPresenter {
    void showWarning(QWidget*, const QString&, const QString& text) override { warnings << text; }
    QStringList warnings;
};

struct TDEMExport : ::testing::Test {
    void SetUp() override {
        VtExceptionHandler::setPresenter(&boxes);
        TrayMessageHook::setHandler([this](const QString& t, const QString& m) { tray << t + ": " + m; });
    }
    void TearDown() override {
        TDEMExporter::setPrompt(nullptr);
        TrayMessageHook::setHandler(nullptr);
        VtExceptionHandler::setPresenter(nullptr);
    }
    // A prompt that records the names and answers with the target or a cancel.
    void answer(bool accept) {
        TDEMExporter::setPrompt([this, accept](const QStringList& n, QString* path, int* type) {
            names = n;
            *path = target();
            *type = 0;
            cursorDuringPrompt = QApplication::overrideCursor() != nullptr;
            return accept;
        });
    }
    QString target() const { return QString::fromStdString(dir.path()) + "/sites.usf"; }
    orvtest::TempDir dir;
    Boxes boxes;
    QStringList tray, names;
    bool cursorDuringPrompt = true;
};

TEST_F(TDEMExport, AllSitesWriteOneSoundingPerWorkbenchWithTheSitesDecays) {
    answer(true);
    // Workbench 1 was removed: the ids are the rows' own, not 0 to n-1.
    auto site = QSharedPointer<FakeSite>::create("TEM 7", QList<unsigned>{0, 2});
    TDEMExporter exporter;
    exporter.exportAllSites({site, nullptr});

    EXPECT_EQ(names, (QStringList{"TEM 7 - Unedited", "TEM 7 - WB 2"}));
    EXPECT_EQ(site->recalculated, (QList<unsigned>{0, 2}));
    EXPECT_FALSE(cursorDuringPrompt);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "cursor restored";
    EXPECT_EQ(tray, QStringList{"USF Saved: USF saved to " + QDir::toNativeSeparators(target())});

    const Parsed p = parse(target());
    EXPECT_EQ(p.soundings, 2);
    ASSERT_EQ(p.list.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const unsigned id = site->ids[i];
        const USFSounding expected = site->sounding(id);
        const Parsed::Sounding& s = p.list[i];
        EXPECT_EQ(s.keys["SOUNDING_NAME"], expected.name);
        EXPECT_EQ(s.keys["ARRAY"], id == 0 ? "CENTRAL LOOP" : "OFFSET LOOP");
        EXPECT_EQ(s.keys["DATE"], "2024-05-06");
        EXPECT_EQ(s.keys.contains("LOCATION"), id == 0);
        EXPECT_EQ(s.keys["VOLTAGE_UNITS"], "V/M2");
        ASSERT_EQ(s.keys["POINTS"].toInt(), int(s.rows.size()));
        ASSERT_EQ(s.rows.size(), expected.times.size());
        for (size_t g = 0; g < s.rows.size(); ++g) {
            EXPECT_EQ(s.rows[g][0], double(g + 1));
            EXPECT_NEAR(s.rows[g][1], expected.times[g], expected.times[g] * 1e-6);
            EXPECT_NEAR(s.rows[g][2], expected.voltages[g], expected.voltages[g] * 1e-6);
            EXPECT_NEAR(s.rows[g][3], expected.errors[g], expected.errors[g] * 1e-6);
        }
    }
}

TEST_F(TDEMExport, CancelEmptyMapAndMissingPromptWriteNothing) {
    auto site = QSharedPointer<FakeSite>::create("TEM 7", QList<unsigned>{0});
    answer(false);
    TDEMExporter().exportSites({{site, {0}}});
    EXPECT_EQ(names.size(), 1);
    EXPECT_TRUE(site->recalculated.isEmpty());

    names.clear();
    answer(true);
    TDEMExporter().exportSites({});
    TDEMExporter().exportSites({{QSharedPointer<FakeSite>(), {0}}});
    EXPECT_TRUE(names.isEmpty()) << "nothing to export shows nothing";

    TDEMExporter::setPrompt(nullptr);
    TDEMExporter().exportSites({{site, {0}}});
    EXPECT_EQ(boxes.warnings, QStringList{"USF export is not available in this version."});
    EXPECT_FALSE(QFileInfo::exists(target()));
    EXPECT_TRUE(tray.isEmpty());
}

} // namespace
