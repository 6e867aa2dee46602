#pragma once

#include "common/ItemStatus.h"
#include "common/MPMaskRange.h"
#include "common/TimeMaskRange.h"
#include "plots/CurveType.h"
#include "plots/OutputMode.h"
#include "plots/PhaseUnit.h"
#include "sites/CPViewType.h"
#include "sites/FreqInfo.h"
#include "sites/FreqMaskData.h"
#include "sites/MTEditingType.h"
#include "sites/MagPhaseMask.h"
#include "sites/MaskEvaluation.h"
#include "sites/MaskGroupHeader.h"
#include "sites/MaskItemRole.h"
#include "sites/MaskMasterHeader.h"
#include "sites/MaskSnapshot.h"
#include "sites/RobustMask.h"
#include "sites/RobustMaskData.h"
#include "sites/TimeMask.h"
#include "vtlib/engine/MTOutParams.h"
#include "vtlib/engine/RobustAlgorithm.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <QVariant>
#include <QVector>

#include <vector>

class MaskFileReader;

// The masks of one processed MT site: workbenches and their robust filters, magnitude/phase
// masks and time masks per frequency and curve, in one item tree (roles: MaskItemRole), stored
// in the site's mask file "mask". Everything but the evaluation runs on the GUI thread; the
// evaluation results are guarded by the model's mutex, and worker threads evaluate from a
// MaskSnapshot taken on the GUI thread, never from the tree.
class VTMask : public QObject {
    Q_OBJECT
public:
    // Load error values (SiteError bits).
    enum LoadError : quint32 { LoadNewerVersion = 8, LoadNotLoaded = 16, LoadCorrupted = 32 };

    VTMask(const QString& maskFilePath, const QString& siteId, QObject* parent = nullptr);

    QStandardItemModel* model() const { return m_model; }
    quint32 loadError() const { return m_loadError; }
    quint32 uidCounter() const { return m_uidCounter; }
    PhaseUnit phaseUnit() const { return m_phaseUnit; }
    OutputMode currentOutputMode() const { return m_currentOutputMode; }
    double currentFrequency() const { return m_currentFrequency; }
    quint32 selectedUid(OutputMode mode) const;
    const QString& maskFilePath() const { return m_maskFilePath; }

    // --- tree
    void initMaskList();
    void loadMaskGroupHeader(const MaskGroupHeader& header, QStandardItem* item);
    QStandardItem* newBlankFreqItem(double freq, FreqInfo info, QStandardItem* groupItem);
    static QString buildRobustInfoTootip(RobustAlgorithm algorithm, double attack, double rejected);
    bool frequencyIndexHoldsValidData(const QModelIndex& freqIndex, int role) const;
    static unsigned findIndexOfFreqInfo(const FreqInfo& info, const QList<FreqInfo>& list);
    void updateHeaderSelectedUID(MaskMasterHeader& header, OutputMode mode, unsigned uid) const;

    // --- file
    bool load(const QString& path);
    // Writes the model, leaving out the groups of `withoutWorkbench` when it is not 0 (a deletion
    // that only happens once the file no longer lists them).
    bool save(quint32 withoutWorkbench = 0);
    // A curve holds more time ranges at one frequency than the file stores: save() refuses.
    bool tooManyTimeRanges(quint32 withoutWorkbench = 0) const;
    bool writeToFile(const MaskMasterHeader& master, QList<MaskGroupHeader>& headers, const QList<QString>& names,
                     const QList<FreqInfo>& freqs, const QList<QList<RobustMask>>& robust,
                     const QList<MagPhaseMask>& mpXY, const QList<MagPhaseMask>& mpYX,
                     const QList<QList<TimeMask>>& timeXY, const QList<QList<TimeMask>>& timeYX);

    // --- conversions of older files, in place (backup kept beside the file)
    bool convertV2ToV4(const QString& path);
    bool convertV3ToV4(const QString& path);
    bool convertV4ToV5(const QString& path);

    // --- editing and selection
    QModelIndex newBlankMaskGroup(quint32 workbenchId, const QString& name, const QMap<int, QVariant>& data,
                                  OutputMode mode);
    QModelIndex newBlankMaskGroup(const QModelIndex& source, OutputMode mode);
    QModelIndex newMaskGroup(quint32 id, const QString& name, const QMap<int, QVariant>& data, CPViewType type,
                             OutputMode mode);
    QModelIndex newMaskGroup(const QModelIndex& robustSource, const QModelIndex& mpSource,
                             const QModelIndex& timeSource, OutputMode mode);
    bool selectMaskGroup(QModelIndex index, OutputMode mode);
    QModelIndex getSelectedIndex(OutputMode mode) const;
    quint32 getSelectedWorkbenchID(OutputMode mode) const;
    bool getRolesByType(CPViewType type, int* idRole, int* nameRole, int* dataRole) const;

    bool modifyMaskData(CurveType curve, const QModelIndex& group, int role, const QVariant& value, double freq,
                        bool notify);
    bool copyMaskData(const QModelIndex& from, const QModelIndex& to, CPViewType type);
    bool setToUnedited(const QModelIndex& group, CPViewType type);
    bool clearMaskData(const QModelIndex& group, CPViewType type);
    QVariant getMaskCurveData(CurveType curve, int role, double freq, QModelIndex group) const;
    QVariant getCurrentMaskData(CurveType curve, int role, double freq, OutputMode mode) const;

    bool selectFreq(const double& freq);
    QModelIndex findFreq(const QModelIndex& group, double freq) const;
    QModelIndex newFrequencyMask(QModelIndex group, double freq);
    QList<double> getEditedFrequenciesFromIdx(const QModelIndex& group) const;

    QModelIndex getIndexByWorkbenchId(quint32 workbenchId) const;
    QModelIndex getIndexByUID(quint32 uid) const;
    void setPhaseUnit(const PhaseUnit& unit);

    // --- evaluation
    // Evaluates the group's masks (invalid group: the mode's selection) for the frequency and
    // stores the decisions; `out` receives copies made under the lock. False when the masks
    // could not be applied (result count other than the cross-power count, or fewer times than
    // results): every segment is then kept for display.
    bool refreshMasksForFreq(const double& freq, QVector<double> times, const std::vector<MTOutParams>& results,
                             quint64 crossPowerCount, OutputMode mode, const QModelIndex& group,
                             MaskEvaluation* out = nullptr);
    // The same from a snapshot; safe on any thread.
    bool refreshMasksForFreq(const double& freq, const QVector<double>& times,
                             const std::vector<MTOutParams>& results, quint64 crossPowerCount, OutputMode mode,
                             const MaskSnapshot& snapshot, MaskEvaluation* out = nullptr);
    void resetMaskVectors(double freq, int n);
    static bool radiusIsInRange(CurveType curve, OutputMode mode, const MTOutParams& result,
                                const MPMaskRange& range);
    static bool angleIsRange(CurveType curve, const MTOutParams& result, MPMaskRange& range);
    static bool timeIsExcluded(quint64 t, const QList<TimeMaskRange>& ranges);
    // The evaluation kernel: appends one decision per result to the three vectors (reserved by
    // the caller). Allocates nothing when they have room.
    static void evaluateSegments(const FreqMaskData& masks, const QVector<double>& times,
                                 const std::vector<MTOutParams>& results, OutputMode mode, QVector<double>& xy,
                                 QVector<double>& yx, std::vector<bool>& keep);
    void flush();

    // The masks of a group at a frequency, or at every frequency (GUI thread).
    FreqMaskData freqMaskData(const QModelIndex& group, double freq) const;
    MaskSnapshot snapshot(const QModelIndex& group) const;

    // Copies of the stored decisions of a frequency (any thread).
    QVector<double> xyPointOpacity(double freq) const;
    QVector<double> yxPointOpacity(double freq) const;
    std::vector<bool> keepFlags(double freq) const;
    std::vector<bool> robustKeepFlags(double freq) const;

signals:
    void selectionChanged(QModelIndex newIndex, QModelIndex prevIndex);
    void editionSelectionChanged(QModelIndex index);
    void maskDataChanged(double freq);

private:
    using Combination = QVector<QModelIndex>;

    bool loadCurves(MaskFileReader& file, const FreqInfo& info, QString* robustName, QString* mpName,
                    QString* timeName, unsigned* robustId, unsigned* mpId, unsigned* timeId,
                    QStandardItem* groupItem, QStandardItem* freqItem);
    bool loadGroups(MaskFileReader& file, const MaskMasterHeader& master);
    void saveMaskGroupCombination(const QModelIndex& robust, const QModelIndex& mp, const QModelIndex& time,
                                  QList<MaskGroupHeader>* headers, QList<QString>* names, QList<FreqInfo>* freqs,
                                  QList<QList<RobustMask>>* robustOut, QList<MagPhaseMask>* mpXY,
                                  QList<MagPhaseMask>* mpYX, QList<QList<TimeMask>>* timeXY,
                                  QList<QList<TimeMask>>* timeYX, bool* unchanged, bool isWorkbench);
    void pushMaskIntoCombination(const QModelIndex& group, int idRole, int slot,
                                 QVector<Combination>* combinations);
    bool isMaskInCombination(unsigned id, int idRole, int slot, QVector<Combination>* combinations);
    int getLastNonZeroPosition(int idRole, int slot, QVector<Combination>* combinations);
    bool populateFreqList(int dataRole, int slot, const QModelIndex& group, QList<FreqInfo>* freqs,
                          QList<QVector<QModelIndex>>* freqIndexes);
    void saveMagPhaseMask(unsigned id, const QString& name, const MPMaskRange& range, QList<MagPhaseMask>* out);
    void saveTimeMask(unsigned id, const QString& name, const QList<TimeMaskRange>& ranges,
                      QList<QList<TimeMask>>* out);
    void saveRobustMask(unsigned id, const QString& name, int algorithm, double attack, double rejected,
                        unsigned short recordCount, const RobustMaskData& flags, QList<QList<RobustMask>>* out);
    void saveMaskGroupHeader(const QModelIndex& group, unsigned robustId, unsigned mpId, unsigned timeId,
                             unsigned short frequencyCount, QList<MaskGroupHeader>* headers, QList<QString>* names);
    quint32 highestUid() const;
    bool storeEvaluation(double freq, const FreqMaskData& masks, const QVector<double>& times,
                         const std::vector<MTOutParams>& results, quint64 crossPowerCount, OutputMode mode,
                         MaskEvaluation* out);
    QList<QStandardItem*> groupRow(QStandardItem* groupItem) const;
    QStandardItem* itemAt(const QModelIndex& index) const;
    bool isGroup(const QModelIndex& index) const;
    int selectionSlot(OutputMode mode) const;

    QString m_maskFilePath;
    QString m_siteId;
    const QVariant m_groupLevel{1};
    const QVariant m_freqLevel{2};
    const QVariant m_curveLevel{3};
    PhaseUnit m_phaseUnit = PhaseUnit(0);
    quint32 m_uidCounter = 0;
    quint32 m_loadError = 0;
    quint32 m_selectedUid[3] = {0, 0, 0};
    double m_currentFrequency = 0.0;
    QPersistentModelIndex m_rootIndex;
    QPersistentModelIndex m_selected[3];
    OutputMode m_currentOutputMode = OutputResistivity;
    QStandardItemModel* m_model = nullptr;
    QMap<double, QVector<double>> m_xyPointOpacity;
    QMap<double, QVector<double>> m_yxPointOpacity;
    QMap<double, std::vector<bool>> m_keepFlags;
    QMap<double, std::vector<bool>> m_robustKeepFlags; // the robust filter's part of the keep flags
    mutable QMutex m_mutex;
};
