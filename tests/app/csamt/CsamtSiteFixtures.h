#pragma once

// Recording folders of a CSAMT survey written with stacked files, and the in-memory processing
// metadata that the site controller builds for a CSAMT site (E channel with its H source) and
// for a transmitter-current (JEX) site.

#include "csamt/CSAMTProcessSite.h"
#include "csamt/JEXProcessSite.h"
#include "procmeta/ProcmetaData.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "sites/ProcmetaHandler.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QGeoCoordinate>
#include <QMap>
#include <QPair>
#include <QSharedPointer>

#include <memory>
#include <string>
#include <vector>

namespace csamttest {

// Rows of the recording library as the controller hands them over: cells by column and role.
class FakeRecordingRow : public RecordingDataItem {
public:
    QVariant data(int column, int role) const override { return cells.value({column, role}); }
    void set(int column, const QVariant& value, int role = Qt::DisplayRole) { cells[{column, role}] = value; }
    QMap<QPair<int, int>, QVariant> cells;
};

class FakeChannelRow : public ChannelDataItem {
public:
    QVariant data(int column, int role) const override { return cells.value({column, role}); }
    void set(int column, const QVariant& value, int role = Qt::DisplayRole) { cells[{column, role}] = value; }
    QMap<QPair<int, int>, QVariant> cells;
};

constexpr float kRate = 2400.0f;
constexpr unsigned kSamples = 2400; // one second per stack: whole cycles of 8 and 64 Hz
constexpr double kDipole = 50.0;    // m
constexpr uint32_t kStart = 1600000000u;

// One recording folder of the survey with its library row and its channel rows.
struct Recording {
    Recording(const std::string& parent, int serial, uint32_t start, unsigned seconds)
        : synthetic(parent) {
        synthetic.instrumentId = std::to_string(serial);
        synthetic.start = start;
        synthetic.durationSeconds = seconds;
        synthetic.writeRaw = false;
        synthetic.writeDecimated = false;
    }

    orvtest::SyntheticChannel& addChannel(int index, const std::string& tag) {
        auto& ch = synthetic.addChannel(index, tag);
        auto row = std::make_unique<FakeChannelRow>();
        row->set(0, QString::fromStdString(tag));
        row->set(40, index);
        row->set(37, false);
        channels.push_back(std::move(row));
        return ch;
    }
    FakeChannelRow& row(size_t i) { return *channels[i]; }

    // Writes the folder and fills the library row from it.
    void write() {
        synthetic.write();
        const QString id = QString::fromStdString(synthetic.folderName());
        const QDateTime start = QDateTime::fromSecsSinceEpoch(synthetic.start, Qt::UTC);
        const QDateTime stop = start.addSecs(synthetic.durationSeconds);
        rec.set(0, id);
        rec.set(3, QStringLiteral("Station 7"));
        rec.set(11, start);
        rec.set(12, start, Qt::UserRole);
        rec.set(13, stop, Qt::UserRole);
        rec.set(21, int(RECEIVER_KVR6));
        rec.set(22, QString::fromStdString(synthetic.instrumentId));
        rec.set(23, QStringLiteral("2.7.1"));
        rec.set(96, QString::fromStdString(synthetic.folderPath()));
    }
    QString id() const { return rec.data(0, Qt::DisplayRole).toString(); }
    std::string channelFolder(int index) const { return synthetic.folderPath() + "/" + std::to_string(index); }
    std::string stackedFile(const std::string& tag) const { return synthetic.stackedFilePath(synthetic.channel(tag)); }

    orvtest::SyntheticRecording synthetic;
    FakeRecordingRow rec;
    std::vector<std::unique_ptr<FakeChannelRow>> channels;
};

inline ChannelProcessInfo channelInfo(const Recording& r, FakeChannelRow& row, ChannelType type, double dipole) {
    ChannelProcessInfo info;
    info.recordingId = r.id();
    info.channelInfo.tag = row.data(0, Qt::DisplayRole).toString();
    info.channelInfo.channelType = type;
    info.channelInfo.channelModel = QStringLiteral("KBX06-B");
    info.channelInfo.lowPass = 10000;
    info.channelInfo.sensorTypeIndex = type == CHANNEL_TYPE_MAGNETIC ? 2 : 0;
    info.channelInfo.polarityInverted = row.data(37, Qt::DisplayRole).toBool();
    info.dipoleLength = dipole;
    info.channelItem = &row;
    // The library's channel parameters are read from the row's stored values.
    row.set(0, info.channelInfo.tag, Qt::UserRole);
    row.set(1, int(type), Qt::UserRole);
    row.set(4, info.channelInfo.sensorTypeIndex, Qt::UserRole);
    row.set(15, int(getChanModule(info.channelInfo.channelModel.toStdString())), Qt::UserRole);
    row.set(31, 10000, Qt::UserRole);
    row.set(37, info.channelInfo.polarityInverted, Qt::UserRole);
    row.set(44, row.data(44, Qt::DisplayRole).isValid() ? row.data(44, Qt::DisplayRole) : QVariant(dipole),
            Qt::UserRole);
    return info;
}

// The metadata of a CSAMT site, as the site controller assembles it.
inline ProcmetaHandler csamtMetadata(Recording& eRec, FakeChannelRow& eRow, Recording& hRec, FakeChannelRow& hRow) {
    ProcmetaData data;
    data.loadFailed = false;
    data.processType = 4;
    data.uuid = eRec.id() + "_" + eRow.data(0, Qt::DisplayRole).toString();
    data.processedSiteName = QStringLiteral("L1_S3");
    data.processStart = eRec.rec.data(12, Qt::UserRole).toDateTime();
    data.processStop = eRec.rec.data(13, Qt::UserRole).toDateTime();
    data.processDateTime = QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12), Qt::UTC);
    eRow.set(44, kDipole);
    data.channels[CsamtE] = channelInfo(eRec, eRow, CHANNEL_TYPE_ELECTRIC, kDipole);
    data.channels[CsamtH] = channelInfo(hRec, hRow, CHANNEL_TYPE_MAGNETIC, 0);
    data.recordingItems[eRec.id()] = &eRec.rec;
    data.recordingItems[hRec.id()] = &hRec.rec;
    ProcmetaHandler handler;
    handler.loadFromMemory(data);
    return handler;
}

inline ProcmetaHandler jexMetadata(Recording& rec, FakeChannelRow& row) {
    ProcmetaData data;
    data.loadFailed = false;
    data.processType = 4;
    data.uuid = rec.id();
    data.channels[JexChan] = channelInfo(rec, row, CHANNEL_TYPE_CURRENT, 0);
    data.recordingItems[rec.id()] = &rec.rec;
    ProcmetaHandler handler;
    handler.loadFromMemory(data);
    return handler;
}

// A project folder; sites live in its "_process_sites" folder.
struct Project {
    orvtest::TempDir dir{"orv-csamt-site"};
    Project() { QDir().mkpath(sitePath()); }
    QString path() const { return QString::fromStdString(dir.path()); }
    QString sitePath() const { return path() + "/_process_sites/csamt"; }
};

} // namespace csamttest
