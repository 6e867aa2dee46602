#pragma once

#include "ProjectFolder.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "support/SyntheticRecording.h"

#include <QCoreApplication>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <string>
#include <vector>

// One dipole of a synthetic CSAMT recording.
struct CsamtDipole {
    std::string tag;
    double length = 100.0; // metres, split evenly over the two halves
    bool on = true;
};

// What a synthetic CSAMT recording holds beside its defaults.
struct CsamtRecording {
    std::vector<CsamtDipole> dipoles{{"E1"}, {"E2"}, {"E3"}};
    std::string gridId;    // "grid_id"; empty: left out
    int dipoleLocRef = -1; // "dipole_loc_ref"; -1: left out
    double lat = 45.5, lon = -73.5673;
    bool magnetic = true; // an H1 beside the dipoles
};

// A project folder with its recording library: synthetic CSAMT (and MT) recordings loaded by the
// library's own loader into the real recording model, shown through the real recording proxy.
class CsamtLibrary {
public:
    using Dipole = CsamtDipole;
    using Csamt = CsamtRecording;

    CsamtLibrary() {
        if (QCoreApplication::applicationVersion().isEmpty())
            QCoreApplication::setApplicationVersion("v2.56.1.3");
        view.setSourceModel(&model);
    }

    // Writes a CSAMT recording starting `start` seconds into 2020; load() reads it into the library.
    std::string addCsamt(uint32_t start, const Csamt& c = Csamt()) {
        recs.emplace_back(project.path().toStdString());
        orvtest::SyntheticRecording& r = recs.back();
        r.start = 1600000000 + start;
        r.surveyTechnique = 2;
        r.swVersion = "v2.1.1.1";
        r.writeRaw = false;
        r.writeDecimated = false;
        r.latitude = c.lat;
        r.longitude = c.lon;
        int index = 0;
        for (const Dipole& d : c.dipoles) {
            auto& ch = r.addChannel(index++, d.tag);
            ch.length1 = ch.length2 = d.length / 2.0;
            ch.on = d.on;
        }
        if (c.magnetic)
            r.addChannel(index++, "H1");
        for (auto& ch : r.channels)
            ch.stacks.resize(1);
        const std::string gridId = c.gridId;
        const int ref = c.dipoleLocRef;
        r.editRecmeta = [gridId, ref](nlohmann::json& j) {
            nlohmann::json csamt = {{"line_idx", 0}, {"starting_station", 0}, {"line_offset", 0},
                                    {"first_electrode_offset", 0.0}};
            if (!gridId.empty())
                csamt["grid_id"] = gridId;
            if (ref >= 0)
                csamt["dipole_loc_ref"] = ref;
            j["layout"]["csamt_layout"] = csamt;
        };
        r.write();
        return r.folderName();
    }

    // An MT recording beside the CSAMT ones.
    std::string addMt(uint32_t start) {
        recs.emplace_back(project.path().toStdString());
        orvtest::SyntheticRecording& r = recs.back();
        r.start = 1600000000 + start;
        r.writeRaw = false;
        r.writeDecimated = false;
        r.addStandardMTChannels();
        r.write();
        return r.folderName();
    }

    // Reads every written recording into the model.
    bool load() {
        QList<RecordingDataItem*> items;
        for (const auto& r : recs)
            items.append(RecordingLoader::populateRecItem(QString::fromStdString(r.folderPath())));
        return !items.contains(nullptr) && model.insertRecs(items);
    }

    QModelIndex rec(const std::string& id, int column = 0) const {
        return view.recIndex(QString::fromStdString(id), column);
    }
    QModelIndex chan(const std::string& id, const QString& tag, int column) const {
        const QModelIndex r = rec(id);
        for (int row = 0; row < view.rowCount(r); ++row) {
            const QModelIndex c = view.index(row, ChannelDataCols::ChanTag, r);
            if (c.data().toString() == tag)
                return c.sibling(row, column);
        }
        return QModelIndex();
    }
    QVariant recValue(const std::string& id, int column, int role = Qt::DisplayRole) const {
        return rec(id, column).data(role);
    }
    QVariant chanValue(const std::string& id, const QString& tag, int column, int role = Qt::DisplayRole) const {
        return chan(id, tag, column).data(role);
    }

    // Every column of a recording and its channels as text, to show that nothing moved.
    QStringList snapshot(const std::string& id) const {
        QStringList out;
        const QModelIndex r = rec(id);
        for (int c = 0; c < view.columnCount(); ++c)
            out << QString::number(c) + "=" + r.sibling(r.row(), c).data(Qt::UserRole).toString() + "|" +
                       r.sibling(r.row(), c).data(Qt::DisplayRole).toString();
        for (int row = 0; row < view.rowCount(r); ++row)
            for (int c = 0; c < ChannelDataCols::Count; ++c) {
                if (c == ChannelDataCols::ChanReader)
                    continue; // loads the channel's reader on request
                const QModelIndex cell = view.index(row, c, r);
                out << QString("%1.%2=").arg(row).arg(c) + cell.data(Qt::UserRole).toString() + "|" +
                           cell.data(Qt::DisplayRole).toString();
            }
        return out;
    }

    ProjectFolder project;
    std::deque<orvtest::SyntheticRecording> recs;
    RecordingModel model;
    RecordingProxyModel view;
};
