/*
 * Reads one file of cross-power records frequency by frequency and caches them per frequency
 * index. loadHeader checks the header, the index entries and a SHA-1 digest of the data, then
 * publishes the index and frequency list; loadCrosspowers reads one entry's records under a shared
 * read lock and drops records whose presence byte is zero. getCrosspowersByFreq and
 * frequencyChanged lead to refreshCache, which starts populateCache on the pool to fill the window
 * of indexes around the current one. m_cacheMutex guards the cache, pending list and pass list,
 * and the atomic m_generation lets each newer refresh, reset or the destructor cut older passes
 * short.
 */
#include "xpeditor/CrosspowerDataInterface.h"

#include "common/VeltropUtil.h"
#include "core/VtExceptionHandler.h"
#include "sites/DigestCompare.h"
#include "vtlib/base/VtException.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QReadLocker>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

namespace {
const char* const kLocation = "CrosspowerEditor/CrosspowerDataInterface";
constexpr qint64 kHashBlock = 1 << 20; // the digest is formed in 1 MB blocks, never the whole file

// Builds the exception from the file-error message for the type and a location made of this file's
// tag plus the given number, and never returns.
[[noreturn]] void throwFileError(VtExceptionType type, const QString& path, int line) {
    throw VtException(VeltropUtil::getExceptionFileErrorMsg(type, path),
                      std::string(kLocation) + ":" + std::to_string(line), type);
}
} // namespace

CrosspowerDataInterface::CrosspowerDataInterface(const QString& path, QObject* parent)
    : QObject(parent), m_path(path) {
    loadHeader();
}

CrosspowerDataInterface::~CrosspowerDataInterface() {
    // Setting the stop flag and bumping the generation make every running pass see itself
    // superseded at its next check, so the waits below end after at most the frequency each pass
    // is reading.
    m_stop = true;
    ++m_generation;
    QList<QFuture<void>> passes;
    {
        std::lock_guard<std::mutex> locker(m_cacheMutex);
        passes = m_passes;
    }
    for (auto& pass : passes)
        pass.waitForFinished();
}

bool CrosspowerDataInterface::loadHeader() {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        throwFileError(VT_READING_FAILED, QFileInfo(file).absoluteFilePath(), 73);
    const qint64 size = file.size();
    QByteArray header = file.read(HEADER_SIZE);
    if (header.size() != HEADER_SIZE)
        throwFileError(VT_INVALID_DATA_FILE, m_path, 95);
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const quint32 count = h[6];
    qint32 jsonLength = 0;
    std::memcpy(&jsonLength, h + 2, 4);
    // Sizes as stored are checked against the file before anything is allocated or skipped.
    const qint64 dataStart = qint64(HEADER_SIZE) + qint64(jsonLength) + qint64(INDEX_ENTRY_SIZE) * count;
    // Example: a stored JSON length of 100 and 3 entries give 63 + 100 + 3 × 15 = 208, so a file
    // shorter than 208 bytes is refused; a negative stored length is refused too.
    if (jsonLength < 0 || dataStart > size)
        throwFileError(VT_INVALID_DATA_FILE, m_path, 95);
    // Skips the JSON block; with length zero the position after the header read is already at the
    // index.
    if (jsonLength > 0 && !file.seek(HEADER_SIZE + qint64(jsonLength)))
        throwFileError(VT_INVALID_DATA_FILE, m_path, 95);

    QList<CrossPowerIndexItem_s> index;
    QVector<double> frequencies;
    const QByteArray entries = file.read(qint64(INDEX_ENTRY_SIZE) * count);
    if (entries.size() != qint64(INDEX_ENTRY_SIZE) * count)
        throwFileError(VT_INVALID_DATA_FILE, m_path, 95);
    for (quint32 i = 0; i < count; ++i) {
        CrossPowerIndexItem_s entry;
        std::memcpy(&entry, entries.constData() + i * INDEX_ENTRY_SIZE, INDEX_ENTRY_SIZE);
        // Each entry's records, 426 bytes apiece from its offset, must end inside the file: an
        // entry at offset 208 with 10 records needs at least 4468 bytes.
        if (qint64(entry.offset) + qint64(RECORD_SIZE) * entry.count > size)
            throwFileError(VT_INVALID_DATA_FILE, m_path, 95);
        index.append(entry);
        frequencies.append(entry.frequency);
    }

    // The digest covers everything from the end of the index to the end of the file and must equal
    // the 20 header bytes starting at offset 7.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray block;
    while (!file.atEnd()) {
        block = file.read(kHashBlock);
        // An empty read before the end means a read error, and the position check after the loop
        // catches a read that stopped short of the size seen at the start.
        if (block.isEmpty())
            throwFileError(VT_INVALID_DATA_FILE, m_path, 95);
        hash.addData(block);
    }
    if (file.pos() != size)
        throwFileError(VT_INVALID_DATA_FILE, m_path, 95);
    if (!digestsAgree(hash.result(), header.mid(7, 20)))
        throwFileError(VT_INVALID_DATA_FILE, m_path, 95);

    // Nothing is published until every check has passed, so a throw leaves the previous index and
    // frequencies in place.
    std::lock_guard<std::mutex> locker(m_cacheMutex);
    m_frequencyCount = count;
    m_index = index;
    m_frequencies = frequencies;
    return true;
}

QVector<double> CrosspowerDataInterface::frequencies() const {
    std::lock_guard<std::mutex> locker(m_cacheMutex);
    return m_frequencies;
}

QList<CrossPowerIndexItem_s> CrosspowerDataInterface::index() const {
    std::lock_guard<std::mutex> locker(m_cacheMutex);
    return m_index;
}

QList<int> CrosspowerDataInterface::cachedIndexes() const {
    std::lock_guard<std::mutex> locker(m_cacheMutex);
    QList<int> keys = m_cache.keys();
    // Sorted because QHash keys come in no defined order.
    std::sort(keys.begin(), keys.end());
    return keys;
}

QList<int> CrosspowerDataInterface::pendingIndexes() const {
    std::lock_guard<std::mutex> locker(m_cacheMutex);
    QList<int> out;
    // Listed in load order, with the requested index first.
    for (const auto& item : m_pending)
        out.append(item.index);
    return out;
}

// Matches by exact double equality, so the caller must pass a value taken from frequencies(); the
// warning is printed after the lock is released.
int CrosspowerDataInterface::getFreqIndex(const double& frequency) const {
    {
        std::lock_guard<std::mutex> locker(m_cacheMutex);
        const int i = m_frequencies.indexOf(frequency);
        if (i >= 0)
            return i;
    }
    qWarning().noquote() << "Frequency" << QString::number(frequency, 'g', 16)
                         << "not found in the list in CrosspowerDataInterface::getFreqIndex";
    return -1;
}

// Reads m_frequencies and m_index without locking, so every caller holds m_cacheMutex; the args
// carry their own path and entry so the read itself can run outside the lock.
CrosspowerArgs CrosspowerDataInterface::argsFor(int index, bool notify) {
    CrosspowerArgs args;
    args.index = index;
    args.frequency = m_frequencies.value(index);
    args.path = m_path;
    args.entry = m_index.value(index);
    args.readLock = &m_readLock;
    args.notify = notify;
    return args;
}

CrosspowerDataInterface::Records CrosspowerDataInterface::loadCrosspowers(const CrosspowerArgs& args) const {
    // A shared read lock, the args' or this object's own, so several reads run at the same time.
    QReadLocker reading(args.readLock ? args.readLock : &m_readLock);
    QFile file(args.path);
    if (!file.open(QIODevice::ReadOnly)) {
        throwFileError(VT_CANNOT_READ_WRITE, QFileInfo(file).absoluteFilePath(), 236);
    }
    const qint64 bytes = qint64(RECORD_SIZE) * args.entry.count;
    // A file cut short after the header was checked is refused before the records are allocated.
    if (qint64(args.entry.offset) + bytes > file.size() || !file.seek(args.entry.offset))
        throwFileError(VT_INVALID_DATA_FILE, args.path, 95);
    // The entry's count of records is allocated and filled with one raw read; records whose
    // presence byte is zero are then removed and the spare capacity released, so the result holds
    // only present records.
    Records records(args.entry.count);
    if (file.read(reinterpret_cast<char*>(records.data()), bytes) != bytes)
        throwFileError(VT_INVALID_DATA_FILE, args.path, 95);
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const CrossPowerOut_t& r) {
                                     return reinterpret_cast<const uchar*>(&r)[PRESENCE_BYTE] == 0;
                                 }),
                  records.end());
    records.shrink_to_fit();
    return records;
}

// Caller holds m_cacheMutex; bounds are inclusive and come high first. With low 3 and high 7, keys
// 2 and 8 go and 3 to 7 stay. keys() is a copy, so removing inside the loop is fine.
void CrosspowerDataInterface::evictOutsideLocked(int high, int low) {
    for (int key : m_cache.keys())
        if (key < low || key > high)
            m_cache.remove(key);
}

// The locked entry point to the same eviction, for callers outside this class.
void CrosspowerDataInterface::sanitize(int high, int low) {
    std::lock_guard<std::mutex> locker(m_cacheMutex);
    evictOutsideLocked(high, low);
}

CrosspowerDataInterface::Records CrosspowerDataInterface::getCrosspowersByFreq(const double& frequency,
                                                                               bool refresh) {
    const int index = getFreqIndex(frequency);
    if (index < 0)
        return {};
    Shared records;
    {
        std::lock_guard<std::mutex> locker(m_cacheMutex);
        records = m_cache.value(index);
        // A hit returns a copy at once and trims the cache only when it holds more than five
        // entries.
        if (records) {
            if (m_cache.size() > WINDOW_SIZE)
                evictOutsideLocked(index + WINDOW_HALF, index - WINDOW_HALF);
            return *records;
        }
    }
    CrosspowerArgs args;
    {
        std::lock_guard<std::mutex> locker(m_cacheMutex);
        args = argsFor(index, true);
    }
    // The file is read with no lock held, so pool passes and other readers are not blocked
    // meanwhile.
    records = std::make_shared<const Records>(loadCrosspowers(args));
    {
        std::lock_guard<std::mutex> locker(m_cacheMutex);
        // A pass may have stored this index during the read; its entry is kept and the freshly
        // read copy returned.
        if (!m_cache.contains(index))
            m_cache.insert(index, records);
    }
    if (refresh)
        refreshCache(index);
    {
        std::lock_guard<std::mutex> locker(m_cacheMutex);
        // Trimmed only above five entries, to index ± 2: for index 6, keys 4 to 8 remain.
        if (m_cache.size() > WINDOW_SIZE)
            evictOutsideLocked(index + WINDOW_HALF, index - WINDOW_HALF);
    }
    return *records;
}

// Cached records are copied out; otherwise the file is read with notify off and the result is
// never inserted, so the cache and running passes are left alone.
CrosspowerDataInterface::Records CrosspowerDataInterface::readCrosspowersByFreq(const double& frequency) {
    const int index = getFreqIndex(frequency);
    if (index < 0)
        return {};
    CrosspowerArgs args;
    {
        std::lock_guard<std::mutex> locker(m_cacheMutex);
        if (const Shared records = m_cache.value(index))
            return *records;
        args = argsFor(index, false);
    }
    return loadCrosspowers(args);
}

// A cached frequency is announced at once with the value held in the list; an uncached one is
// announced by the pass when it loads, since only the current index is marked to notify.
void CrosspowerDataInterface::frequencyChanged(double frequency) {
    const int index = getFreqIndex(frequency);
    if (index < 0)
        return;
    bool cached = false;
    double listed = frequency;
    {
        std::lock_guard<std::mutex> locker(m_cacheMutex);
        cached = m_cache.contains(index);
        listed = m_frequencies.value(index);
    }
    if (cached)
        emit crosspowersReady(listed);
    refreshCache(index);
}

void CrosspowerDataInterface::refreshCache(int index) {
    // After stop nothing new starts.
    if (m_stop)
        return;
    QList<CrosspowerArgs> pending;
    quint64 generation = 0;
    {
        std::lock_guard<std::mutex> locker(m_cacheMutex);
        // Every pass started before this refresh is superseded from here on.
        generation = ++m_generation;
        m_pending.clear();
        const int count = int(m_frequencyCount);
        // The window is clamped: with 10 frequencies, index 0 gives 0 to 2 and index 5 gives 3 to
        // 7; only uncached indexes are queued, the requested one moved to the front so it loads
        // first.
        if (count > 0 && index >= 0 && index < count) {
            const int low = std::max(index - WINDOW_HALF, 0);
            const int high = std::min(index + WINDOW_HALF, count - 1);
            evictOutsideLocked(high, low);
            for (int i = low; i <= high; ++i)
                if (!m_cache.contains(i))
                    m_pending.append(argsFor(i, i == index));
            for (int k = 0; k < m_pending.size(); ++k)
                if (m_pending[k].index == index) {
                    m_pending.move(k, 0);
                    break;
                }
        }
        pending = m_pending;
        // Finished futures are dropped so the list holds only running passes; the lambda gets its
        // own copy of the list and the generation.
        for (int k = m_passes.size() - 1; k >= 0; --k)
            if (m_passes[k].isFinished())
                m_passes.removeAt(k);
        if (pending.isEmpty())
            return;
        m_passes.append(QtConcurrent::run(QThreadPool::globalInstance(), [this, pending, generation] {
            populateCache(pending, generation);
        }));
    }
}

bool CrosspowerDataInterface::superseded(quint64 generation) const {
    // A pass is superseded once stopped or once any refresh, reset or destruction has moved the
    // generation past its own.
    return m_stop || m_generation != generation;
}

void CrosspowerDataInterface::populateCache(QList<CrosspowerArgs> pending, quint64 generation) {
    // The pass may wait on its pool thread: a pass still loading for an older request, or an
    // eviction, holds the lock only for one frequency's read once superseded. Scoped, so no
    // way out of the pass leaves it held.
    std::unique_lock<QMutex> fill(m_fillLock, std::defer_lock);
    // Waits for the fill lock in 10 ms slices and gives up when superseded, so only one pass loads
    // at a time and a stale one never starts loading.
    while (!fill.try_lock_for(std::chrono::milliseconds(10)))
        if (superseded(generation))
            return;
    for (const auto& item : pending) {
        if (superseded(generation))
            break;
        bool have = false;
        {
            std::lock_guard<std::mutex> locker(m_cacheMutex);
            have = m_cache.contains(item.index);
        }
        if (!have) {
            try {
                // The read runs without m_cacheMutex; the generation is checked again before the
                // insert because a refresh may have come in during the read.
                auto records = std::make_shared<const Records>(loadCrosspowers(item));
                std::lock_guard<std::mutex> locker(m_cacheMutex);
                // A refresh after this pass started owns the window now: insert nothing outside it.
                if (m_generation != generation)
                    break;
                m_cache.insert(item.index, records);
            } catch (const VtException& e) {
                VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                             QString::fromStdString(e.location), e.type);
            } catch (const std::exception& e) {
                // No memory for the frequency's records: told as a failed read, and the pass goes
                // on, so the request is still answered.
                VtExceptionHandler::getInstance()->showError(
                    tr("The cross powers at %1 Hz of \"%2\" could not be read: %3")
                        .arg(QString::number(item.frequency, 'g', 6), item.path, QString::fromUtf8(e.what())),
                    QString::fromLatin1(kLocation), VT_READING_FAILED);
            }
        }
        // The signal is sent even after a failed read, from the pool thread, and only while the
        // pass is still current.
        if (item.notify && !superseded(generation))
            emit crosspowersReady(item.frequency);
    }
}

void CrosspowerDataInterface::reset(bool reloadHeader) {
    {
        std::lock_guard<std::mutex> locker(m_cacheMutex);
        // Bumping the generation stops running passes from inserting; with reloadHeader the file
        // is read again, which can throw after the cache is already cleared.
        ++m_generation;
        m_cache.clear();
        m_pending.clear();
    }
    if (reloadHeader)
        loadHeader();
}
