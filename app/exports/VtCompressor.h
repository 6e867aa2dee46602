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
// other computers, so unpacking checks every record before anything of it is written: the top
// folder is a site id, names stay inside it and are stored by the file system as they are
// written, sizes agree with what zlib can produce and with the archive's unpacking bound, and a
// refused, damaged or cut archive removes what it wrote. Contents are inflated by streaming, a
// block at a time. One compressor serves one run on a worker thread; cancel() may be called from
// any thread.
class VtCompressor : public QObject {
    Q_OBJECT
public:
    // Largest file a record can hold: its contents and their packed form must fit the 32-bit
    // lengths of the format and one QByteArray.
    static constexpr qint64 MAX_FILE_BYTES = 2000000000;
    // zlib's deflate never packs better than about 1032:1.
    static constexpr qint64 MAX_INFLATE_RATIO = 1032;
    // What one archive may unpack. A site holds mostly binary numbers (cross-powers, results,
    // masks), which pack to no less than about a tenth of their size; an archive may unpack to
    // MAX_ARCHIVE_RATIO times its own size, and a small one to MIN_ARCHIVE_UNPACK_BYTES.
    static constexpr qint64 MAX_ARCHIVE_RATIO = 100;
    static constexpr qint64 MIN_ARCHIVE_UNPACK_BYTES = qint64(64) << 20;
    // Longest name of one file or folder on the file systems a project lives on, in bytes.
    static constexpr int MAX_NAME_PART_BYTES = 255;

    explicit VtCompressor(QObject* parent = nullptr);

    // Writes the archive under a temporary name and puts it in place only once complete, so a
    // failed or cancelled run leaves an earlier archive of that name as it was. Throws VtException.
    void compressDir(const QStringList& folders, const QString& archivePath, bool failOnMissingFolder);
    void compress(QDir& folder, QString prefix);
    void compress(QFileInfo& file, QString name);

    // The top site folders written (absolute paths). A site folder already in the target, or
    // written by an earlier archive of the run, is left alone and reported once in existingFolders. A refused or damaged record, or an archive
    // without any record, ends its archive: the folders that archive wrote are removed and the
    // error is listed. Throws VtException (type 15) when a record's file cannot be written;
    // writtenFolders() then still tells what the run left on disk.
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
        qint64 dataPos = 0; // where the packed data starts in the archive
        quint32 dataBytes = 0;
    };
    enum class ReadResult { Ok, End, Damaged };
    enum class NameProblem { None, Outside, NotASiteId, NotStorable, TooLong };

    void raiseProgress();
    void writeChecked(const QByteArray& bytes);
    // Reads a record's name and the size of its data and moves past the data.
    ReadResult readRecord(QFile& file, Record& record);
    // The record's path below the target, or an empty text (and the reason) when it is refused.
    static QString checkedRelativePath(const QString& name, NameProblem* problem);
    QString refusalText(const QString& archive, const QString& name, NameProblem problem) const;
    // Inflates the record's packed data (a 4-byte big-endian size, then a zlib stream) into out
    // a block at a time; false when the stream is damaged or gives another size than `declared`.
    bool inflateInto(QFile& archive, const Record& record, quint32 declared, QFile& out);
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
