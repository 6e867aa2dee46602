// The mask file "mask": loading (saving and conversions: VTMaskFile.cpp).
#include "sites/VTMask.h"

#include "sites/MaskFileReader.h"

#include <QDebug>
#include <QIcon>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
using namespace MaskFileLayout;

// Copies sizeof(T) bytes out of the record body with memcpy, so no alignment is assumed. The
// offset counts from the start of the whole record, so RECORD_BODY is subtracted to index r.body:
// getBody<double>(r, 71) reads the 8 bytes at r.body[71 - RECORD_BODY].
template <typename T> T getBody(const MaskRecord& r, int offset) {
    T value;
    std::memcpy(&value, r.body + (offset - RECORD_BODY), sizeof value);
    return value;
}

// Builds an icon from a resource path given as a Latin-1 C string.
QIcon icon(const char* path) {
    return QIcon(QString::fromLatin1(path));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Load

bool VTMask::load(const QString& path) {
    // A failed read returns false before any header check, without touching m_loadError.
    QByteArray bytes;
    if (!MaskFileReader::readFile(path, &bytes))
        return false;
    MaskMasterHeader master;
    {
        // The reader is scoped so only the header struct outlives it; a later reader is built
        // again over the same bytes for the group area.
        MaskFileReader reader(bytes);
        if (!reader.read(&master)) {
            m_loadError = LoadNotLoaded;
            qWarning() << "Mask file header incomplete, reading failed.";
            return false;
        }
    }
    // The magic number separates a mask file from any other file, before the version field is
    // trusted.
    if (master.magic != MAGIC) {
        m_loadError = LoadNotLoaded;
        qWarning() << "Not a mask file, reading failed.";
        return false;
    }
    // This is the only path that sets LoadNewerVersion; every other header failure sets
    // LoadNotLoaded.
    if (master.version > CURRENT_VERSION) {
        m_loadError = LoadNewerVersion;
        qWarning().nospace() << "A modern mask file (version " << master.version
                             << ") encountered! This Orvanta supports up to version " << CURRENT_VERSION;
        return false;
    }
    // Versions 2 and 3 are rewritten on disk straight to version 4. The file is then read again
    // and its header re-parsed, so the version 4 step below picks the result up. A version 3 file
    // therefore passes through 3 → 4 → 5 in one load.
    if (master.version == 2 || master.version == 3) {
        const bool v3 = master.version == 3;
        if (!(v3 ? convertV3ToV4(path) : convertV2ToV4(path))) {
            m_loadError = LoadNotLoaded;
            qWarning() << (v3 ? "Failed to convert mask file from version 3 to version 4."
                              : "Failed to convert mask file from version 2 to version 4.");
            return false;
        }
        if (!MaskFileReader::readFile(path, &bytes) || !MaskFileReader(bytes).read(&master)) {
            m_loadError = LoadNotLoaded;
            return false;
        }
    }
    // This also runs for files just converted from 2 or 3, because master was refreshed from the
    // rewritten file.
    if (master.version == 4) {
        if (!convertV4ToV5(path)) {
            m_loadError = LoadNotLoaded;
            qWarning() << "Failed to convert mask file from version 4 to version 5.";
            return false;
        }
        // After the rewrite, bytes holds the converted file, which is what the group reader below
        // parses.
        if (!MaskFileReader::readFile(path, &bytes) || !MaskFileReader(bytes).read(&master)) {
            m_loadError = LoadNotLoaded;
            return false;
        }
    }
    // Versions below 2 are never converted and stop here. So does a conversion whose output does
    // not carry CURRENT_VERSION.
    if (master.version != CURRENT_VERSION) {
        m_loadError = LoadNotLoaded;
        qWarning().nospace() << "Unsupported mask file version (" << master.version << ") encountered.";
        return false;
    }
    // The site id is a fixed SITE_ID_BYTES text field. A file written for another site is refused
    // before any group is built.
    if (MaskFileReader::text(master.siteId, SITE_ID_BYTES) != m_siteId) {
        m_loadError = LoadNotLoaded;
        qWarning() << "Mask file and processed site miss match, reading failed";
        return false;
    }
    // These uids must be set before loadGroups, which compares each group's uid against them to
    // restore m_selected.
    for (int m = 0; m < 3; ++m)
        m_selectedUid[m] = master.selectedUid[m];
    m_currentOutputMode = OutputMode(master.currentOutputMode);

    // Group headers start right after the master header, at MASTER_BYTES.
    MaskFileReader reader(bytes);
    reader.seek(MASTER_BYTES);
    // loadGroups may already have appended rows to m_model when it fails. initMaskList is called
    // before reporting LoadCorrupted.
    if (!loadGroups(reader, master)) {
        initMaskList();
        m_loadError = LoadCorrupted;
        return false;
    }
    return true;
}

// Reads every group header first, then each group's frequency, curve and record data from its own
// dataOffset. It builds one three-column row per group (group item, cross icon, info icon) in
// m_model. Returns false on the first inconsistency, leaving the rows added so far in place.
bool VTMask::loadGroups(MaskFileReader& file, const MaskMasterHeader& master) {
    // A negative count is treated as zero groups.
    const qint64 groups = std::max(master.groupCount, 0);
    // Each header takes at least GROUP_BYTES, so an impossible count is refused before anything is
    // reserved. For example, 1000 groups against 500 remaining bytes fails for any GROUP_BYTES of
    // 1 or more. The product is taken in qint64 so it cannot overflow int.
    if (groups * GROUP_BYTES > file.remaining()) {
        qWarning() << "Mask file corrupted:" << groups << "groups announced, the file cannot hold them.";
        return false;
    }
    QVector<MaskGroupHeader> headers;
    headers.reserve(int(groups));
    for (qint64 g = 0; g < groups; ++g) {
        MaskGroupHeader header;
        // Each header is followed by nameLength name bytes. They are skipped here so the next
        // header is read from the right place.
        if (!file.read(&header) || !file.skip(header.nameLength)) {
            qWarning() << "Mask file corrupted: group header" << g + 1 << "incomplete.";
            return false;
        }
        headers.append(header);
    }
    // The data area follows the headers, and every group reads its own bytes of it: data that
    // overlaps the headers or another group's would be read again per group, so a small file
    // could cost any time and memory.
    const qint64 dataStart = file.pos();
    QMap<qint64, qint64> taken; // start -> end of the data read so far

    // Rows are built in header order, and all headers are already validated for size.
    for (const MaskGroupHeader& header : qAsConst(headers)) {
        auto* item = new QStandardItem(QStringLiteral("Mask Group %1").arg(header.uid));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        loadMaskGroupHeader(header, item);
        // These roles start from the header ids. loadCurves may overwrite MPIdRole when a record
        // disagrees with the header.
        item->setData(header.robustId, RobustIdRole);
        item->setData(header.mpId, MPIdRole);
        item->setData(header.timeId, TimeIdRole);
        auto* cross = new QStandardItem(icon(":/icons/fugue/cross-circle.png"), QString());
        auto* info = new QStandardItem(icon(":/icons/fugue/information-white.png"), QString());
        cross->setFlags(Qt::ItemIsEnabled);
        info->setFlags(Qt::ItemIsEnabled);
        m_model->appendRow({item, cross, info});
        // With duplicate uids, the last matching group keeps the selection slot.
        for (int m = 0; m < 3; ++m)
            if (m_selectedUid[m] == header.uid)
                m_selected[m] = item->index();
        // m_uidCounter ends at the largest uid found in the file, or keeps its earlier value if
        // that is larger.
        m_uidCounter = std::max(m_uidCounter, header.uid);

        // A group with all three ids zero has a row but no data. Its dataOffset and freqCount are
        // never checked.
        if (header.robustId == 0 && header.mpId == 0 && header.timeId == 0)
            continue;
        const qint64 start = header.dataOffset;
        // FREQ_BYTES per frequency is only a lower bound, because each frequency is also followed
        // by its curve records. Those are bounds-checked as they are read.
        if (start < dataStart || !file.seek(start) || qint64(header.freqCount) * FREQ_BYTES > file.remaining()) {
            qWarning() << "Mask file corrupted: the data of group" << header.uid << "lies outside the file.";
            return false;
        }
        // A start inside data already read is refused before anything more is read.
        auto next = taken.upperBound(start);
        if (next != taken.begin() && std::prev(next).value() > start) {
            qWarning() << "Mask file corrupted: the data of group" << header.uid << "overlaps another group's.";
            return false;
        }
        // Names and ids are shared by all frequencies of the group. The first record that carries
        // a name fills each one in.
        QString robustName, mpName, timeName;
        unsigned robustId = header.robustId, mpId = header.mpId, timeId = header.timeId;
        for (int f = 0; f < header.freqCount; ++f) {
            FreqInfo freq;
            if (!file.read(&freq)) {
                qWarning() << "Some of the curve loading failed. File corrupted.";
                return false;
            }
            // Every frequency record must carry its group's uid.
            if (freq.uid != header.uid) {
                qWarning() << "Frequency uid does not match maskGroup id! File corrupted.";
                return false;
            }
            QStandardItem* freqItem = newBlankFreqItem(freq.frequency, freq, item);
            if (!loadCurves(file, freq, &robustName, &mpName, &timeName, &robustId, &mpId, &timeId, item,
                            freqItem)) {
                qWarning() << "Some of the curve loading failed. File corrupted.";
                return false;
            }
            // Only the next interval can be reached, since the recorded intervals never overlap.
            // With taken = {100→200, 300→400} and start 250, reading past 300 fails.
            if (next != taken.end() && file.pos() > next.key()) {
                qWarning() << "Mask file corrupted: the data of group" << header.uid << "overlaps another group's.";
                return false;
            }
        }
        // A group that read nothing (freqCount 0) records no interval, so it blocks no later
        // group.
        if (file.pos() > start)
            taken.insert(start, file.pos());
        // The three roles come from the group's version 2 robust records, which loadCurves writes
        // onto the group item.
        if (header.robustId != 0)
            info->setToolTip(buildRobustInfoTootip(RobustAlgorithm(item->data(RobustAlgorithmRole).toInt()),
                                                   item->data(RobustAttackRole).toDouble(),
                                                   item->data(RobustRejectRole).toDouble()));
    }
    return true;
}

bool VTMask::loadCurves(MaskFileReader& file, const FreqInfo& info, QString* robustName, QString* mpName,
                        QString* timeName, unsigned* robustId, unsigned* mpId, unsigned* timeId,
                        QStandardItem* groupItem, QStandardItem* freqItem) {
    // A count above 2 is refused before info.curves is indexed with it.
    if (info.curveCount > 2) {
        qWarning() << "A frequency record announces" << info.curveCount << "curves; at most 2 are stored.";
        return false;
    }
    for (int c = 0; c < info.curveCount; ++c) {
        const CurveInfo& d = info.curves[c];
        // A curveType of 0 is labelled "XY"; any other value is labelled "YX".
        auto* curve = new QStandardItem(d.curveType == 0 ? QStringLiteral("XY") : QStringLiteral("YX"));
        curve->setData(QVariant::fromValue(d), RecordRole);
        curve->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        curve->setData(m_curveLevel, LevelRole);
        // The curve row is attached before its records are read, so a later failure leaves it
        // under the frequency.
        freqItem->appendRow({curve, new QStandardItem()});

        // Every curve begins with one magnitude/phase record. It is read, and so consumed, even
        // when the mp id is 0.
        MaskRecord mp;
        if (!file.read(&mp))
            return false;
        if (d.mpCount != 1) {
            qWarning() << "Incorrect number of magnitude/phase ranges found. Mask file possibly corrupted.";
            return false;
        }
        // The record's id wins. It is written back through *mpId, so the curves after this one
        // compare against the new id, and the group role is updated too.
        if (mp.id != *mpId) {
            qWarning() << "MPMask ID does not match with the group header. Updating the group header...";
            *mpId = mp.id;
            groupItem->setData(mp.id, MPIdRole);
        }
        // An mp id of 0 means no magnitude/phase mask; the record read above is skipped over.
        if (*mpId != 0) {
            if (mpName->isEmpty()) {
                *mpName = MaskFileReader::text(mp.name, NAME_BYTES);
                groupItem->setData(*mpName, MPNameRole);
            }
            curve->setData(*mpId, MPIdRole);
            // In the body, the stored order is max, min, end, start.
            const double max = getBody<double>(mp, 71), min = getBody<double>(mp, 79);
            const double end = getBody<double>(mp, 87), start = getBody<double>(mp, 95);
            // A range is stored only when both magnitudes are positive and both phases are below
            // EMPTY_PHASE. Otherwise the curve has no MPDataRole at all.
            if (min > 0 && max > 0 && start < EMPTY_PHASE && end < EMPTY_PHASE) {
                MPMaskRange range;
                range.curve = d.curveType;
                range.magMin = min;
                range.magMax = max;
                range.phaseStart = start;
                range.phaseEnd = end;
                range.empty = false;
                curve->setData(QVariant::fromValue(range), MPDataRole);
            }
        }
        // Time records are read only when the group has a time id and the curve announces some.
        if (*timeId != 0 && d.timeCount != 0) {
            QList<TimeMaskRange> ranges;
            for (int t = 0; t < d.timeCount; ++t) {
                MaskRecord r;
                if (!file.read(&r))
                    return false;
                if (timeName->isEmpty()) {
                    *timeName = MaskFileReader::text(r.name, NAME_BYTES);
                    groupItem->setData(*timeName, TimeNameRole);
                }
                TimeMaskRange range;
                range.curve = d.curveType;
                // The end time is stored before the start time in the body.
                range.startTime = getBody<quint64>(r, 79);
                range.endTime = getBody<quint64>(r, 71);
                ranges.append(range);
            }
            // Evaluation stops at the first range after a segment: files from elsewhere may not
            // hold them in order.
            std::sort(ranges.begin(), ranges.end(), [](const TimeMaskRange& a, const TimeMaskRange& b) {
                return a.startTime != b.startTime ? a.startTime < b.startTime : a.endTime < b.endTime;
            });
            curve->setData(*timeId, TimeIdRole);
            curve->setData(QVariant::fromValue(ranges), TimeDataRole);
        }
        if (*robustId != 0 && d.robustCount != 0) {
            // Robust data is accepted only on XY curves.
            if (d.curveType == 1) {
                qWarning() << "YX curve should not contain robust data, data corrupted.";
                return false;
            }
            // The whole robust block must fit in the file before the flag vector is reserved for
            // it.
            if (qint64(d.robustCount) * RECORD_BYTES > file.remaining())
                return false;
            curve->setData(*robustId, RobustIdRole);
            RobustMaskData flags;
            flags.reserve(size_t(d.robustCount) * ROBUST_FLAGS_PER_RECORD);
            for (int k = 0; k < d.robustCount; ++k) {
                MaskRecord r;
                if (!file.read(&r))
                    return false;
                if (robustName->isEmpty()) {
                    *robustName = MaskFileReader::text(r.name, NAME_BYTES);
                    groupItem->setData(*robustName, RobustNameRole);
                }
                // Version 2 records carry the algorithm and two 16-bit values in ten-thousandths,
                // so 2500 becomes 0.25. Each such record overwrites the group roles, so the last
                // one read decides.
                if (r.version >= 2) {
                    groupItem->setData(int(getBody<uint8_t>(r, 122)), RobustAlgorithmRole);
                    groupItem->setData(getBody<uint16_t>(r, 123) / 10000.0, RobustAttackRole);
                    groupItem->setData(getBody<uint16_t>(r, 125) / 10000.0, RobustRejectRole);
                }
                // The count byte is clamped to ROBUST_FLAGS_PER_RECORD. Each flag byte after it
                // counts as true when nonzero: a count of 3 with bytes 0, 1, 5 gives false, true,
                // true.
                const int n = std::min<int>(getBody<uint8_t>(r, 71), ROBUST_FLAGS_PER_RECORD);
                const uint8_t* bits = r.body + (72 - RECORD_BODY);
                for (int b = 0; b < n; ++b)
                    flags.push_back(bits[b] != 0);
            }
            curve->setData(QVariant::fromValue(flags), RobustDataRole);
        }
    }
    return true;
}

