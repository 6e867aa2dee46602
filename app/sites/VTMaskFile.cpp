// The mask file "mask": saving and the conversions of older versions (loading: VTMaskLoad.cpp).
#include "sites/VTMask.h"

#include "plots/TrayMessageHook.h"
#include "sites/MaskFileReader.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/results/MTResultFileHandler.h"
#include "vtlib/results/MTResultHeader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
using namespace MaskFileLayout;

// Takes an offset counted from the start of the whole record and subtracts RECORD_BODY to index
// into `body`, so callers can use the file layout's offsets directly. The value's bytes are copied
// with memcpy in host byte order, so unaligned offsets such as 71 or 123 need no special handling.
template <typename T> void putBody(MaskRecord& r, int offset, T value) {
    std::memcpy(r.body + (offset - RECORD_BODY), &value, sizeof value);
}

// Zeroes the whole field first, so bytes past the text are 0 in the file. It then hands the name's
// UTF-8 bytes to checkAndSaveString with the field size as the limit; by default the field is
// NAME_BYTES long.
void putName(char* field, const QString& name, int size = NAME_BYTES) {
    std::memset(field, 0, size_t(size));
    checkAndSaveString(field, name.toUtf8().toStdString(), size);
}

// Builds a version 1 magnitude/phase record. The four doubles go 8 bytes apart at body offsets 71,
// 79, 87 and 95, in the order max, min, end, start. Saving and the version 2 conversion both call
// it, so both write the same layout.
MaskRecord magPhaseRecord(unsigned id, const QString& name, double max, double min, double end, double start) {
    MaskRecord r;
    r.kind = MaskRecord::MagPhase;
    r.version = 1;
    putName(r.name, name);
    r.id = id;
    putBody(r, 71, max);
    putBody(r, 79, min);
    putBody(r, 87, end);
    putBody(r, 95, start);
    return r;
}

// Frequency texts of versions 2 and 3 are keyed by the unedited plot cache's exact values.
QMap<QString, double> frequencyLookup(const QString& maskPath) {
    // Each key is the cached frequency printed with 13 significant digits ('g'), and each value is
    // the exact double. When the cache is missing or cannot be read, the map stays empty, and
    // every lookup then yields 0.0.
    QMap<QString, double> lookup;
    // The unedited plot cache is looked for in the folder that holds the mask file.
    const QString cache = QFileInfo(maskPath).absolutePath() + "/plot_cache_0.bin";
    if (!QFileInfo::exists(cache))
        return lookup;
    try {
        const MTResultFileHandler handler(QFile::encodeName(cache).toStdString());
        for (const auto& entry : handler.getMTResults())
            lookup.insert(QString::number(entry.first, 'g', 13), entry.first);
    } catch (const VtException& e) {
        qWarning() << "Cannot read the unedited plot cache" << cache << e.what();
    }
    return lookup;
}

// Reads the text up to its first NUL byte or `size` bytes, whichever comes first. It keeps at most
// 12 characters after a decimal point, or the first 13 characters when there is no point, and
// returns 0.0 for a key that is not in the map. For example, the text "0.5" stays "0.5" and
// matches the key that 'g' formatting gives for 0.5.
double lookUpFrequency(const QMap<QString, double>& lookup, const char* text, int size) {
    QString key = QString::fromLatin1(text, int(strnlen(text, size_t(size))));
    const int point = key.indexOf('.');
    key = key.left(point >= 0 ? point + 13 : 13);
    return lookup.value(key, 0.0);
}

// Writes bytes under a temporary name and moves them over the target when all went well.
// A target that cannot be opened throws; a failed write returns false and leaves the target.
bool writeWhole(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and only replaces `path` on commit(). A process that
    // stops part way therefore never leaves a half-written mask file behind.
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails only at the final flush is not seen by commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw VtException(VTMask::tr("Mask file open failed, writing failed.").toStdString(),
                          VT_LOCATION("sites/VTMaskFile.cpp"), VT_FILE_WRITING_FAILED);
    // A short write or a device error discards the temporary file through cancelWriting(), so the
    // old file stays as it was.
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        qWarning() << "Writing the mask file" << path << "failed:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    // commit() is where the temporary file is moved over the target. If that fails, the target
    // keeps its previous content.
    if (!file.commit()) {
        qWarning() << "Writing the mask file" << path << "failed:" << file.errorString();
        return false;
    }
    return true;
}

// Writes a file in large blocks under a temporary name and moves it over the target only when
// every block and the final commit succeeded. A target that cannot be opened throws.
class BlockWriter {
public:
    // Opening the file is done in the constructor, so an object that exists always has an open
    // QSaveFile. The buffer is reserved once at 1 MiB, so that the appends in put() normally need
    // no reallocation.
    explicit BlockWriter(const QString& path) : m_file(path) {
        // Unbuffered: the blocks are ours, and a failed write is seen at once, not at commit().
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw VtException(VTMask::tr("Mask file open failed, writing failed.").toStdString(),
                              VT_LOCATION("sites/VTMaskFile.cpp"), VT_FILE_WRITING_FAILED);
        m_block.reserve(BLOCK_BYTES);
    }
    // Bytes collect in the buffer and are written once it holds at least BLOCK_BYTES. Because a
    // record can push the buffer past the limit, one write may be a little larger than 1 MiB.
    void put(const void* p, int n) {
        m_block.append(static_cast<const char*>(p), n);
        if (m_block.size() >= BLOCK_BYTES)
            flush();
    }
    // Writes what is still buffered before deciding anything. If any earlier block failed, the
    // temporary file is cancelled and the target is left untouched. Otherwise commit() replaces
    // the target in one step.
    bool commit() {
        flush();
        if (m_failed) {
            qWarning() << "Writing the mask file" << m_file.fileName() << "failed:" << m_file.errorString();
            m_file.cancelWriting();
            return false;
        }
        if (!m_file.commit()) {
            qWarning() << "Writing the mask file" << m_file.fileName() << "failed:" << m_file.errorString();
            return false;
        }
        return true;
    }

private:
    // 1 << 20 is 1048576 bytes.
    static constexpr int BLOCK_BYTES = 1 << 20;
    // After the first failure, later blocks are not written, but they are still dropped from the
    // buffer so it does not grow. A short write and a device error both count as failure.
    void flush() {
        if (!m_failed && !m_block.isEmpty() &&
            (m_file.write(m_block) != m_block.size() || m_file.error() != QFileDevice::NoError))
            m_failed = true;
        m_block.resize(0);
    }
    QSaveFile m_file;
    QByteArray m_block;
    // Sticky: once set, the flag is never cleared, and commit() then cancels the file.
    bool m_failed = false;
};

// Keeps the file's current content beside it, under the first free name of suffix, suffix.1, ...
bool keepBackup(const QString& path, const QString& suffix, const QByteArray& content) {
    // Existing backups are never overwritten. For example, if "mask.bak" and "mask.bak.1" exist,
    // the content goes to "mask.bak.2".
    QString name = path + suffix;
    for (int i = 1; QFileInfo::exists(name); ++i)
        name = path + suffix + "." + QString::number(i);
    // An open failure, which writeWhole reports by throwing, becomes a plain false, so the caller
    // has only one failure path to handle.
    try {
        return writeWhole(name, content);
    } catch (const VtException&) {
        return false;
    }
}

// A conversion reads the file being converted and keeps that content in a backup first.
bool readForConversion(const QString& path, const char* suffix, const char* openFailed, QByteArray* out) {
    // The conversion goes ahead only if both the read and the backup succeeded. A backup that
    // cannot be written stops the conversion before the file is touched.
    if (!MaskFileReader::readFile(path, out)) {
        qWarning() << openFailed;
        return false;
    }
    return keepBackup(path, suffix, *out);
}

// The group is one of the workbench's (0: none is).
bool inWorkbench(const QModelIndex& group, quint32 workbench) {
    // Comparing with 0 first means that a `workbench` of 0 excludes nothing, even for rows whose
    // WorkbenchIdRole is 0 or missing.
    return workbench != 0 && group.data(WorkbenchIdRole).toUInt() == workbench;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Save

bool VTMask::tooManyTimeRanges(quint32 withoutWorkbench) const {
    // Row 0 is skipped, as it is in save(). The check looks at every curve of every frequency of
    // each group that will be written. Only values that really hold a QList<TimeMaskRange> are
    // counted, because save() stores each curve's count in the 8-bit timeCount field.
    for (int g = 1; g < m_model->rowCount(); ++g) {
        const QModelIndex group = m_model->index(g, 0);
        if (inWorkbench(group, withoutWorkbench))
            continue;
        for (int f = 0; f < m_model->rowCount(group); ++f) {
            const QModelIndex freq = m_model->index(f, 0, group);
            for (int c = 0; c < m_model->rowCount(freq); ++c) {
                const QVariant v = m_model->index(c, 0, freq).data(TimeDataRole);
                if (v.userType() == qMetaTypeId<QList<TimeMaskRange>>() &&
                    v.value<QList<TimeMaskRange>>().size() > MAX_TIME_RANGES)
                    return true;
            }
        }
    }
    return false;
}

// The steps are: refuse to overwrite a file from a newer format, refuse curves with too many time
// ranges, build the master header, collect each workbench's mask combinations, write everything,
// then raise the uid counter again.
bool VTMask::save(quint32 withoutWorkbench) {
    if (m_loadError & LoadNewerVersion) {
        qWarning() << "The mask file" << m_maskFilePath
                   << "was written by a newer version of Orvanta; it is not overwritten.";
        return false;
    }
    if (tooManyTimeRanges(withoutWorkbench)) {
        qWarning() << "A curve holds more than" << MAX_TIME_RANGES
                   << "time ranges at one frequency; the mask file cannot store them and is not saved.";
        return false;
    }
    MaskMasterHeader master;
    putName(master.siteId, m_siteId, SITE_ID_BYTES);
    // The selections are copied first. Further down they are switched to the new uid given to each
    // selected workbench row, or to 0 when their workbench is left out.
    for (int m = 0; m < 3; ++m)
        master.selectedUid[m] = m_selectedUid[m];
    master.currentOutputMode = m_currentOutputMode;
    // A selection inside the left-out workbench falls back to the unedited one, as its removal does.
    for (int m = 0; m < 3; ++m)
        if (inWorkbench(m_selected[m], withoutWorkbench))
            master.selectedUid[m] = 0;
    // The current output mode falls back to the mode stored on the root row.
    if (inWorkbench(getSelectedIndex(m_currentOutputMode), withoutWorkbench))
        master.currentOutputMode = OutputMode(m_rootIndex.data(OutputModeRole).toUInt());

    // Uids are renumbered from 1 in writing order. Every combination uses m_uidCounter as the uid
    // of its header and of its frequency records, and the counter is then increased by one.
    m_uidCounter = 1;
    bool unchanged = false;
    QList<MaskGroupHeader> headers;
    QList<QString> names;
    QList<FreqInfo> freqs;
    QList<QList<RobustMask>> robust;
    QList<MagPhaseMask> mpXY, mpYX;
    QList<QList<TimeMask>> timeXY, timeYX;

    // Each combination is a triple of group rows in the slots robust, mag/phase and time. The
    // first combination of a workbench holds the workbench row itself in all three slots.
    QVector<Combination> combinations;
    quint32 workbench = 0;
    // Saves the pending combinations of one workbench in order and then empties the list. Only the
    // first one is passed as the workbench, so it is written even when it holds no data. Only for
    // that first one can a selection be moved to its new uid.
    auto writeOut = [&] {
        for (int i = 0; i < combinations.size(); ++i) {
            const Combination& c = combinations[i];
            saveMaskGroupCombination(c[0], c[1], c[2], &headers, &names, &freqs, &robust, &mpXY, &mpYX, &timeXY,
                                     &timeYX, &unchanged, i == 0);
            if (i == 0) {
                const QModelIndex row = c[0];
                const unsigned mode = row.data(OutputModeRole).toUInt();
                // The mode is an index into the three selection slots, so values above 2 are
                // ignored.
                if (mode <= 2 && master.selectedUid[mode] == row.data(UidRole).toUInt())
                    master.selectedUid[mode] = m_uidCounter;
            }
            ++m_uidCounter;
        }
        combinations.clear();
    };
    // Rows are walked in model order. Whenever WorkbenchIdRole changes, the previous workbench is
    // written and a new one is started, so a workbench's rows are expected to follow one another.
    for (int r = 1; r < m_model->rowCount(); ++r) {
        const QModelIndex row = m_model->index(r, 0);
        if (inWorkbench(row, withoutWorkbench))
            continue;
        if (row.data(WorkbenchIdRole).toUInt() == workbench) {
            if (workbench == 0 || combinations.isEmpty())
                continue; // masks before the first workbench belong to none
            // Each non-zero mask id of the row goes into its own slot. Ids already present in that
            // slot are skipped by pushMaskIntoCombination.
            const int idRoles[3] = {RobustIdRole, MPIdRole, TimeIdRole};
            for (int slot = 0; slot < 3; ++slot)
                if (row.data(idRoles[slot]).toUInt() != 0)
                    pushMaskIntoCombination(row, idRoles[slot], slot, &combinations);
        } else {
            // A new workbench row: the previous workbench's combinations are written first, then
            // this row opens a new list.
            writeOut();
            workbench = row.data(WorkbenchIdRole).toUInt();
            combinations.append(Combination{row, row, row});
        }
    }
    // Writes the last workbench, which no following row closes.
    writeOut();

    // `unchanged` is set when a group names a mask that has no edited frequency, so that mask's id
    // was left out of the header.
    if (unchanged)
        TrayMessageHook::push(tr("Info"), tr("Some of the masks do not contain any change, they will not be saved "
                                             "after you exit the manage section."));
    // There is one header per combination that was actually written, so groupCount can be smaller
    // than the number of combinations visited.
    master.groupCount = headers.size();
    const bool ok = writeToFile(master, headers, names, freqs, robust, mpXY, mpYX, timeXY, timeYX);
    // Rows keep their uids until the next load: never hand one of them out again.
    m_uidCounter = std::max(m_uidCounter, highestUid());
    return ok;
}

// Puts the row into the first combination after index 0 whose slot is still free, or appends a new
// combination if there is none. For example, with [wb, (r1,-,-)], pushing mag/phase m1 gives
// (r1,m1,-), while pushing robust r2 then appends (r2,-,-). Combination 0 is never filled here,
// because e+1 is at least 1.
void VTMask::pushMaskIntoCombination(const QModelIndex& group, int idRole, int slot,
                                     QVector<Combination>* combinations) {
    const unsigned id = group.data(idRole).toUInt();
    // A mask id already used in this slot, including the workbench row's own id, is not added a
    // second time.
    if (isMaskInCombination(id, idRole, slot, combinations))
        return;
    const int e = getLastNonZeroPosition(idRole, slot, combinations);
    if (combinations->size() == e + 1) {
        Combination c(3);
        c[slot] = group;
        combinations->append(c);
    } else {
        (*combinations)[e + 1][slot] = group;
    }
}

// Scans every combination, including the workbench's own at index 0. An id of 0 only triggers a
// warning; the search still runs.
bool VTMask::isMaskInCombination(unsigned id, int idRole, int slot, QVector<Combination>* combinations) {
    if (id == 0)
        qWarning() << "Trying to find id 0 in the combination list when isMaskInCombination, may not be desired";
    for (const Combination& c : *combinations)
        if (c[slot].isValid() && c[slot].data(idRole).toUInt() == id)
            return true;
    return false;
}

// Returns the index just before the first combination, counted from 1, whose slot is empty or
// holds id 0. It returns the last index when every combination after index 0 is filled, and 0 when
// there is only the workbench's combination.
int VTMask::getLastNonZeroPosition(int idRole, int slot, QVector<Combination>* combinations) {
    if (combinations->isEmpty()) {
        qWarning() << "Unexpected empty combination list in getLastNonZeroPosition returning 0.";
        return 0;
    }
    if (combinations->size() == 1)
        return 0;
    for (int i = 1; i < combinations->size(); ++i) {
        const QModelIndex& index = (*combinations)[i][slot];
        if ((index.isValid() ? index.data(idRole).toUInt() : 0u) == 0)
            return i - 1;
    }
    return combinations->size() - 1;
}

// Merges the group's frequencies that hold valid data for `dataRole` into the shared list. A
// frequency that is already listed, compared with tolerance 0.0, only gets the index stored in
// `slot`. A new one appends the row's FreqInfo, with its frequency taken from FrequencyRole, and a
// triple that holds only this slot. It returns whether any frequency had data; an invalid group
// gives false.
bool VTMask::populateFreqList(int dataRole, int slot, const QModelIndex& group, QList<FreqInfo>* freqs,
                              QList<QVector<QModelIndex>>* freqIndexes) {
    bool any = false;
    if (!group.isValid())
        return false;
    for (int r = 0; r < m_model->rowCount(group); ++r) {
        const QModelIndex f = m_model->index(r, 0, group);
        if (!frequencyIndexHoldsValidData(f, dataRole))
            continue;
        any = true;
        const double freq = f.data(FrequencyRole).toDouble();
        int found = -1;
        for (int i = 0; i < freqs->size(); ++i)
            if (isEqual((*freqs)[i].frequency, freq, 0.0)) {
                found = i;
                break;
            }
        if (found >= 0) {
            (*freqIndexes)[found][slot] = f;
        } else {
            freqs->append(f.data(RecordRole).value<FreqInfo>());
            freqs->last().frequency = freq;
            QVector<QModelIndex> triple(3);
            triple[slot] = f;
            freqIndexes->append(triple);
        }
    }
    return any;
}

void VTMask::saveMaskGroupCombination(const QModelIndex& robustRow, const QModelIndex& mpRow,
                                      const QModelIndex& timeRow, QList<MaskGroupHeader>* headers,
                                      QList<QString>* names, QList<FreqInfo>* freqs,
                                      QList<QList<RobustMask>>* robustOut, QList<MagPhaseMask>* mpXY,
                                      QList<MagPhaseMask>* mpYX, QList<QList<TimeMask>>* timeXY,
                                      QList<QList<TimeMask>>* timeYX, bool* unchanged, bool isWorkbench) {
    // The header of the combination is written for and stored on this row: the first valid row
    // among robust, mag/phase and time.
    const QModelIndex pivot = robustRow.isValid() ? robustRow : mpRow.isValid() ? mpRow : timeRow;
    if (!pivot.isValid()) {
        qWarning() << "Invalid indexes in saveMaskGroupCombination function";
        return;
    }
    unsigned robustId = robustRow.isValid() ? robustRow.data(RobustIdRole).toUInt() : 0;
    const QString robustName = robustRow.isValid() ? robustRow.data(RobustNameRole).toString() : QString();
    unsigned mpId = mpRow.isValid() ? mpRow.data(MPIdRole).toUInt() : 0;
    const QString mpName = mpRow.isValid() ? mpRow.data(MPNameRole).toString() : QString();
    unsigned timeId = timeRow.isValid() ? timeRow.data(TimeIdRole).toUInt() : 0;
    const QString timeName = timeRow.isValid() ? timeRow.data(TimeNameRole).toString() : QString();

    QList<FreqInfo> list;
    QList<QVector<QModelIndex>> indexes;
    // The slot numbers 0, 1 and 2 match the positions that the loop below reads from each index
    // triple.
    const bool robustHas = populateFreqList(RobustDataRole, 0, robustRow, &list, &indexes);
    const bool mpHas = populateFreqList(MPDataRole, 1, mpRow, &list, &indexes);
    const bool timeHas = populateFreqList(TimeDataRole, 2, timeRow, &list, &indexes);
    // A combination that is not the workbench and has no data at all writes neither records nor a
    // header.
    if (!robustHas && !mpHas && !timeHas && !isWorkbench)
        return;
    // A mask that is named but has no edited frequency is dropped from the header, so the file
    // does not announce records it does not contain.
    if (robustId != 0 && !robustHas) {
        robustId = 0;
        *unchanged = true;
    }
    if (mpId != 0 && !mpHas) {
        mpId = 0;
        *unchanged = true;
    }
    if (timeId != 0 && !timeHas) {
        timeId = 0;
        *unchanged = true;
    }
    // A workbench without any data still gets one blank frequency with frequency 0.0 and two
    // curves of types 0 and 1. writeToFile thus finds a frequency with its uid and can give its
    // header a data offset.
    if (list.isEmpty()) {
        FreqInfo blank;
        blank.flag = 0;
        blank.frequency = 0.0;
        blank.curveCount = 2;
        blank.curves[0].curveType = 0;
        blank.curves[0].mpCount = 1;
        blank.curves[1].curveType = 1;
        blank.curves[1].mpCount = 1;
        list.append(blank);
        indexes.append(QVector<QModelIndex>(3));
    }
    // writeToFile finds the header through the record's uid. mpCount is forced to 1 because
    // exactly one mag/phase record per curve is written for every frequency.
    for (int i = 0; i < list.size(); ++i) {
        FreqInfo record = list[i];
        record.uid = m_uidCounter;
        record.curves[0].mpCount = 1;
        record.curves[1].mpCount = 1;
        const QVector<QModelIndex>& fi = indexes[i];

        // The mag/phase lists need one entry per frequency, so a frequency without mag/phase data
        // still writes an empty-range record under the group's mag/phase id.
        if (!fi[1].isValid() || !mpHas || mpId == 0) {
            saveMagPhaseMask(mpId, mpName, MPMaskRange(), mpXY);
            saveMagPhaseMask(mpId, mpName, MPMaskRange(), mpYX);
        } else {
            const QModelIndex xy = m_model->index(0, 0, fi[1]);
            const QModelIndex yx = m_model->index(1, 0, fi[1]);
            const QVariant vxy = xy.data(MPDataRole), vyx = yx.data(MPDataRole);
            // The curve's id is read from the XY curve when it holds data, and from the YX curve
            // otherwise.
            const unsigned curveId = (vxy.isValid() ? xy : yx).data(MPIdRole).toUInt();
            if (curveId != mpId)
                qWarning() << "MP mask ID in curve does not match ID in group node. There may be problems when "
                              "modifying mask data"
                           << curveId << mpId;
            saveMagPhaseMask(mpId, mpName, vxy.isValid() ? vxy.value<MPMaskRange>() : MPMaskRange(), mpXY);
            saveMagPhaseMask(mpId, mpName, vyx.isValid() ? vyx.value<MPMaskRange>() : MPMaskRange(), mpYX);
        }

        // writeToFile reads a time list only for a non-zero count. Each count therefore has to
        // match a list appended here, and saveTimeMask appends nothing for an empty list, whose
        // count stays 0.
        record.curves[0].timeCount = 0;
        record.curves[1].timeCount = 0;
        if (fi[2].isValid() && timeHas && timeId != 0) {
            const QModelIndex xy = m_model->index(0, 0, fi[2]);
            const QModelIndex yx = m_model->index(1, 0, fi[2]);
            if (xy.data(TimeDataRole).isValid()) {
                if (xy.data(TimeIdRole).toUInt() != timeId)
                    qWarning() << "time mask ID in curve does not match ID in group node" << xy.data(TimeIdRole).toUInt()
                               << "vs" << timeId << ". There may be problem when modifying mask data";
                const auto ranges = xy.data(TimeDataRole).value<QList<TimeMaskRange>>();
                saveTimeMask(timeId, timeName, ranges, timeXY);
                // The count fits in 8 bits because tooManyTimeRanges() stops save() beforehand.
                record.curves[0].timeCount = uint8_t(ranges.size());
            }
            if (yx.data(TimeDataRole).isValid()) {
                const auto ranges = yx.data(TimeDataRole).value<QList<TimeMaskRange>>();
                saveTimeMask(timeId, timeName, ranges, timeYX);
                record.curves[1].timeCount = uint8_t(ranges.size());
            }
        }

        // Robust flags are stored on the XY curve only; the YX robust count always stays 0.
        record.curves[0].robustCount = 0;
        record.curves[1].robustCount = 0;
        if (fi[0].isValid() && robustHas && robustId != 0) {
            const QModelIndex xy = m_model->index(0, 0, fi[0]);
            const QVariant v = xy.data(RobustDataRole);
            if (v.isValid()) {
                if (xy.data(RobustIdRole).toUInt() != robustId)
                    qWarning() << "robust mask ID in curve does not match ID in group node. There may be problems "
                                  "when identifying mask data";
                const RobustMaskData flags = v.value<RobustMaskData>();
                // The number of records is the flag count divided by ROBUST_FLAGS_PER_RECORD,
                // rounded up, and capped at 0xFFFF. For example, ROBUST_FLAGS_PER_RECORD + 1 flags
                // need 2 records.
                const size_t count = flags.size() / ROBUST_FLAGS_PER_RECORD +
                                     (flags.size() % ROBUST_FLAGS_PER_RECORD ? 1 : 0);
                record.curves[0].robustCount = uint16_t(std::min<size_t>(count, 0xFFFF));
                // When no algorithm is stored, -1 makes saveRobustMask write version 1 records
                // that carry no algorithm parameters.
                const QVariant algorithm = robustRow.data(RobustAlgorithmRole);
                const int alg = algorithm.isValid() ? algorithm.toInt() : -1;
                const double attack = algorithm.isValid() ? robustRow.data(RobustAttackRole).toDouble() : 0.0;
                const double rejected = algorithm.isValid() ? robustRow.data(RobustRejectRole).toDouble() : 0.0;
                saveRobustMask(robustId, robustName, alg, attack, rejected, record.curves[0].robustCount, flags,
                               robustOut);
                // A vector without a flag writes no record; its count must agree.
                if (flags.empty())
                    record.curves[0].robustCount = 0;
            }
        }
        freqs->append(record);
    }
    // The header's frequency count is a 16-bit field, so it is capped at 65535.
    unsigned count = unsigned(list.size());
    if (count >= 65535) {
        qWarning() << "Too many number of frequencies, can only save" << 65535 << "frequencies.";
        count = 65535;
    }
    // The header is appended after the combination's frequencies. It uses the ids as adjusted
    // above, so ids without data read 0.
    saveMaskGroupHeader(pivot, robustId, mpId, timeId, static_cast<unsigned short>(count), headers, names);
}

// An empty range is written as magnitudes -1 and EMPTY_PHASE for both phase bounds. A filled range
// is written in the order max, min, end, start.
void VTMask::saveMagPhaseMask(unsigned id, const QString& name, const MPMaskRange& range, QList<MagPhaseMask>* out) {
    MagPhaseMask m;
    if (range.empty)
        m.record = magPhaseRecord(id, name, -1, -1, EMPTY_PHASE, EMPTY_PHASE);
    else
        m.record = magPhaseRecord(id, name, range.magMax, range.magMin, range.phaseEnd, range.phaseStart);
    out->append(m);
}

// Writes one record per range, with the end time at body offset 71 and the start time at 79, both
// as 64-bit values. An empty list appends nothing, which matches the timeCount of 0 that the
// caller writes for it.
void VTMask::saveTimeMask(unsigned id, const QString& name, const QList<TimeMaskRange>& ranges,
                          QList<QList<TimeMask>>* out) {
    QList<TimeMask> records;
    for (const TimeMaskRange& range : ranges) {
        TimeMask t;
        t.record.kind = MaskRecord::Time;
        t.record.version = 1;
        putName(t.record.name, name);
        t.record.id = id;
        putBody<quint64>(t.record, 71, range.endTime);
        putBody<quint64>(t.record, 79, range.startTime);
        records.append(t);
    }
    if (!records.isEmpty())
        out->append(records);
}

// `head` is the template that every record copies. It is version 2, with the algorithm and its two
// parameters, when an algorithm is known, and version 1 otherwise. The parameters are scaled by
// 10000 into 16 bits; for example, an attack of 0.25 is stored as 2500.
void VTMask::saveRobustMask(unsigned id, const QString& name, int algorithm, double attack, double rejected,
                            unsigned short recordCount, const RobustMaskData& flags, QList<QList<RobustMask>>* out) {
    QList<RobustMask> records;
    size_t next = 0;
    MaskRecord head;
    head.kind = MaskRecord::Robust;
    head.version = algorithm >= 0 ? 2 : 1;
    putName(head.name, name);
    head.id = id;
    if (algorithm >= 0) {
        putBody<uint8_t>(head, 122, uint8_t(algorithm));
        putBody<uint16_t>(head, 123, uint16_t(attack * 10000));
        putBody<uint16_t>(head, 125, uint16_t(rejected * 10000));
    }
    // Each record holds its flag count at offset 71 and then one byte per flag, 1 or 0, from
    // offset 72. The last record holds the remainder. The loop stops at `recordCount` or when the
    // flags run out, whichever comes first.
    for (unsigned r = 0; r < recordCount && next < flags.size(); ++r) {
        RobustMask m;
        m.record = head;
        const size_t n = std::min<size_t>(ROBUST_FLAGS_PER_RECORD, flags.size() - next);
        putBody<uint8_t>(m.record, 71, uint8_t(n));
        for (size_t b = 0; b < n; ++b)
            m.record.body[72 - RECORD_BODY + b] = flags[next + b] ? 1 : 0;
        next += n;
        records.append(m);
    }
    // Nothing is appended for a mask without records. The caller then sets the robust count to 0,
    // so writeToFile does not read a list for it.
    if (records.isEmpty()) {
        qWarning() << "An unexpected empty robust mask was found while saving mask file. Should be verified why that "
                      "is happening...";
        return;
    }
    out->append(records);
}

// Starts from the header stored on the row, when there is one, so that fields not set here keep
// their values. The finished header is stored back on the row, and the next save starts from it.
// The name goes into the fixed field; the trailing name stays empty.
void VTMask::saveMaskGroupHeader(const QModelIndex& group, unsigned robustId, unsigned mpId, unsigned timeId,
                                 unsigned short frequencyCount, QList<MaskGroupHeader>* headers,
                                 QList<QString>* names) {
    const QVariant record = group.data(RecordRole);
    MaskGroupHeader h = record.userType() == qMetaTypeId<MaskGroupHeader>() ? record.value<MaskGroupHeader>()
                                                                           : MaskGroupHeader();
    h.uid = m_uidCounter;
    putName(h.name, group.data(WorkbenchNameRole).toString());
    h.workbenchId = group.data(WorkbenchIdRole).toUInt();
    h.robustId = robustId;
    h.mpId = mpId;
    h.timeId = timeId;
    h.freqCount = frequencyCount;
    const QVariant status = group.data(StatusRole);
    h.status = uint8_t(status.isValid() ? status.toInt() : 0);
    const QVariant editing = group.data(EditingTypeRole);
    h.editingType = uint16_t(editing.isValid() ? editing.toUInt() : 0);
    h.nameLength = 0;
    std::memset(h.reserved, 0, sizeof h.reserved);
    // Storing the header back goes through setData, so views of the model are notified.
    m_model->setData(group, QVariant::fromValue(h), RecordRole);
    headers->append(h);
    names->append(QString());
}

bool VTMask::writeToFile(const MaskMasterHeader& master, QList<MaskGroupHeader>& headers, const QList<QString>& names,
                         const QList<FreqInfo>& freqs, const QList<QList<RobustMask>>& robust,
                         const QList<MagPhaseMask>& mpXY, const QList<MagPhaseMask>& mpYX,
                         const QList<QList<TimeMask>>& timeXY, const QList<QList<TimeMask>>& timeYX) {
    // Exactly one XY and one YX mag/phase record per frequency is required, because the walk below
    // indexes both lists by the frequency's position.
    if (mpXY.size() != freqs.size() || mpYX.size() != freqs.size()) {
        qWarning() << "MP Mask list size and/or frequencylist not matching, cannot save.";
        return false;
    }
    // The layout is planned and checked first (trailing names, each group's data offset); then
    // the file is written in large blocks and replaces the old one in one step.
    QList<QByteArray> trailing;
    // The file holds the master header, then each group header followed by its trailing name
    // bytes, then all frequency data. dataStart is the offset of the first frequency record; with
    // 2 headers and empty names it is MASTER_BYTES + 2 * GROUP_BYTES.
    qint64 dataStart = MASTER_BYTES + qint64(GROUP_BYTES) * headers.size();
    for (int h = 0; h < headers.size(); ++h) {
        trailing.append(h < names.size() ? names[h].toUtf8() : QByteArray());
        headers[h].nameLength = uint32_t(trailing.last().size());
        dataStart += trailing.last().size();
    }
    // Walks the records in file order; the planning pass also places the groups' data.
    qint64 position = dataStart;
    // Runs twice with different `put` functions: one only counts bytes, the other writes them, so
    // both passes see the same sequence. For each frequency the order is FreqInfo, XY mag/phase,
    // XY time records, robust records, YX mag/phase, YX time records. The planning pass sets a
    // header's dataOffset at the first frequency of each new uid, which relies on a group's
    // frequencies being consecutive.
    auto walk = [&](auto&& put, bool planning) {
        int nextTimeXY = 0, nextTimeYX = 0, nextRobust = 0;
        uint32_t previousUid = 0;
        for (int i = 0; i < freqs.size(); ++i) {
            const FreqInfo& f = freqs[i];
            if (planning && (i == 0 || f.uid != previousUid)) {
                bool found = false;
                for (MaskGroupHeader& h : headers)
                    if (h.uid == f.uid) {
                        h.dataOffset = position;
                        found = true;
                        break;
                    }
                if (!found) {
                    qWarning() << "Group headers and frequency mask list mismatch. Writing mask file failed.";
                    return false;
                }
                previousUid = f.uid;
            }
            put(&f, FREQ_BYTES);
            put(&mpXY[i].record, RECORD_BYTES);
            // The lists are not indexed by frequency. Each call takes the next list, so every
            // non-zero count must have exactly one list appended to it, in the same order.
            auto putList = [&](const auto& list, int* next, const char* endMessage) {
                if (*next >= list.size()) {
                    if (planning)
                        qWarning() << endMessage;
                    return;
                }
                for (const auto& r : list[(*next)++])
                    put(&r.record, RECORD_BYTES);
            };
            if (f.curves[0].timeCount != 0)
                putList(timeXY, &nextTimeXY, "Unexpected end of XY time mask list when saving.");
            if (f.curves[0].robustCount != 0)
                putList(robust, &nextRobust, "Unexpected end of robust mask list when saving.");
            put(&mpYX[i].record, RECORD_BYTES);
            if (f.curves[1].timeCount != 0)
                putList(timeYX, &nextTimeYX, "Unexpected end of YX time mask list when saving.");
        }
        return true;
    };
    // A frequency whose uid matches no header stops the save here, before the file is opened.
    if (!walk([&position](const void*, int n) { position += n; }, true))
        return false;

    // The constructor throws when the file cannot be opened. save() lets that throw pass; the
    // conversions catch it.
    BlockWriter file(m_maskFilePath);
    // The headers are written only now, after planning has filled in their dataOffset and
    // nameLength.
    file.put(&master, MASTER_BYTES);
    for (int h = 0; h < headers.size(); ++h) {
        file.put(&headers[h], GROUP_BYTES);
        file.put(trailing[h].constData(), trailing[h].size());
    }
    // The result is not checked because the planning pass already matched every uid to a header.
    walk([&file](const void* p, int n) { file.put(p, n); }, false);
    return file.commit();
}

// ---------------------------------------------------------------------------------------------
// Conversions

bool VTMask::convertV2ToV4(const QString& path) {
    // The old layout is fixed: a block of BLOCK bytes with up to 16 group slots of SLOT bytes
    // starting at SLOTS_AT, followed by frequency records of RECORD bytes, placed one after
    // another in slot order.
    QByteArray bytes;
    if (!readForConversion(path, ".bak", "Mask V2 file open failed", &bytes))
        return false;
    constexpr int BLOCK = 19370, SLOT = 1162, SLOTS_AT = 778, RECORD = 101;
    // A file shorter than the fixed block is refused before any offset into it is read.
    if (bytes.size() < BLOCK) {
        qWarning() << "Mask V2 file incomplete";
        return false;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    MaskMasterHeader master;
    master.version = 4;
    checkAndSaveString(master.siteId,
                       std::string(reinterpret_cast<const char*>(b + 514), strnlen(reinterpret_cast<const char*>(b + 514), 250)),
                       SITE_ID_BYTES);
    // The stored group count is capped at the 16 slots that the fixed block holds.
    const int groups = std::min<int>(b[764], 16);
    master.selectedUid[0] = b[765];
    master.selectedUid[1] = b[769];
    master.selectedUid[2] = b[773];
    master.currentOutputMode = 0;

    // Version 2 stored frequencies as text. They are resolved through the unedited plot cache, and
    // text that cannot be resolved becomes 0.0.
    const QMap<QString, double> lookup = frequencyLookup(path);
    QList<MaskGroupHeader> headers;
    QList<QString> names;
    QList<FreqInfo> freqs;
    QList<MagPhaseMask> mpXY, mpYX;
    qint64 pos = BLOCK;
    for (int i = 0; i < groups; ++i) {
        const uint8_t* slot = b + SLOTS_AT + SLOT * i;
        // Each slot becomes a workbench whose workbench id and mag/phase id both equal the slot's
        // uid. Version 2 has no robust or time masks.
        MaskGroupHeader h;
        h.uid = slot[0];
        h.flag = 0;
        std::memcpy(&h.outputMode, slot + 1, 2);
        std::memcpy(&h.rotation, slot + 3, 4);
        const QString slotName = MaskFileReader::text(reinterpret_cast<const char*>(slot + 7), 128);
        putName(h.name, "Workbench of " + slotName);
        h.workbenchId = h.uid;
        h.mpId = h.uid;
        uint16_t count;
        std::memcpy(&count, slot + 1159, 2);
        h.freqCount = count;
        h.editingType = MTEditingCombined;
        headers.append(h);
        names.append(QString::fromLatin1(reinterpret_cast<const char*>(slot + 135),
                                         int(strnlen(reinterpret_cast<const char*>(slot + 135), 1024))));
        // The frequency records of a slot are bounds-checked together before any of them is read.
        if (qint64(count) * RECORD > bytes.size() - pos) {
            qWarning() << "Mask V2 file incomplete";
            return false;
        }
        for (int k = 0; k < count; ++k, pos += RECORD) {
            const uint8_t* r = b + pos;
            FreqInfo f;
            f.uid = r[0];
            f.flag = 0;
            f.frequency = lookUpFrequency(lookup, reinterpret_cast<const char*>(r + 1), 20);
            f.curveCount = r[21];
            std::memcpy(&f.curves[0].curveType, r + 22, 2);
            f.curves[0].mpCount = 1;
            std::memcpy(&f.curves[1].curveType, r + 61, 2);
            f.curves[1].mpCount = 1;
            freqs.append(f);
            // Each record holds eight doubles: the XY max, min, end and start, then the same four
            // for YX, in the argument order of magPhaseRecord.
            double v[8];
            const int at[8] = {27, 35, 45, 53, 66, 74, 84, 92};
            for (int j = 0; j < 8; ++j)
                std::memcpy(&v[j], r + at[j], 8);
            mpXY.append({magPhaseRecord(f.uid, slotName, v[0], v[1], v[2], v[3])});
            mpYX.append({magPhaseRecord(f.uid, slotName, v[4], v[5], v[6], v[7])});
        }
    }
    master.groupCount = headers.size();
    try {
        // The empty robust and time lists match the zero counts of every converted curve. The
        // result goes through writeToFile to m_maskFilePath, and an open failure there becomes
        // false.
        return writeToFile(master, headers, names, freqs, {}, mpXY, mpYX, {}, {});
    } catch (const VtException& e) {
        qWarning() << e.what();
        return false;
    }
}

bool VTMask::convertV3ToV4(const QString& path) {
    QByteArray bytes;
    if (!readForConversion(path, ".bak3", "Mask V3 file open failed", &bytes))
        return false;
    MaskFileReader file(bytes);
    // The whole master header is read, but only its first 268 bytes are taken over unchanged. The
    // output mode is read separately, and values of 4 or more become 0.
    uint8_t raw[MASTER_BYTES];
    if (!file.read(raw, MASTER_BYTES))
        return false;
    MaskMasterHeader master;
    std::memcpy(static_cast<void*>(&master), raw, 268);
    master.version = 4;
    uint16_t mode;
    std::memcpy(&mode, raw + 280, 2);
    master.currentOutputMode = mode >= 4 ? 0 : mode;
    const qint64 groups = std::max(master.groupCount, 0);
    // All group headers must fit in what remains of the file before the first one is read.
    if (groups * GROUP_BYTES > file.remaining())
        return false;

    const QMap<QString, double> lookup = frequencyLookup(path);
    QList<MaskGroupHeader> headers;
    QList<QString> names;
    QList<FreqInfo> freqs;
    QList<QList<RobustMask>> robust;
    QList<MagPhaseMask> mpXY, mpYX;
    QList<QList<TimeMask>> timeXY, timeYX;
    for (qint64 g = 0; g < groups; ++g) {
        uint8_t gh[GROUP_BYTES];
        if (!file.read(gh, GROUP_BYTES))
            return false;
        // A group's data is reached by seeking, so the position after its header is kept, and the
        // reader returns to it at the end of the loop for the next header.
        const qint64 resume = file.pos();
        // A group whose byte 75 is non-zero is dropped, and the group count is lowered to match.
        if (gh[75] != 0) {
            --master.groupCount;
            continue;
        }
        MaskGroupHeader h;
        std::memcpy(static_cast<void*>(&h), gh, 75);
        h.nameLength = 0;
        std::memcpy(&h.dataOffset, gh + 145, 8);
        std::memcpy(&h.freqCount, gh + 153, 2);
        std::memcpy(&h.workbenchId, gh + 155, 4);
        std::memcpy(&h.robustId, gh + 159, 4);
        std::memcpy(&h.mpId, gh + 163, 4);
        std::memcpy(&h.timeId, gh + 167, 4);
        h.status = 0;
        h.rotationType = 0;
        h.editingType = MTEditingCombined;
        headers.append(h);
        names.append(QString());
        // A group without any mask keeps its header but contributes no frequency records.
        if (h.robustId == 0 && h.mpId == 0 && h.timeId == 0)
            continue;
        // The reader seeks to the group's data, and the FreqInfo records of all its frequencies
        // must fit in what remains.
        if (!file.seek(h.dataOffset) || qint64(h.freqCount) * FREQ_BYTES > file.remaining())
            return false;
        for (int k = 0; k < h.freqCount; ++k) {
            uint8_t fr[FREQ_BYTES];
            if (!file.read(fr, FREQ_BYTES))
                return false;
            FreqInfo f;
            std::memcpy(&f.uid, fr, 4);
            // A mismatch only warns, and the frequency keeps its own uid.
            if (f.uid != h.uid)
                qWarning() << "Warning: frequency uid does not match maskGroup id! (data corrupted?)";
            f.flag = 1;
            f.frequency = lookUpFrequency(lookup, reinterpret_cast<const char*>(fr + 5), 26);
            f.curveCount = fr[31];
            std::memcpy(&f.curves[0], fr + 32, 32);
            std::memcpy(&f.curves[1], fr + 64, 32);
            // FreqInfo has room for two curves, so a larger count stops the conversion.
            if (f.curveCount > 2)
                return false;
            for (int c = 0; c < f.curveCount; ++c) {
                CurveInfo& d = f.curves[c];
                // The writer assumes exactly one mag/phase record per curve, so any other count
                // stops the conversion.
                if (d.mpCount != 1) {
                    qWarning() << "Incorrect number of magnitude/phase ranges found. Mask file possibly corrupted.";
                    return false;
                }
                MagPhaseMask mp;
                if (!file.read(&mp.record))
                    return false;
                if (mp.record.id != h.mpId) {
                    qWarning() << "MPMask ID does not match with the group header. Convert failed";
                    return false;
                }
                (c == 0 ? mpXY : mpYX).append(mp);
                // Records not carried over must not stay announced, or the writer would take
                // the next frequency's records for them.
                if (h.timeId != 0 && d.timeCount != 0) {
                    QList<TimeMask> list;
                    for (int t = 0; t < d.timeCount; ++t) {
                        TimeMask tm;
                        if (!file.read(&tm.record))
                            return false;
                        list.append(tm);
                    }
                    (c == 0 ? timeXY : timeYX).append(list);
                } else {
                    d.timeCount = 0;
                }
                if (h.robustId != 0 && d.robustCount != 0) {
                    // Robust records are only accepted on the XY curve, where the writer places
                    // them, and only when they fit in the rest of the file.
                    if (c == 1 || qint64(d.robustCount) * RECORD_BYTES > file.remaining())
                        return false;
                    QList<RobustMask> list;
                    for (int t = 0; t < d.robustCount; ++t) {
                        RobustMask rm;
                        if (!file.read(&rm.record))
                            return false;
                        list.append(rm);
                    }
                    robust.append(list);
                } else {
                    d.robustCount = 0;
                }
            }
            freqs.append(f);
        }
        // Returns to just after this group's header, so the next header is read from there.
        file.seek(resume);
    }
    try {
        return writeToFile(master, headers, names, freqs, robust, mpXY, mpYX, timeXY, timeYX);
    } catch (const VtException& e) {
        qWarning() << e.what();
        return false;
    }
}

// Patches the file in place. Only each header's editing type and the version byte change; every
// other byte is kept as read.
bool VTMask::convertV4ToV5(const QString& path) {
    QByteArray bytes;
    if (!readForConversion(path, ".bak4", "Mask V4 file open failed", &bytes))
        return false;
    QList<quint32> uncombined;
    QDir folder(QFileInfo(path).absolutePath());
    // The caches are sorted by name, and plot_cache_0.bin, the unedited cache, is left out. A
    // cache whose 16-bit value at byte 427 is 0 marks the id at byte 2 as uncombined. An
    // unreadable cache, or one whose header is short, counts as combined.
    QStringList caches = folder.entryList({"plot_cache_*.bin"}, QDir::Files, QDir::Name);
    if (!caches.isEmpty() && caches.first() == "plot_cache_0.bin")
        caches.removeFirst();
    for (const QString& name : caches) {
        QFile cache(folder.filePath(name));
        if (!cache.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = cache.read(sizeof(MTResultHeader));
        uint16_t combined = 1;
        if (head.size() == int(sizeof(MTResultHeader)))
            std::memcpy(&combined, head.constData() + 427, 2);
        if (combined == 0) {
            quint32 id;
            std::memcpy(&id, head.constData() + 2, 4);
            uncombined.append(id);
        }
    }
    MaskFileReader file(bytes);
    MaskMasterHeader master;
    // The master header is read first, and then all group headers must fit in the rest of the
    // file.
    if (!file.read(&master))
        return false;
    const qint64 groups = std::max(master.groupCount, 0);
    if (groups * GROUP_BYTES > file.remaining())
        return false;
    char* out = bytes.data();
    for (qint64 g = 0; g < groups; ++g) {
        // Each header is rewritten at the position it was read from. Its trailing name is skipped
        // using nameLength, so the next header is found.
        const qint64 at = file.pos();
        MaskGroupHeader h;
        if (!file.read(&h) || !file.skip(h.nameLength))
            return false;
        // A packed field: copied before contains() takes it by reference.
        const quint32 workbench = h.workbenchId;
        h.editingType = uncombined.contains(workbench) ? MTEditingUncombined : MTEditingCombined;
        std::memcpy(out + at, &h, sizeof h);
    }
    // CURRENT_VERSION is written into byte 1 of the buffer, so the converted file is read with the
    // current layout.
    out[1] = char(CURRENT_VERSION);
    try {
        // The patched bytes replace m_maskFilePath in one step. An open failure, which writeWhole
        // throws, becomes false.
        return writeWhole(m_maskFilePath, bytes);
    } catch (const VtException& e) {
        qWarning() << e.what();
        return false;
    }
}
