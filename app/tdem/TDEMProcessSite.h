#pragma once

#include "plots/GraphDataSources.h"
#include "procmeta/TechniqueComponents.h"
#include "sitebrowser/StackedProcessSite.h"
#include "tdem/TdemWorkbenchOutput.h"
#include "vtlib/results/TDEMProcessor.h"

#include <QMap>
#include <QPair>
#include <QVector>

#include <string>
#include <vector>

class StackMaskWorkbenchList;
class StackRejectionModel;

// One switched-on magnetic channel of a TDEM recording seen as a processed site, optionally with
// the transmitter-current (JEX) recording linked to it. Built in memory: nothing but the channel's
// "mask.bin" is ever written. For each stack-rejection workbench it computes, synchronously and
// only when its inputs changed, the stacked waveform, the decay and the apparent resistivity per
// gate; the averaged transmitter waveform is kept until invalidateJEXCache. GUI thread only.
class TDEMProcessSite : public StackedProcessSite {
    Q_OBJECT
public:
    enum TDEMDataTypes {
        TxWaveformTime = 0,
        RxWaveformTime = 1,
        RxWaveform = 2,
        DecayTime = 3,
        Decay = 4,
        DecayStdev = 5,
        TimeGates = 6,
        Resistivity = 7,
        ResistivityStdev = 8,
        RxWaveformStack = 9,
        DecayStack = 10
    };
    enum TDEMDataTypeRanges {
        TxWaveformTimeRange = 0,
        RxWaveformTimeRange = 1,
        TxWaveformRange = 2,
        RxWaveformRange = 3,
        DecayTimeRange = 4,
        DecayRange = 5,
        ResistivityRange = 6
    };

    TDEMProcessSite(const QString& sitePath, const ProcmetaHandler& handler, QObject* parent = nullptr);
    ~TDEMProcessSite() override;

    // Builds the stack-mask model of the receiver channel once, from the stacked file that the
    // computation reads. Without that file (or with one that cannot be read) there is no model,
    // a warning and flag 0x02: a site without workbenches.
    void loadSite() override;
    void initChanMaskModel(ProcessingComponents component, const QString& tag);
    // The stack-mask model of the component (only TdemChan has one); null when there is none.
    StackRejectionModel* getStackMaskModel(ProcessingComponents component);
    // The same model's workbench rows as the processed-site tree reads them.
    StackedWorkbenchModel* getMaskModel(ProcessingComponents component) override;
    QVariant getWbData(uint workbenchId, int column, ProcessingComponents component);

    void removeWorkbench(uint workbenchId, ProcessingComponents component);
    void setActiveWorkbench(uint workbenchId);
    ItemStatus getStatus() const override;
    WarningInfo getSiteWarningInfo(int workbenchId) override;
    // Status only, in memory.
    void save(ItemStatus status);
    // The site panel's answers: each workbench's status lives in the stack mask file beside the
    // stacks, so a file that cannot be read locks the status with the editor.
    int getWorkbenchStatus(unsigned workbenchId) override;
    bool isWorkbenchEditable(unsigned workbenchId, QString* reason) override;
    bool isStatusLockedWithEditor() const override { return true; }

    // The site's recording was read again, grown since the site was built: the site takes its
    // stop and the stacks its stacked file has gained. False when neither changed.
    bool followGrownRecording();

    // Recomputes workbench w when its inputs differ from those of its last computation. The
    // readers' VtException passes to the caller.
    void recalculateOutput(uint workbenchId);
    void invalidateJEXCache();
    std::string getDataPath(ProcessingComponents component);
    QString getChannelPath(ProcessingComponents component) const;

    // Series, graph sources and axis ranges of the results.
    QVector<double> getData(TDEMDataTypes type, uint workbenchId, int stackIndex = 0) const;
    GraphDataSources getRxWaveformData(uint workbenchId);
    GraphDataSources getTxWaveformData();
    GraphDataSources getDecayData(uint workbenchId);
    GraphDataSources getResistivityData(uint workbenchId);
    GraphDataSources getDecayStackDataGraph(uint workbenchId, int stackIndex);
    GraphDataSources getRxWaveformStackDataGraph(uint workbenchId, int stackIndex);
    GraphDataSources getTxWaveformStackDataGraph(int stackIndex);
    GraphDataSources getBostickTransformationData() const { return {}; }
    QPair<double, double> getDataRange(TDEMDataTypeRanges range, uint workbenchId) const;
    static QPair<double, double> getLinearRanges(const QVector<double>& values);
    static QPair<double, double> getPowerOf10Ranges(const QVector<double>& values, int extraDecades);
    // The gate boundaries that the plots mark: without the first three and the last; none when
    // there are fewer than four.
    static std::vector<double> drawnTimeGates(const std::vector<double>& boundaries);

    // The processor inputs of the workbench's last computation (a default record before the first):
    // the loop, current, ramp and receiver area its decay was computed with.
    TDEMProcessor::TdemProcessingMeta getProcessingMeta(uint workbenchId) const { return m_wbProcMeta.value(workbenchId); }

    // Number of computations run (a repeat with unchanged inputs runs none).
    int computationCount() const { return m_computations; }
    int jexReadCount() const { return m_jexReads; }

public slots:
    void addWorkbench(uint workbenchId);

private:
    bool sameInputs(const TDEMProcessor::TdemProcessingMeta& a, const TDEMProcessor::TdemProcessingMeta& b,
                    bool compareMask) const;
    // False when the linked file holds no stack (nothing may change then).
    bool buildJexCache();
    const QVector<double>& stackSeries(const QVector<QVector<double>>& series, int stackIndex) const;

    TDEMProcessor m_tdemProcessor{};
    QVector<double> m_txWaveformTime;
    QVector<double> m_txWaveform;
    std::vector<double> m_timeGates;
    QVector<QVector<double>> m_txStacks;
    QMap<uint, TdemWorkbenchOutput> m_wbOutputs;
    QMap<ProcessingComponents, StackRejectionModel*> m_chanMaskModels;
    QMap<uint, TDEMProcessor::TdemProcessingMeta> m_wbProcMeta;
    bool m_siteLoaded = false;
    bool m_jexCacheValid = false;

    StackMaskWorkbenchList* m_workbenchList = nullptr;
    // The per-stack series of the last computation and the inputs they came from (mask aside).
    QVector<QVector<double>> m_stackDecays;
    QVector<QVector<double>> m_stackWaveforms;
    TDEMProcessor::TdemProcessingMeta m_stackMeta;
    bool m_stackSeriesValid = false;
    const QVector<double> m_empty;
    int m_computations = 0;
    int m_jexReads = 0;
};
