#pragma once

#include "csamt/CSAMTProcessOutput.h"
#include "procmeta/TechniqueComponents.h"
#include "csamt/StackRejectionModel.h"
#include "sitebrowser/StackedProcessSite.h"
#include "vtlib/base/ChannelType.h"
#include "vtlib/dsp/CalibrationLUT.h"
#include "vtlib/results/VuzuriZuduvEstResult.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QMap>
#include <QPair>
#include <QString>

#include <map>
#include <string>
#include <vector>

class SystemResponse;

// One electric channel of a CSAMT recording with its H source (in the same recording or in
// another one), built in memory by the site controller. Its workbenches are those of the electric
// channel's stack-mask model; results are computed per workbench from the two stacked files in
// the thread pool and kept until a mask, a calibration or the metadata changes. Only the stack-mask
// file of the electric channel is ever written. GUI thread only.
class CSAMTProcessSite : public StackedProcessSite {
    Q_OBJECT
public:
    using CsamtResult = QPair<unsigned int, std::map<double, VuzuriZuduvEstResult>>;

    // The inputs of one computation, copied into the pool task.
    struct CsamtProcArgs {
        unsigned int wbID = 0;
        std::vector<std::string> eFilePaths;
        std::vector<bool> ePolarityInverted;
        std::string hFilePath;
        bool hPolarityInverted = false;
        std::vector<CalibrationLUT> eCalibrations;
        std::vector<double> dipoleLengths;
        CalibrationLUT hCalibration;
        std::vector<bool> stackMask;
    };

    // What the H source's stack mask is merged with.
    struct MaskTimes {
        bool sameRecording = true;
        QDateTime eStart, eStop, hStart, hStop;
        std::vector<unsigned int> hStackTimes; // one per H stack, s since 1970
    };

    CSAMTProcessSite(const QString& sitePath, const ProcmetaHandler& handler, QObject* parent = nullptr);
    ~CSAMTProcessSite() override;

    // Builds the system responses, file paths and stack-mask models once. A stacked file that
    // cannot be read throws the reader's VtException (the site stays unloaded and retries).
    void loadSite() override;
    bool isLoaded() const { return m_siteLoaded; }
    StackRejectionModel* getMaskModel(ProcessingComponents component) override;
    std::string getDataPath(ProcessingComponents component);
    SystemResponse* getSystemResp(ProcessingComponents component);
    QString getStackedTsFilepath(ProcessingComponents component);
    QString getChannelPath(ProcessingComponents component) const;
    void initChanMaskModel(ProcessingComponents component, const QString& tag);

    // A new system response of CsamtE or CsamtH (caller owns); null with a warning for another
    // component or when the response cannot be built (the reason is kept for the computation).
    virtual SystemResponse* newSystemResponse(ProcessingComponents component);
    void rebuildCalibration(ChannelType type);
    // Serial text (a receiver's instrument id or the H sensor's serial) to calibration file: E and H
    // each take the file of the receiver that recorded them, H also that of its sensor.
    void updateCalibration(const QMap<QString, QString>& calFiles);

    void updateLocation();
    void save(ItemStatus status);
    ItemStatus getStatus() const override;
    WarningInfo getSiteWarningInfo(int workbenchId) override;
    // The site panel's answers, from the electric channel's stack mask.
    int getWorkbenchStatus(unsigned workbenchId) override;
    bool isWorkbenchEditable(unsigned workbenchId, QString* reason) override;
    bool isStatusLockedWithEditor() const override { return true; }

    QString getWbName(unsigned int wbID, ProcessingComponents component = CsamtE);
    void setActiveWorkbench(unsigned int wbID);
    void removeWorkbench(unsigned int wbID, ProcessingComponents component = CsamtE);

    bool areResultsUpToDate(unsigned int wbID);
    void requestOutputByID(unsigned int wbID);
    CSAMTProcessOutput* getOutputByID(unsigned int wbID);
    void loadOutput(unsigned int wbID);
    void reloadOutput(unsigned int wbID, bool markStale);
    void loadOutputs();
    void invalidateOutput();
    void recalculateOutput(unsigned int wbID, bool waitForResult);
    void cancelCsamtProcFutures();
    static CsamtResult processCsamtQFuture(CsamtProcArgs args);

    // One accepted flag per H stack: the H source's own flags, with the E workbench's flags
    // laid over the H stacks that the E recording spans.
    static std::vector<bool> mergeStackMasks(const std::vector<bool>& eFlags, const std::vector<bool>& hFlags,
                                             const MaskTimes& times);

signals:
    void outputAvailable(CSAMTProcessOutput* output, QString errorStr = QString());

public slots:
    void csamtProcFinished();

private:
    // Gathers the inputs of a computation; false with the reason when the site cannot compute.
    bool gatherArgs(unsigned int wbID, CsamtProcArgs& args, QString& reason);
    CalibrationLUT calibrationOf(ProcessingComponents component);
    // Marks a workbench out of date; every computation started before is stale from then on.
    void markStale(unsigned int wbID);
    void registerWorkbench(unsigned int wbID);
    void storeResult(const CsamtResult& result);
    // The answer of an asynchronous request that cannot compute; delivered from the event loop,
    // so a caller that waits in its own loop after the call sees it.
    void reportFailureLater(const QString& reason);

    QMap<ProcessingComponents, std::string> m_dataPaths;
    QMap<ProcessingComponents, StackRejectionModel*> m_maskModels;
    QMap<unsigned int, CSAMTProcessOutput> m_outputs;
    QMap<ProcessingComponents, SystemResponse*> m_systemResponses;
    bool m_siteLoaded = false;
    QMap<unsigned int, bool> m_outputUpToDate;
    QFutureWatcher<CsamtResult> m_csamtWatcher;
    bool m_cancelled = false;

    QMap<unsigned int, quint64> m_generation; // bumped by every out-of-date mark
    unsigned int m_watchedWbID = 0;
    quint64 m_watchedGeneration = 0;
    QMap<ProcessingComponents, QString> m_responseErrors;
    mutable bool m_statusErrorLogged = false;
};
