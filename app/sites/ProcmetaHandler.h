#pragma once

#include "common/ItemStatus.h"
#include "procmeta/ProcmetaData.h"

#include <QByteArray>
#include <QGeoCoordinate>
#include <QString>

class QFile;
struct ProcParams;

// The processing metadata of one processed site: loads "procmeta.json" of every version (or the
// metadata block of a legacy cross-power file), builds a new site's metadata, saves it, and
// computes and checks the metadata hash that "xp.bin" stores. A copy shares the recording rows;
// their owner calls deleteRecItems before the last copy goes.
class ProcmetaHandler {
public:
    ProcmetaHandler() = default;
    virtual ~ProcmetaHandler() = default;
    ProcmetaHandler(const ProcmetaHandler&) = default;
    ProcmetaHandler& operator=(const ProcmetaHandler&) = default;

    bool loadFromProcMetaFile(const QString& path, const QByteArray& storedHash);
    bool loadFromProcMetaFile(QFile* file, const QByteArray& storedHash);
    bool loadFromV3xpbin(QFile* file);
    void loadFromProcessParams(const ProcParams& params);
    void loadFromMemory(ProcmetaData data);

    // MD4 of the compact document without the keys a user may change ("notes", "status",
    // "processed_site_name") and "version": 16 raw bytes.
    QByteArray generateProcMetaJsonHash() const;
    bool validateProcMetaJsonHash(const QByteArray& storedHash);
    // Replaces the file only once it is completely written; throws VtException (type 15).
    void saveProcmetaToFile(const QString& path);

    void setStatus(ItemStatus status);
    void setSiteName(const QString& name);
    void setNotes(const QString& notes);
    void setLocation(const QGeoCoordinate& location);
    // The receiver calibration of one channel; a channel the map lacks is left out. Channels of one
    // site may come from different receivers, each with its own calibration.
    void setRxCal(ProcessingComponents component, const QString& fileName);
    void setSCal(ProcessingComponents component, const QString& serial, const QString& fileName);

    bool hasInvalidChanTypes() const;
    bool hasChannelBoardMismatch() const;
    void deleteRecItems();

    const ProcmetaData& getData() const { return m_data; }
    ProcmetaData& getData() { return m_data; }
    bool isNewerVersion() const { return m_newerVersion; }
    bool ownsRecItems() const { return m_ownsRecItems; }

private:
    ProcmetaData m_data;
    bool m_newerVersion = false;
    bool m_ownsRecItems = true;
};

// The stored text of a status: "unapproved", "approved" or "rejected".
QString itemStatusToString(ItemStatus status);
