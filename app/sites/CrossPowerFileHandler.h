#pragma once

#include "sites/CrossPowerIndexItem_s.h"
#include "vtlib/engine/CrossPowerOut_t.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <map>
#include <vector>

class QFile;
class QFileDevice;

// The cross-power file "xp.bin" of a processed MT or PNT site: a 63-byte header, one index entry
// per frequency and the segment records of every frequency, with a SHA-1 digest of the records
// and the site's metadata hash in the header. A handler reads its header, records and
// verification at most once and keeps the answers.
class CrossPowerFileHandler : public QObject {
    Q_OBJECT

public:
    using CrossPowerMap = std::map<double, std::vector<CrossPowerOut_t>>;

    static constexpr int HEADER_SIZE = 63;
    static constexpr int INDEX_ENTRY_SIZE = sizeof(CrossPowerIndexItem_s);
    static constexpr int RECORD_SIZE = sizeof(CrossPowerOut_t);
    static constexpr int DIGEST_SIZE = 20;
    static constexpr int META_HASH_SIZE = 16;
    static constexpr quint8 FILE_KIND = 4;
    static constexpr quint8 FILE_VERSION = 5;
    static constexpr quint8 LEGACY_VERSION = 3;
    static constexpr int MAX_FREQUENCIES = 255;

    explicit CrossPowerFileHandler(const QString& path, QObject* parent = nullptr);

    // Writes the whole file under a temporary name and moves it over the path once complete;
    // on failure the path is left as it was. `data` in ascending frequency. A failure is shown to
    // the user, or, when `failure` is given, put there for the caller to tell.
    bool writeFile(const CrossPowerMap& data, const QByteArray& metaHash, QString* failure = nullptr);
    bool loadHeader(QFile* file);
    // Throws VtException when the file cannot be opened.
    bool loadData();
    // Loads the records when needed; null when loading fails. Valid while the handler lives.
    CrossPowerMap* getCPData();
    bool loadCrossPower(QFile* file, double frequency);
    bool verifyFile();

    const QString& getPath() const { return m_path; }
    int getVersion() const { return m_version; }
    int getNumFrequencies() const { return m_numFrequencies; }
    // Length of the JSON block of a legacy (version 3) file, as stored: may be damaged.
    qint32 getJsonBlockLength() const;
    const QByteArray& getStoredDigest() const { return m_storedDigest; }
    const QByteArray& getStoredMetaHash() const { return m_storedMetaHash; }
    const std::map<double, CrossPowerIndexItem_s>& getIndex() const { return m_index; }
    bool isHeaderLoaded() const { return m_headerLoaded; }
    bool isDataLoaded() const { return m_dataLoaded; }

private:
    bool write(const CrossPowerMap& data, const QByteArray& metaHash);
    bool writeHeader(QFileDevice& file, const QByteArray& metaHash);
    bool writeCrossPowerIndex(QFileDevice& file, const CrossPowerMap& data);
    bool writeCrossPowerDump(QFileDevice& file, const CrossPowerMap& data, QByteArray* digest);
    // Shows the standard writing failure of the file, or hands `reason` to the writer's caller.
    void reportWriteFailure(const QString& reason, const char* location, int type);
    bool loadRecords(QFile* file, const CrossPowerIndexItem_s& entry);
    // Start of the index, or -1 (with a warning) when the header's sizes do not fit the file.
    qint64 indexStart(qint64 fileSize) const;

    QString m_path;
    std::array<char, HEADER_SIZE> m_header{};
    int m_numFrequencies = 0;
    int m_version = 0;
    QByteArray m_storedDigest;
    QByteArray m_storedMetaHash;
    bool m_headerLoaded = false;
    bool m_dataLoaded = false;
    bool m_verified = false;
    bool m_verification = false;
    CrossPowerMap m_data;
    std::map<double, CrossPowerIndexItem_s> m_index;
    QString* m_writeFailure = nullptr; // set while a writer's caller takes the failure
};
