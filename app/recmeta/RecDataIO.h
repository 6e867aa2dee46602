#pragma once

#include "common/ItemStatus.h"
#include "common/RecordingType.h"
#include "common/SaveJsonCode.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// A recording's metadata document: finds the right file of a recording folder (the
// program's own copy "orvanta_recmeta.json", else the receiver's "recmeta.json", which is
// never written), parses it, converts a receiver's document and upgrades older versions
// once, validates it, and keeps the own copy. Lives for one task on the caller's thread;
// shows nothing, warnings go to the message log.
class RecDataIO {
public:
    // Where the document came from (m_source).
    enum Source : int { NoFile = -1, ReceiverFile = 0, OwnCopy = 1, ParsedObject = 2 };

    static constexpr const char* OwnFileName = "orvanta_recmeta.json";
    static constexpr const char* ReceiverFileName = "recmeta.json";
    static constexpr int CurrentVersion = 12;

    // Throws VtException (type 16) when a metadata file exists but cannot be opened, and
    // lets the upgrader's "Invalid Data" pass. A read-write construction of a valid
    // recording writes the own copy when there was none or the upgrade changed it.
    RecDataIO(const QString& path, bool readOnly);
    // A parsed document: nothing is read or written; upgraded when `upgrade` is true.
    RecDataIO(const QJsonObject& json, bool upgrade);
    virtual ~RecDataIO();

    // Writes the document as it stands to the own copy, through a temporary file. 1 for a
    // parsed document, 2 when there is no metadata, the document is newer than this program,
    // the own copy is damaged or the folder cannot be written, 3 when the write fails (the
    // old copy stays).
    SaveJsonCode saveJsonToFile();

    RecordingType getRecordingType() const;
    // 1 MT, 2 CSAMT, 4 TDEM (or 0).
    int getJsonSurveyTechnique() const;
    // False for a read-only object without looking at the folder.
    bool isWritable() const;

    static bool isRecordingDirectory(const QString& folder);
    static ItemStatus getItemStatusFromName(const QString& name);
    static QString getItemStatusName(ItemStatus status);

    const QString& path() const { return m_path; }
    const QStringList& calFiles() const { return m_calFiles; }
    int source() const { return m_source; }
    const QJsonObject& json() const { return m_json; }
    bool isValid() const { return m_valid; }
    bool isNewerVersion() const { return m_newerVersion; }
    bool isReadOnly() const { return m_readOnly; }
    bool isInProgress() const { return m_inProgress; }
    // The own copy is no JSON object and was passed over for the receiver's file; no save
    // replaces it (a refresh that sets it aside does).
    bool hasDamagedOwnCopy() const { return m_damagedOwnCopy; }

protected:
    RecDataIO();

    void scanForCalFiles();
    void readRecmetaFile();
    bool validateBasicRecmetaStructure() const;
    bool validateInstrumentRecmeta() const;
    bool upgradeToLatestRecmeta();
    bool validateOrvantaRecmeta();

    QString m_path;
    QStringList m_calFiles;
    int m_source = NoFile;
    QJsonObject m_json;
    bool m_valid = false;
    bool m_newerVersion = false;
    bool m_readOnly = false;
    bool m_inProgress = false;

private:
    QString filePath(const char* name) const;
    bool readDocument(const QString& file);

    // The receiver's document has been through the converter (and upgrader) once; a
    // save never does it again, so configured sensors and edits are not overwritten.
    bool m_converted = false;
    // The own copy exists but is no JSON object; the receiver's file was read instead and
    // saveJsonToFile refuses to write over it.
    bool m_damagedOwnCopy = false;
};
