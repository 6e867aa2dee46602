/*
 * Packs folders into a site archive and unpacks archives into a target folder. An archive is a run
 * of records, each a 4-byte big-endian name length, the name in UTF-16BE, a 4-byte big-endian data
 * length and the qCompress output of one file. Packing writes through a QSaveFile that is
 * committed only when every file went in, with m_out set just for that pass. Unpacking checks
 * every record's name and size before writing, refuses a whole archive at its first bad record and
 * removes the site folders that archive made. On cancel it removes every folder of the run.
 * Non-fatal problems collect in m_errors, and m_canceled is read and set under m_mutex.
 */
#include "exports/VtCompressor.h"

#include "common/VeltropUtil.h"
#include "vtlib/base/VtException.h"

#include <QDirIterator>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtDebug>

#include <zlib.h>

#include <algorithm>

namespace {
const char* const here = "exports/VtCompressor";

// Longest record name read back; real names are a few hundred bytes.
constexpr quint32 MAX_NAME_BYTES = 1u << 20;
// Longest path the file system takes (Linux's PATH_MAX, with its terminating zero).
constexpr int MAX_PATH_BYTES = 4095;

// Big-endian, most significant byte first: 300 becomes 00 00 01 2C.
QByteArray u32(quint32 v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

quint32 readU32(const QByteArray& b, int at = 0) {
    const auto u = [&](int i) { return quint32(uchar(b[at + i])); };
    return (u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3);
}

// Each UTF-16 code unit becomes two bytes, high byte first, so a name's byte count is always even,
// which readRecord checks; a character outside the BMP takes two units.
QByteArray utf16be(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xff));
    }
    return out;
}

QString fromUtf16be(const QByteArray& bytes) {
    QString out(bytes.size() / 2, Qt::Uninitialized);
    for (int i = 0; i < out.size(); ++i)
        out[i] = QChar(ushort((uchar(bytes[2 * i]) << 8) | uchar(bytes[2 * i + 1])));
    return out;
}

[[noreturn]] void throwWrite(const QString& path, int line) {
    throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, path),
                      std::string(here) + ":" + std::to_string(line), VT_WRITING_FAILED);
}

// Sets a pointer for the length of a scope.
template <class T> struct ScopedPointer {
    // The destructor nulls the slot also when an exception leaves the scope, so m_out never
    // outlives the QSaveFile it pointed at.
    ScopedPointer(T*& slot, T* value) : slot(slot) { slot = value; }
    ~ScopedPointer() { slot = nullptr; }
    T*& slot;
};
} // namespace

VtCompressor::VtCompressor(QObject* parent) : QObject(parent) {}

bool VtCompressor::wasCanceled() const {
    // Locked because cancel may be called from another thread while a pack or unpack loop polls
    // this flag.
    QMutexLocker lock(&m_mutex);
    return m_canceled;
}

void VtCompressor::cancel() {
    QMutexLocker lock(&m_mutex);
    m_canceled = true;
}

void VtCompressor::raiseProgress() {
    // One step per file packed, and per record unpacked or skipped.
    emit progressUpdate(++m_progress);
}

bool VtCompressor::isArchive(const QString& path) {
    // Matches by substring of the last suffix, so a suffix such as vtsite2 also counts.
    const QString suffix = QFileInfo(path).suffix();
    return suffix.contains(QLatin1String("vtsite")) || suffix.contains(QLatin1String("vtzip"));
}

bool VtCompressor::validateFileForRead(QFile& file, bool failOnError) {
    const QString path = file.fileName();
    // With failOnError false, a missing file is recorded and the open is still tried; that open
    // fails and records a second message.
    if (!file.exists()) {
        const QString text = tr("The file %1 could not be found").arg(path);
        if (failOnError)
            throw VtException(text.toStdString(), std::string(here) + ":" + std::to_string(__LINE__),
                              VT_FAILED_TO_OPEN_FILE);
        m_errors << text;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        const QString text =
            tr("Could not open the file %1, either the location is not readable or you do not have read "
               "permissions.")
                .arg(path);
        if (failOnError)
            throw VtException(text.toStdString(), std::string(here) + ":" + std::to_string(__LINE__),
                              VT_READING_FAILED);
        m_errors << text;
        return false;
    }
    return true;
}

// --- packing

void VtCompressor::writeChecked(const QByteArray& bytes) {
    // The output is unbuffered, so a short count here is a real write failure.
    if (m_out->write(bytes) != bytes.size())
        throwWrite(m_outPath, __LINE__);
}

void VtCompressor::compressDir(const QStringList& folders, const QString& archivePath, bool failOnMissingFolder) {
    m_progress = 0;
    m_packing.clear();
    QSaveFile out(archivePath);
    // With the fallback off, open fails when no temporary file can be made, instead of writing
    // into the target directly.
    out.setDirectWriteFallback(false);
    // Unbuffered, so a short write shows at once rather than in a flush nobody checks.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throwWrite(archivePath, __LINE__);
    {
        ScopedPointer<QSaveFile> guard(m_out, &out);
        m_outPath = archivePath;
        for (const QString& path : folders) {
            if (wasCanceled())
                break;
            QDir folder(path);
            if (!folder.exists()) {
                const std::string text =
                    VeltropUtil::getExceptionFileErrorMsg(VT_INVALID_DIRECTORY, QFileInfo(path).absoluteFilePath());
                if (failOnMissingFolder)
                    throw VtException(text, std::string(here) + ":" + std::to_string(__LINE__), VT_INVALID_DIRECTORY);
                m_errors << QString::fromStdString(text);
                continue;
            }
            const QString sep = QDir::separator();
            // Each top folder becomes the prefix of separator, folder name and separator, for
            // example /{site-id}/ on Linux. On Windows the separators are backslashes, which
            // decompressArchive turns into slashes.
            compress(folder, sep + QFileInfo(QDir::cleanPath(folder.absolutePath())).fileName() + sep);
        }
    }
    // Without a commit the temporary file goes and an earlier archive of that name stays.
    if (wasCanceled()) {
        out.cancelWriting();
        return;
    }
    if (!out.commit())
        throwWrite(archivePath, __LINE__);
}

void VtCompressor::compress(QDir& folder, QString prefix) {
    // Canonical paths act as a stack of the folders being descended, and each is popped on return.
    const QString canonical = QFileInfo(folder.absolutePath()).canonicalFilePath();
    // Links are followed, but never into a folder that is already being packed.
    if (m_packing.contains(canonical)) {
        qWarning() << "Link back into" << canonical << "not followed while packing";
        return;
    }
    m_packing << canonical;
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    // Subfolders come first, then files, each sorted by name without regard to case, so the same
    // tree always packs in the same order.
    for (const QFileInfo& info : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, order)) {
        QDir sub(info.absoluteFilePath());
        compress(sub, prefix + info.fileName() + QDir::separator());
    }
    for (QFileInfo info : folder.entryInfoList(QDir::Files, order))
        compress(info, prefix + info.fileName());
    m_packing.removeLast();
}

void VtCompressor::compress(QFileInfo& file, QString name) {
    QFile in(file.absoluteFilePath());
    validateFileForRead(in, true);
    // Checked against the size on disk before anything is read into memory.
    if (in.size() > MAX_FILE_BYTES)
        throw VtException(tr("The file %1 is too large for a site archive: a file may hold at most %2 bytes.")
                              .arg(in.fileName())
                              .arg(MAX_FILE_BYTES)
                              .toStdString(),
                          std::string(here) + ":" + std::to_string(__LINE__), VT_WRITING_FAILED);
    QByteArray packed;
    {
        const QByteArray contents = in.readAll();
        // A short read or a device error is fatal, so no truncated file enters the archive.
        if (contents.size() != in.size() || in.error() != QFileDevice::NoError)
            throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_READING_FAILED, in.fileName()),
                              std::string(here) + ":" + std::to_string(__LINE__), VT_READING_FAILED);
        // Level -1 is zlib's default; qCompress puts the uncompressed size in four big-endian
        // bytes in front of the zlib stream.
        packed = qCompress(contents, -1);
    }
    in.close();
    const QByteArray nameBytes = utf16be(name);
    // Name length, name and data length go in one write, then the data follows.
    writeChecked(u32(quint32(nameBytes.size())) + nameBytes + u32(quint32(packed.size())));
    writeChecked(packed);
    raiseProgress();
}

// --- counting

VtCompressor::ReadResult VtCompressor::readRecord(QFile& file, Record& record) {
    // Each length is checked before it is used. For example, with 10 bytes left and a name length
    // of 8, the name plus the data-length field need 12 of the 6 bytes after the first field, so
    // the record is Damaged.
    qint64 remaining = file.size() - file.pos();
    if (remaining == 0)
        return ReadResult::End;
    if (remaining < 4)
        return ReadResult::Damaged;
    const quint32 nameBytes = readU32(file.read(4));
    remaining -= 4;
    if (nameBytes % 2 != 0 || nameBytes > MAX_NAME_BYTES || qint64(nameBytes) + 4 > remaining)
        return ReadResult::Damaged;
    const QByteArray name = file.read(nameBytes);
    if (name.size() != int(nameBytes))
        return ReadResult::Damaged;
    remaining -= nameBytes;
    const quint32 dataBytes = readU32(file.read(4));
    remaining -= 4;
    if (qint64(dataBytes) > remaining)
        return ReadResult::Damaged;
    record.name = fromUtf16be(name);
    // The data is skipped rather than read; dataPos lets decompressArchive seek back to it.
    record.dataPos = file.pos();
    record.dataBytes = dataBytes;
    if (!file.seek(file.pos() + dataBytes))
        return ReadResult::Damaged;
    return ReadResult::Ok;
}

int VtCompressor::filesInArchives(const QStringList& archives, bool failOnUnreadable) {
    int count = 0;
    for (const QString& path : archives) {
        if (!isArchive(path)) {
            qWarning() << QFileInfo(path).suffix() << "non-archive site found, skipping";
            continue;
        }
        QFile file(path);
        if (!validateFileForRead(file, failOnUnreadable))
            continue;
        Record record;
        // Counts records up to the first End or Damaged, so a damaged archive contributes the
        // records before the damage.
        while (readRecord(file, record) == ReadResult::Ok)
            ++count;
    }
    return count;
}

int VtCompressor::filesInPaths(const QStringList& paths) {
    int count = 0;
    for (const QString& path : paths)
        count += QFileInfo(path).isDir() ? filesInDir(path) : 1;
    return count;
}

int VtCompressor::filesInDir(const QString& folder) {
    int count = 0;
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// --- unpacking

QString VtCompressor::checkedRelativePath(const QString& name, NameProblem* problem) {
    *problem = NameProblem::Outside;
    if (!name.startsWith('/'))
        return QString();
    const QStringList parts = name.mid(1).split('/');
    // The site folder and at least one name below it.
    if (parts.size() < 2)
        return QString();
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QChar(0)))
            return QString();
    // Sites are folders named by their braced id; nothing else is made in the target.
    static const QRegularExpression siteId(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    if (!siteId.match(parts.first()).hasMatch()) {
        *problem = NameProblem::NotASiteId;
        return QString();
    }
    for (const QString& part : parts) {
        // A name the file system would store otherwise (a lone surrogate, say) would make a
        // file or folder that no list of this run names.
        const QByteArray encoded = QFile::encodeName(part);
        if (QFile::decodeName(encoded) != part) {
            *problem = NameProblem::NotStorable;
            return QString();
        }
        // The limit applies to each encoded name part; the whole path is checked in
        // decompressArchive.
        if (encoded.size() > MAX_NAME_PART_BYTES) {
            *problem = NameProblem::TooLong;
            return QString();
        }
    }
    *problem = NameProblem::None;
    return parts.join('/');
}

QString VtCompressor::refusalText(const QString& archive, const QString& name, NameProblem problem) const {
    switch (problem) {
    case NameProblem::NotASiteId:
        return tr("The archive %1 holds the folder \"%2\", which is not named by a site id; its sites were not "
                  "imported.")
            .arg(archive, name.mid(1).section('/', 0, 0));
    case NameProblem::NotStorable:
        return tr("The archive %1 holds the record \"%2\", whose name this computer's file system cannot store as "
                  "it is; its sites were not imported.")
            .arg(archive, name);
    case NameProblem::TooLong:
        return tr("The archive %1 holds the record \"%2\", whose name is too long for this computer's file system "
                  "(at most %3 bytes a name); its sites were not imported.")
            .arg(archive, name)
            .arg(MAX_NAME_PART_BYTES);
    case NameProblem::Outside:
    case NameProblem::None:
        break;
    }
    return tr("The archive %1 holds the record \"%2\", whose name leads outside its site folder; its "
              "sites were not imported.")
        .arg(archive, name);
}

bool VtCompressor::insideTarget(const QString& path) const {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A path that does not exist has an empty canonical path and fails. The trailing slash keeps a
    // sibling such as /data/sites2 from matching a target of /data/sites, and the target itself
    // does not count.
    return !canonical.isEmpty() && canonical.startsWith(m_canonicalTarget + '/');
}

void VtCompressor::removeFolders(const QStringList& folders) {
    for (const QString& folder : folders) {
        // Only what this run made, and never through a link.
        const QFileInfo info(folder);
        if (!info.isSymLink() && insideTarget(folder))
            QDir(folder).removeRecursively();
        // Dropped from the run's list even when the folder is left in place, so it is no longer
        // returned as written.
        m_written.removeAll(folder);
    }
}

QStringList VtCompressor::decompress(const QStringList& archives, const QString& targetFolder,
                                     QStringList& existingFolders, bool failOnUnreadable) {
    m_progress = 0;
    m_written.clear();
    m_target = QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath());
    // The target is made first because only an existing path has a canonical form; an empty one
    // means the folder could not be made.
    QDir().mkpath(m_target);
    m_canonicalTarget = QFileInfo(m_target).canonicalFilePath();
    if (m_canonicalTarget.isEmpty())
        throwWrite(targetFolder, __LINE__);

    for (const QString& path : archives) {
        if (wasCanceled())
            break;
        if (!isArchive(path))
            continue;
        QFile file(path);
        if (!validateFileForRead(file, failOnUnreadable))
            continue;
        // Kept per archive, so a failing archive removes only the site folders it made itself.
        m_archiveWritten.clear();
        bool complete = true;
        try {
            complete = decompressArchive(file, existingFolders);
        } catch (const VtException&) {
            // A write failure removes this archive's folders and still reaches the caller.
            removeFolders(m_archiveWritten);
            throw;
        }
        if (!complete)
            removeFolders(m_archiveWritten);
    }
    if (wasCanceled())
        removeFolders(m_written);
    return m_written;
}

bool VtCompressor::decompressArchive(QFile& file, QStringList& existingFolders) {
    const QString archive = file.fileName();
    // The unpack budget is the larger of MIN_ARCHIVE_UNPACK_BYTES and the archive size times
    // MAX_ARCHIVE_RATIO; all records of this archive share it.
    const qint64 bound = std::max(MIN_ARCHIVE_UNPACK_BYTES, file.size() * MAX_ARCHIVE_RATIO);
    qint64 budget = bound;
    int recordNumber = 0;
    while (!wasCanceled()) {
        Record record;
        const ReadResult read = readRecord(file, record);
        if (read == ReadResult::End) {
            // An archive with no record at all is refused.
            if (recordNumber == 0) {
                m_errors << tr("The archive %1 holds no site; nothing was imported from it.").arg(archive);
                return false;
            }
            return true;
        }
        ++recordNumber;
        const auto damaged = [&] {
            m_errors << tr("The archive %1 is damaged at record %2 (\"%3\"); its sites were not imported.")
                            .arg(archive)
                            .arg(recordNumber)
                            .arg(record.name);
            return false;
        };
        if (read == ReadResult::Damaged) {
            m_errors << tr("The archive %1 is damaged or cut short at record %2; its sites were not imported.")
                            .arg(archive)
                            .arg(recordNumber);
            return false;
        }
        record.name.replace('\\', '/');
        NameProblem problem = NameProblem::None;
        const QString relative = checkedRelativePath(record.name, &problem);
        const QString filePath = relative.isEmpty() ? QString() : m_target + '/' + relative;
        // Checked again after cleanPath, as a second barrier against a path leaving the target.
        if (filePath.isEmpty() || !QDir::cleanPath(filePath).startsWith(m_target + '/')) {
            m_errors << refusalText(archive, record.name, problem);
            return false;
        }
        if (QFile::encodeName(filePath).size() > MAX_PATH_BYTES) {
            m_errors << refusalText(archive, record.name, NameProblem::TooLong);
            return false;
        }
        const QString siteFolder = m_target + '/' + relative.section('/', 0, 0);
        if (!m_archiveWritten.contains(siteFolder)) {
            const QFileInfo site(siteFolder);
            // A dangling link does not exist but still blocks the site, so nothing is written
            // through it. Each record of a skipped site is skipped on its own and still raises
            // progress.
            if (site.exists() || site.isSymLink()) {
                // There before this archive (in the project, or from an earlier archive of this
                // run): left alone.
                if (!existingFolders.contains(site.absoluteFilePath()))
                    existingFolders << site.absoluteFilePath();
                raiseProgress();
                continue;
            }
        }

        // The packed data: a 4-byte big-endian size, then a zlib stream.
        const qint64 resume = file.pos();
        if (record.dataBytes < 4 || !file.seek(record.dataPos))
            return damaged();
        const quint32 declared = readU32(file.read(4));
        // The declared size may be at most MAX_INFLATE_RATIO times the packed bytes plus 64; a
        // size of 0 stands for an empty file and always passes this check.
        if (declared > 0 && qint64(declared) > (qint64(record.dataBytes) - 4) * MAX_INFLATE_RATIO + 64)
            return damaged();
        if (qint64(declared) > budget) {
            m_errors << tr("The archive %1 would unpack to more than %2 MB at record %3 (\"%4\"): an archive of "
                           "sites unpacks to at most %5 times its own size; its sites were not imported.")
                            .arg(archive)
                            .arg(bound >> 20)
                            .arg(recordNumber)
                            .arg(record.name)
                            .arg(MAX_ARCHIVE_RATIO);
            return false;
        }
        // The budget drops by what each record declares, so many small records cannot together
        // exceed the bound.
        budget -= declared;

        if (!m_archiveWritten.contains(siteFolder)) {
            // Registered before the folder is made, so any later failure in this archive removes
            // it.
            m_written << siteFolder;
            m_archiveWritten << siteFolder;
        }
        const QString folderPath = QFileInfo(filePath).absolutePath();
        if (!QDir().mkpath(folderPath)) {
            qWarning() << "Failed to open new file";
            throwWrite(filePath, __LINE__);
        }
        // A link already in the target must not lead the record out.
        const QFileInfo target(filePath);
        // The folder now exists and so has a canonical path; a link inside the target that leads
        // out gives a canonical path outside it.
        if (!insideTarget(folderPath) || target.isSymLink()) {
            m_errors << refusalText(archive, record.name, NameProblem::Outside);
            return false;
        }
        QFile out(filePath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qWarning() << "Failed to open new file";
            throwWrite(filePath, __LINE__);
        }
        // A declared size of 0 leaves the empty file that the truncating open made.
        if (declared > 0 && !inflateInto(file, record, declared, out))
            return damaged();
        out.close();
        if (out.error() != QFileDevice::NoError)
            throwWrite(filePath, __LINE__);
        if (!file.seek(resume))
            return damaged();
        raiseProgress();
    }
    return true;
}

bool VtCompressor::inflateInto(QFile& archive, const Record& record, quint32 declared, QFile& out) {
    // Starting just after the size field, at most dataBytes minus 4 packed bytes are fed in 64 KiB
    // blocks and unpacked into 256 KiB blocks.
    constexpr int IN_BLOCK = 1 << 16;
    constexpr int OUT_BLOCK = 1 << 18;
    QByteArray in(IN_BLOCK, Qt::Uninitialized);
    QByteArray block(OUT_BLOCK, Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return false;
    qint64 left = qint64(record.dataBytes) - 4;
    qint64 produced = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            if (left == 0)
                break;
            const qint64 n = archive.read(in.data(), std::min<qint64>(left, IN_BLOCK));
            if (n <= 0)
                break;
            left -= n;
            zs.next_in = reinterpret_cast<Bytef*>(in.data());
            zs.avail_in = uInt(n);
        }
        zs.next_out = reinterpret_cast<Bytef*>(block.data());
        zs.avail_out = uInt(OUT_BLOCK);
        status = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR is tolerated only when the input is used up; the next pass then reads more
        // or stops at the end of the record.
        if (status != Z_OK && status != Z_STREAM_END && !(status == Z_BUF_ERROR && zs.avail_in == 0))
            break;
        const qint64 n = OUT_BLOCK - qint64(zs.avail_out);
        produced += n;
        // More than it declared: the record lies; stop before writing any of it.
        if (produced > qint64(declared))
            break;
        if (n > 0 && out.write(block.constData(), n) != n) {
            inflateEnd(&zs);
            throwWrite(out.fileName(), __LINE__);
        }
    }
    inflateEnd(&zs);
    // Success needs both the end of the zlib stream and exactly the declared number of bytes; a
    // stream cut short or a read error returns false.
    return status == Z_STREAM_END && produced == qint64(declared);
}
