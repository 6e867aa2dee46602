#pragma once

#include <QJsonObject>
#include <QString>

// Brings a recording metadata document of version 11 or lower to version 12, in place,
// during construction: a fixed chain of format steps interleaved with fixes for what
// particular program and firmware versions wrote. Reads the folder's "stats" file and,
// for a recording inside a project, the project's survey grids; shows nothing and writes
// no file. Throws VtException "Invalid Data" for a version-2 own copy without
// "orvanta_version".
class OrvRecmetaUpgrader {
public:
    OrvRecmetaUpgrader(const QString& recordingFolder, QJsonObject& document);

    // True when at least one step applied: the caller should write the own copy.
    bool updated = false;

private:
    void updateRecmetaJsonToV2();
    void updateRecmetaJsonToV3();
    void updateRecmetaJsonToV4();
    void fixHistoricalIssues();
    void updateRecmetaJsonToV5();
    void updateRecmetaJsonToV6();
    void updateRecmetaJsonToV7();
    void updateRecmetaJsonToV8();
    void updateRecmetaJsonToV9();
    void updateRecmetaJsonToV10();
    void updateRecmetaJsonToV12();
    void updateCSAMTLayoutToV3();

    void readStatFile(const QString& recordingFolder);
    void fixV1_14Typo();
    void fixReceiverModel();
    void populateClosestCity(QJsonObject& layout);

    // The first grid id of the project holding the recording; empty outside a project.
    QString firstProjectGridId() const;

    // A missing or null "version" passes every version test, as version 1 does.
    bool versionAtMost(int version) const;
    QJsonObject layout() const;

    QString m_folder;
    QJsonObject& m_doc;
};
