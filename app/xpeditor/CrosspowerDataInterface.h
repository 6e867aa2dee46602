#pragma once

#include "xpeditor/CrosspowerArgs.h"
#include "sites/CrossPowerIndexItem_s.h"
#include "vtlib/engine/CrossPowerOut_t.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The cross-power records of one site's "xp.bin", read one frequency at a time: header and
// index once at construction, records on demand, and a window of five frequencies around the
// current one filled on Qt's global pool. Safe to use from the GUI thread, one filter thread and
// the pool at once: the cached map is only touched under one mutex and callers get copies.
class CrosspowerDataInterface : public QObject {
    Q_OBJECT

public:
    using Records = std::vector<CrossPowerOut_t>;

    static constexpr int HEADER_SIZE = 63;
    static constexpr int INDEX_ENTRY_SIZE = 15;
    static constexpr int RECORD_SIZE = 426;
    static constexpr int PRESENCE_BYTE = 422;
    static constexpr int WINDOW_HALF = 2;
    static constexpr int WINDOW_SIZE = 2 * WINDOW_HALF + 1;

    // Throws VtException: type 16 when the file cannot be opened, 22 when it is damaged.
    explicit CrosspowerDataInterface(const QString& path, QObject* parent = nullptr);
    // Stops every fill pass it started and waits for them.
    ~CrosspowerDataInterface() override;

    // Copy of the frequency's records (empty with a warning for a frequency not in the file).
    // Throws VtException when the file cannot be read.
    Records getCrosspowersByFreq(const double& frequency, bool refresh = false);
    // The same for a pass over every frequency: a frequency that is not cached is read and handed
    // over without entering the cache (no copy, no eviction of the editor's window).
    Records readCrosspowersByFreq(const double& frequency);
    int getFreqIndex(const double& frequency) const;
    void refreshCache(int index);
    void sanitize(int high, int low);
    Records loadCrosspowers(const CrosspowerArgs& args) const;
    bool loadHeader();

    const QString& path() const { return m_path; }
    quint32 frequencyCount() const { return m_frequencyCount; }
    QVector<double> frequencies() const;
    QList<CrossPowerIndexItem_s> index() const;
    // Indexes held in the cache, ascending.
    QList<int> cachedIndexes() const;
    // Indexes the latest fill pass was given, in the order it loads them.
    QList<int> pendingIndexes() const;
    // Held by a fill pass while it loads.
    QMutex* fillLock() { return &m_fillLock; }

signals:
    void crosspowersReady(double frequency);

public slots:
    void frequencyChanged(double frequency);
    void reset(bool reloadHeader);

private:
    using Shared = std::shared_ptr<const Records>;

    // The fill pass of one refresh; ends at once when a newer refresh supersedes it.
    void populateCache(QList<CrosspowerArgs> pending, quint64 generation);
    bool superseded(quint64 generation) const;
    void evictOutsideLocked(int high, int low);
    CrosspowerArgs argsFor(int index, bool notify);

    QString m_path;
    quint32 m_frequencyCount = 0;
    QList<CrossPowerIndexItem_s> m_index;
    QVector<double> m_frequencies;

    // guards m_cache, m_pending and m_passes; a standard mutex, so thread checkers see it
    mutable std::mutex m_cacheMutex;
    QHash<int, Shared> m_cache;
    QList<CrosspowerArgs> m_pending;
    QList<QFuture<void>> m_passes;

    QMutex m_fillLock;
    mutable QReadWriteLock m_readLock;
    std::atomic<bool> m_stop{false};
    std::atomic<quint64> m_generation{0};
};
