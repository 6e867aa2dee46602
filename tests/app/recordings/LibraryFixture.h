#pragma once

#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"

#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"

#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace libtest {

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A checksum over every file of a folder, names included.
inline QByteArray folderChecksum(const QString& folder) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString& file : files) {
        hash.addData(file.toUtf8());
        hash.addData(fileBytes(file));
    }
    return hash.result();
}

// A temporary project with recordings written by the synthetic writer and loaded through the
// recording loader into a real recording model, under a project proxy.
class Library {
public:
    Library() {
        previousVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion("v2.56.1.3");
        project = QString::fromStdString(tmp.path());
        QFile marker(project + "/.project");
        marker.open(QIODevice::WriteOnly);
        proxy.setSourceModel(&model);
    }
    ~Library() { QCoreApplication::setApplicationVersion(previousVersion); }

    // A recording of that type with its usual channels, started `index` hours after the base.
    orvtest::SyntheticRecording& add(RecordingType type, const std::string& station) {
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.start = 1600000000u + static_cast<uint32_t>(recs.size()) * 3600u;
        r.stationName = station;
        r.writeRaw = false;
        r.writeDecimated = false;
        switch (type) {
        case REC_TYPE_CSAMT:
            r.surveyTechnique = 2;
            r.addChannel(0, "E1");
            r.addChannel(1, "E2");
            r.addChannel(2, "H1");
            break;
        case REC_TYPE_TDEM:
            r.surveyTechnique = 3; // version 12 stores the flag's bit number: 3 is TDEM
            r.addChannel(0, "H1");
            r.addChannel(1, "H2");
            break;
        case REC_TYPE_JEX:
            r.receiverModel = "JEX01";
            r.addChannel(0, "C1");
            break;
        default:
            r.addStandardMTChannels();
            break;
        }
        return r;
    }

    // Writes every recording and loads them into the model, in the order added.
    void load() {
        QList<RecordingDataItem*> items;
        for (const auto& r : recs) {
            r.write();
            items << RecordingLoader::populateRecItem(folder(r));
        }
        ASSERT_TRUE(model.insertRecs(items));
    }

    static QString folder(const orvtest::SyntheticRecording& r) { return QString::fromStdString(r.folderPath()); }
    QString id(int i) const { return QString::fromStdString(recs.at(static_cast<size_t>(i)).folderName()); }
    QModelIndex rec(int i, int column = 0) const { return model.recIndex(id(i), column); }
    // The recording as it is on disk now.
    static QVariant onDisk(const orvtest::SyntheticRecording& r, int column) {
        std::unique_ptr<RecordingDataItem> item(RecordingLoader::populateRecItem(folder(r)));
        return item ? item->data(column, Qt::DisplayRole) : QVariant();
    }

    orvtest::TempDir tmp{"orv_reclib"};
    QString project;
    QString previousVersion;
    std::deque<orvtest::SyntheticRecording> recs;
    RecordingModel model;
    RecordingProxyModel proxy;
};

} // namespace libtest
