/*
 * Writes and reads a cross-power file: a fixed header, an index with one entry per frequency
 * giving an offset and a record count, and then the record blocks. write() creates the header,
 * index and records in one pass, digests the records with SHA-1 as they go out, then rewrites the
 * header with the digest and commits the file. Reading starts with loadHeader, which is cached;
 * loadData walks the index and loads each frequency, while loadCrossPower loads one frequency
 * through the index that loadData filled. verifyFile hashes everything after the index and
 * compares the result with the stored digest, caching the outcome.
 */
#include "sites/CrossPowerFileHandler.h"

#include "common/VeltropUtil.h"
#include "core/VtExceptionHandler.h"
#include "sites/DigestCompare.h"
#include "vtlib/base/VtException.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

namespace {
// Header byte offsets: kind at 0, version at 1, a 32-bit metadata length at 2 to 5, the frequency
// count at 6, the digest from 7 up to the metadata hash at 27.
constexpr int VERSION_BYTE = 1;
constexpr int JSON_LENGTH_BYTE = 2;
constexpr int COUNT_BYTE = 6;
constexpr int DIGEST_BYTE = 7;
constexpr int META_HASH_BYTE = 27;
// Offsets are stored as quint32, so no record block may begin at 2^32 or beyond.
constexpr qint64 OFFSET_LIMIT = qint64(1) << 32;
constexpr qint64 VERIFY_CHUNK = 1 << 20;

// An empty write counts as success without touching the device.
bool writeAll(QFileDevice& file, const char* data, qint64 size) {
    return size == 0 || file.write(data, size) == size;
}
} // namespace

CrossPowerFileHandler::CrossPowerFileHandler(const QString& path, QObject* parent)
    : QObject(parent), m_path(path) {
    m_header[0] = char(FILE_KIND);
    m_header[VERSION_BYTE] = char(FILE_VERSION);
}

qint32 CrossPowerFileHandler::getJsonBlockLength() const {
    qint32 length = 0;
    // Copies four bytes in native byte order.
    std::memcpy(&length, m_header.data() + JSON_LENGTH_BYTE, sizeof(length));
    return length;
}

// With a caller-supplied failure string the reason is only stored there and no error dialog is
// shown.
void CrossPowerFileHandler::reportWriteFailure(const QString& reason, const char* location, int type) {
    if (m_writeFailure) {
        *m_writeFailure = reason;
        return;
    }
    VtExceptionHandler::getInstance()->showError(
        QString::fromStdString(
            VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, QFileInfo(m_path).absoluteFilePath())),
        location, VtExceptionType(type));
}

bool CrossPowerFileHandler::writeFile(const CrossPowerMap& data, const QByteArray& metaHash,
                                      QString* failure) {
    // The failure string is active only for this one write and is cleared before returning.
    m_writeFailure = failure;
    const bool written = write(data, metaHash);
    m_writeFailure = nullptr;
    return written;
}

bool CrossPowerFileHandler::write(const CrossPowerMap& data, const QByteArray& metaHash) {
    // Stored before writeHeader, which checks it and writes it into the count byte.
    m_numFrequencies = int(data.size());

    // Built beside the target and renamed over it only when every byte is written, so a full
    // disk never leaves a cut-short file whose stored digest describes bytes it lacks.
    QSaveFile file(m_path);
    // If an error occurs before commit(), nothing replaces the existing file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reportWriteFailure(file.errorString(), "processing/CrossPowerFileHandler:27", VT_WRITING_FAILED);
        return false;
    }
    if (!writeHeader(file, metaHash)) {
        qWarning() << "writeCrossPowerHeader failed";
        file.cancelWriting();
        return false;
    }
    if (!writeCrossPowerIndex(file, data)) {
        qWarning() << "writeCrossPowerIndexing failed";
        file.cancelWriting();
        return false;
    }
    QByteArray digest;
    if (!writeCrossPowerDump(file, data, &digest)) {
        qWarning() << "writeCrossPowerDump failed";
        file.cancelWriting();
        return false;
    }

    // Zero-terminated: the bytes after the digest's first zero byte are stored as zeros.
    const int kept = digest.indexOf('\0') < 0 ? DIGEST_SIZE : digest.indexOf('\0');
    std::memset(m_header.data() + DIGEST_BYTE, 0, DIGEST_SIZE);
    std::memcpy(m_header.data() + DIGEST_BYTE, digest.constData(), size_t(kept));

    // The header is written a second time, now carrying the digest; commit() is what replaces the
    // target file.
    if (!file.seek(0) || !writeAll(file, m_header.data(), HEADER_SIZE) || !file.flush() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        reportWriteFailure(reason, "processing/CrossPowerFileHandler:64", VT_WRITING_FAILED);
        return false;
    }
    return true;
}

bool CrossPowerFileHandler::writeHeader(QFileDevice& file, const QByteArray& metaHash) {
    // The count occupies a single header byte, so it is checked against MAX_FREQUENCIES before it
    // is stored.
    if (m_numFrequencies > MAX_FREQUENCIES) {
        if (m_writeFailure)
            *m_writeFailure = tr("Too many frequencies, cannot save.");
        else
            VtExceptionHandler::getInstance()->showError(tr("Too many frequencies, cannot save."),
                                                         "processing/CrossPowerFileHandler:151",
                                                         VT_UNKNOWN_ERROR);
        return false;
    }
    m_header[COUNT_BYTE] = char(m_numFrequencies);
    // A hash that is too long is reported only through the failure string; without one, no dialog
    // is shown.
    if (metaHash.size() > META_HASH_SIZE) {
        qDebug() << "ProcMeta hash too big. cannot save";
        if (m_writeFailure)
            *m_writeFailure = tr("The site's metadata digest does not fit the file.");
        return false;
    }
    // A shorter hash is padded with zeros; callers pass the 16-byte metadata hash.
    std::memset(m_header.data() + META_HASH_BYTE, 0, META_HASH_SIZE);
    std::memcpy(m_header.data() + META_HASH_BYTE, metaHash.constData(), size_t(metaHash.size()));

    // Written here with the digest field as it stands, so the file position reaches the index;
    // write() fills the digest in later.
    if (!file.seek(0) || !writeAll(file, m_header.data(), HEADER_SIZE)) {
        reportWriteFailure(file.errorString(), "processing/CrossPowerFileHandler:166", VT_UNKNOWN_ERROR);
        return false;
    }
    return true;
}

bool CrossPowerFileHandler::writeCrossPowerIndex(QFileDevice& file, const CrossPowerMap& data) {
    // The offsets follow from the counts, so the index is written before the records and the
    // whole file goes out in one pass.
    std::vector<CrossPowerIndexItem_s> entries;
    entries.reserve(data.size());
    // The first record block follows the header and the full index. For example, with 3
    // frequencies the first block sits at HEADER_SIZE + 3 * INDEX_ENTRY_SIZE, and each later block
    // starts RECORD_SIZE times the previous block's count further on.
    qint64 position = HEADER_SIZE + qint64(INDEX_ENTRY_SIZE) * qint64(data.size());
    for (const auto& [frequency, records] : data) {
        if (position >= OFFSET_LIMIT) {
            qDebug() << "cross power size too big. Cannot save.";
            if (m_writeFailure)
                *m_writeFailure = tr("The cross powers are too large for the file.");
            return false;
        }
        // The count is stored as quint16, so 65536 or more records cannot be written.
        if (records.size() >= 65536) {
            qDebug() << "numOfCp too many. Cannot save.";
            if (m_writeFailure)
                *m_writeFailure = tr("A frequency holds too many cross powers for the file.");
            return false;
        }
        CrossPowerIndexItem_s entry;
        entry.frequency = frequency;
        entry.offset = quint32(position);
        entry.count = quint16(records.size());
        entries.push_back(entry);
        position += qint64(RECORD_SIZE) * qint64(records.size());
    }
    // The number of entries must match the count already written into the header.
    if (int(entries.size()) != m_numFrequencies) {
        qDebug() << "Wrong cp index";
        if (m_writeFailure)
            *m_writeFailure = tr("The file's index could not be formed.");
        return false;
    }
    // The index entries are written as their raw in-memory bytes, so the struct layout is the file
    // layout.
    if (!file.seek(HEADER_SIZE) || !writeAll(file, reinterpret_cast<const char*>(entries.data()),
                                             qint64(entries.size()) * INDEX_ENTRY_SIZE)) {
        reportWriteFailure(file.errorString(), "processing/CrossPowerFileHandler:64", VT_WRITING_FAILED);
        return false;
    }
    return true;
}

bool CrossPowerFileHandler::writeCrossPowerDump(QFileDevice& file, const CrossPowerMap& data,
                                                QByteArray* digest) {
    // Digested while written: no second copy of the records is kept.
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    // The records are written and digested in the map's iteration order, which is the same order
    // writeCrossPowerIndex used to lay out the offsets.
    for (const auto& entry : data) {
        const auto& records = entry.second;
        const char* bytes = reinterpret_cast<const char*>(records.data());
        const qint64 size = qint64(RECORD_SIZE) * qint64(records.size());
        if (!writeAll(file, bytes, size)) {
            reportWriteFailure(file.errorString(), "processing/CrossPowerFileHandler:64", VT_WRITING_FAILED);
            return false;
        }
        sha1.addData(bytes, int(size));
    }
    if (!file.flush()) {
        reportWriteFailure(file.errorString(), "processing/CrossPowerFileHandler:64", VT_WRITING_FAILED);
        return false;
    }
    *digest = sha1.result();
    return true;
}

bool CrossPowerFileHandler::loadHeader(QFile* file) {
    // Once a header has loaded, later calls return true without reading, even when given a
    // different file.
    if (m_headerLoaded)
        return true;
    if (!file || !file->isOpen()) {
        qWarning() << "could not open cross power file";
        return false;
    }
    std::array<char, HEADER_SIZE> header{};
    if (!file->seek(0) || file->read(header.data(), HEADER_SIZE) != HEADER_SIZE) {
        qWarning() << "Cross power file shorter than its header:" << m_path;
        return false;
    }
    // Only the kind byte is checked here; the version is checked by verifyFile, not by this
    // function.
    if (quint8(header[0]) != FILE_KIND) {
        qWarning() << "Trying to read an incorrect file type in ProcessSiteCPFileHandler::loadHeader";
        return false;
    }
    m_header = header;
    m_numFrequencies = quint8(header[COUNT_BYTE]);
    m_version = quint8(header[VERSION_BYTE]);
    m_storedDigest = QByteArray(header.data() + DIGEST_BYTE, DIGEST_SIZE);
    m_storedMetaHash = QByteArray(header.data() + META_HASH_BYTE, META_HASH_SIZE);
    m_headerLoaded = true;
    return true;
}

qint64 CrossPowerFileHandler::indexStart(qint64 fileSize) const {
    qint64 start = HEADER_SIZE;
    // In the legacy version a metadata block of the stored length sits between the header and the
    // index.
    if (m_version == LEGACY_VERSION) {
        const qint32 length = getJsonBlockLength();
        if (length < 0) {
            qWarning() << "Damaged cross power file, negative metadata length:" << m_path;
            return -1;
        }
        start += length;
    }
    // Rejects an index that would run past the end of the file before any entry is read.
    if (start + qint64(INDEX_ENTRY_SIZE) * m_numFrequencies > fileSize) {
        qWarning() << "Damaged cross power file, index past its end:" << m_path;
        return -1;
    }
    return start;
}

bool CrossPowerFileHandler::loadData() {
    if (m_dataLoaded)
        return true;
    QFile file(m_path);
    // An unreadable file throws, while a damaged one only returns false.
    if (!file.open(QIODevice::ReadOnly))
        throw VtException(
            VeltropUtil::getExceptionFileErrorMsg(VT_CANNOT_READ_WRITE, QFileInfo(m_path).absoluteFilePath()),
            "processing/CrossPowerFileHandler:106", VT_CANNOT_READ_WRITE);
    if (!loadHeader(&file))
        return false;
    const qint64 start = indexStart(file.size());
    if (start < 0)
        return false;
    for (int i = 0; i < m_numFrequencies; ++i) {
        CrossPowerIndexItem_s entry;
        if (!file.seek(start + qint64(i) * INDEX_ENTRY_SIZE) ||
            file.read(reinterpret_cast<char*>(&entry), INDEX_ENTRY_SIZE) != INDEX_ENTRY_SIZE)
            return false;
        // Frequencies already in m_data, for example from an earlier loadCrossPower, are indexed
        // but not read again. A duplicate frequency keeps the later index entry but the records
        // loaded first.
        m_index[entry.frequency] = entry;
        if (m_data.count(entry.frequency))
            continue;
        if (!loadRecords(&file, entry)) {
            qDebug() << "XP of" << entry.frequency << "loading failed";
            return false;
        }
    }
    m_dataLoaded = true;
    return true;
}

bool CrossPowerFileHandler::loadRecords(QFile* file, const CrossPowerIndexItem_s& entry) {
    // Offsets and counts come from the file: checked against its size before anything is
    // allocated, so a damaged index costs no more memory than the file holds.
    const qint64 bytes = qint64(RECORD_SIZE) * entry.count;
    // The count is a quint16, so the product cannot overflow, and the check against the file size
    // comes before the allocation.
    if (qint64(entry.offset) + bytes > file->size()) {
        qWarning() << "Damaged cross power file, records of" << entry.frequency
                   << "Hz past its end:" << m_path;
        return false;
    }
    std::vector<CrossPowerOut_t> records(entry.count);
    // A zero count skips the read and stores an empty record list.
    if (bytes > 0 &&
        (!file->seek(entry.offset) || file->read(reinterpret_cast<char*>(records.data()), bytes) != bytes))
        return false;
    for (const CrossPowerOut_t& record : records) {
        // A single record whose channel count is not 7 rejects the whole frequency, and nothing is
        // stored for it.
        if (record.crossPower.numChannels != 7) {
            qDebug() << "cpmat length error (should be 7) (file corrupt?)" << record.crossPower.numChannels
                     << record.frequency;
            return false;
        }
    }
    m_data.emplace(entry.frequency, std::move(records));
    return true;
}

CrossPowerFileHandler::CrossPowerMap* CrossPowerFileHandler::getCPData() {
    if (!m_dataLoaded && !loadData())
        return nullptr;
    return &m_data;
}

bool CrossPowerFileHandler::loadCrossPower(QFile* file, double frequency) {
    if (!file || !file->isOpen()) {
        qWarning() << "cannot access cross power file";
        return false;
    }
    // m_index is filled only by loadData, so before loadData runs every lookup fails.
    const auto it = m_index.find(frequency);
    if (it == m_index.end())
        return false;
    if (it->second.frequency != frequency) {
        qDebug() << "frequencyID miss match (cpIndex corrupt?)";
        return false;
    }
    return loadRecords(file, it->second);
}

bool CrossPowerFileHandler::verifyFile() {
    if (m_verified)
        return m_verification;
    // Marked as verified before any check, so an early failure is cached as false and is not
    // retried.
    m_verified = true;
    m_verification = false;

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || !loadHeader(&file))
        return false;
    // Only the legacy version, version 4 and the current version are accepted.
    if (m_version != LEGACY_VERSION && m_version != 4 && m_version != FILE_VERSION)
        return false;
    const qint64 start = indexStart(file.size());
    if (start < 0 || !file.seek(start + qint64(INDEX_ENTRY_SIZE) * m_numFrequencies))
        return false;

    QCryptographicHash sha1(QCryptographicHash::Sha1);
    QByteArray chunk(int(VERIFY_CHUNK), Qt::Uninitialized);
    // Reads in blocks of 1 MiB from the end of the index to the end of the file; a read error
    // fails the check.
    for (;;) {
        const qint64 n = file.read(chunk.data(), VERIFY_CHUNK);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        sha1.addData(chunk.constData(), int(n));
    }
    // The stored digest is the full field as read from the file, including any zero bytes after a
    // zero-terminated digest.
    m_verification = digestsAgree(sha1.result(), m_storedDigest);
    return m_verification;
}
