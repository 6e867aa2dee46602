#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

class QSaveFile;

// Packs whole site folders into one site archive and unpacks archives into a folder. The archive
// is a bare sequence of records, one per file: the name as a length-prefixed UTF-16BE text
// ("/site/sub/file"), then the contents as a length-prefixed qCompress block. Archives come from
// other computers, so unpacking checks every record before anything of it is written: names stay
// inside their site folder, sizes agree with what zlib can produce, and a damaged or cut archive
// removes what it wrote. One compressor serves one run on a worker thread; cancel() may be called
// from any thread.
class VtCompressor : public QObject {
    Q_OBJECT
public:
    // Largest file a record can hold: its contents and their packed form must fit the 32-bit
    // lengths of the format and one QByteArray.
    static constexpr qint64 MAX_FILE_BYTES = 2000000000;
    // zlib's deflate never packs better than about 1032:1.
    static constexpr qint64 MAX_INFLATE_RATIO = 1032;

    explicit VtCompressor(QObject* parent = nullptr);

    // Writes the archive under a temporary name and puts it in place only once complete, so a
    // failed or cancelled run leaves an earlier archive of that name as it was. Throws VtException.
    void compressDir(const QStringList& folders, const QString& archivePath, bool failOnMissingFolder);
    void compress(QDir& folder, QString prefix);
    void compress(QFileInfo& file, QString name);

    // The top site folders written (absolute paths). A site folder already in the target is left
    // alone and reported once in existingFolders. A refused or damaged record ends its archive:
    // the folders that archive wrote are removed and the error is listed. Throws VtException
    // (type 15) when a record's file cannot be written; writtenFolders() then still tells what
    // the run left on disk.
    QStringList decompress(const QStringList& archives, const QString& targetFolder, QStringList& existingFolders,
                           bool failOnUnreadable);

    int filesInArchives(const QStringList& archives, bool failOnUnreadable);
    int filesInPaths(const QStringList& paths);
    int filesInDir(const QString& folder);
    static bool isArchive(const QString& path);
    bool validateFileForRead(QFile& file, bool failOnError);

    bool wasCanceled() const;
    void cancel();

    const QStringList& errorList() const { return m_errors; }
    const QStringList& writtenFolders() const { return m_written; }

signals:
    void progressUpdate(int val);

private:
    struct Record {
        QString name;
        QByteArray packed;
    };
    enum class ReadResult { Ok, End, Damaged };

    void raiseProgress();
    void writeChecked(const QByteArray& bytes);
    ReadResult readRecord(QFile& file, Record& record, bool keepData);
    // The record's path below the target, or an empty text when the name is refused.
    static QString checkedRelativePath(const QString& name);
    bool insideTarget(const QString& path) const;
    // Unpacks one archive; false when it ended on a refused or damaged record (already listed).
    bool decompressArchive(QFile& file, QStringList& existingFolders);
    void removeFolders(const QStringList& folders);

    int m_progress = 0;
    std::atomic<bool> m_canceled{false}; // also under m_mutex
    QStringList m_errors;
    mutable QMutex m_mutex;

    QSaveFile* m_out = nullptr;
    QString m_outPath;
    QStringList m_packing; // canonical paths of the folders being packed, outermost first
    QString m_target;
    QString m_canonicalTarget;
    QStringList m_written;        // top site folders written in this run
    QStringList m_archiveWritten; // top site folders first written by the current archive
};
