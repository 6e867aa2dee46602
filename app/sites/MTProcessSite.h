#pragma once

#include "plots/FreqRangeStruct.h"
#include "plots/MTProcessOutput.h"
#include "sites/CPFinalResultsParams.h"
#include "sites/ProcessSite.h"
#include "vtlib/engine/CrossPowerOut_t.h"
#include "vtlib/engine/RobustMetadata.h"

#include <QMap>
#include <QModelIndex>

#include <map>
#include <utility>
#include <vector>

class CPModelMapper;
class CPProxyModel;
class VTMask;

// One processed MT site: "procmeta.json", the cross-power file "xp.bin", the mask file "mask"
// and a plot cache per workbench. Written once when processing finishes; stale plot caches are
// rebuilt from the cross powers when the results are first needed.
class MTProcessSite : public ProcessSite {
    Q_OBJECT
public:
    using SegmentMap = std::map<double, std::vector<CrossPowerOut_t>>;
    using RobustResults = std::map<double, std::vector<bool>>;
    using RobustList = std::vector<std::pair<RobustMetadata, RobustResults>>;

    MTProcessSite(const QString& folderPath, const ProcParams& params, QObject* parent = nullptr);
    MTProcessSite(const QString& folderPath, const ProcmetaHandler& handler, QObject* parent = nullptr);

    bool finishAndSave(const std::map<double, CrossPowerAvgOut>& averages, const SegmentMap& segments,
                       const RobustList& robust);
    static QString getPlotCacheFileName(const QString& folderPath, int id);
    void initializeMask();
    // Empty when the mask file took the "Robust" workbench (or there was none to add); else why not.
    QString savePreProcessedRobust(const SegmentMap& segments, const RobustList& robust);
    void loadOutputs();
    void loadProcessOutputs();
    QMap<unsigned, MTProcessOutput>& getOutputContainer();
    MTProcessOutput& getOutputByID(unsigned id);
    QString getWbName(unsigned id) const;
    ItemStatus getStatus() const override;
    WarningInfo getSiteWarningInfo(int workbenchId) override;
    int getWorkbenchStatus(unsigned workbenchId) override;
    // A legacy uncombined workbench is shown but cannot be edited.
    bool isWorkbenchEditable(unsigned workbenchId, QString* reason) override;
    bool resultsFileUpToDate(unsigned id, MTProcessOutput& output);
    // Computes the unedited result and stores it; false when it cannot be computed.
    bool genUneditedCache(MTProcessOutput& output);
    // Computes the workbench's result from the segments and stores it as current. Without
    // segments the unedited result stands in, unstored and marked as still to compute.
    void generateProcOutput(const QModelIndex& workbench, const SegmentMap& segments,
                            MTProcessOutput& output);
    // False for an unknown workbench, or when the mask file could not store the choice (`failure`
    // says why); the active workbench is then the one stored.
    bool setActiveWorkbench(unsigned id, QString* failure = nullptr);
    using ProcessSite::save;
    // Empty when saved; else why a workbench's status could not be stored in the mask file, and
    // the workbench keeps its stored status. A name and notes go to "procmeta.json" either way.
    QString save(unsigned id, ItemStatus status, const QString& name, const QString& notes);
    // Writes the mask file; empty when written, else why not, for the user.
    QString saveMask();
    // Deletes a workbench once the mask file no longer lists it, with its plot cache; when the
    // file cannot be written the workbench stays, stored and listed, and the reason is returned.
    QString removeWorkbench(unsigned id);
    static void getGraphData(SiteGraphData& data, const ProcessOutput& output, FreqRangeStruct range,
                             PhaseUnit unit, bool tipperHidden);
    // The parameters a workbench's results are computed with; the rotation in degrees.
    CPFinalResultsParams finalResultsParams(const QModelIndex& workbench) const;
    // Per frequency, the overlap inflation of the estimators that made the site's windows: as
    // kept in "procmeta.json" when the site was made, else from the trees its recording's run
    // builds; empty when neither is known.
    const std::map<double, double>& overlapInflations();
    // Empty while the site's errors count its windows as the run made them; else the warning that
    // they count overlapping windows as independent, for every place that shows or writes them.
    QString errorBarWarning();
    // Whether the site has a measured tipper: a vertical channel declared, and a vertical field in
    // its spectra. Never reads results: before they are loaded, what the site noted when it was made
    // answers, and a site made before it noted that is taken at what it declares.
    bool hasTipper() const;

    VTMask* getMask() const { return m_mask; }
    CPModelMapper* getMapper() const { return m_mapper; }
    CPProxyModel* getWorkbenchView() const { return m_view; }
    unsigned getActiveWorkbench() const { return m_activeWorkbench; }
    int getXpVersion() const { return m_xpVersion; }
    // False once the mask file could not be read or the mask model was replaced: the file on
    // disk is then never written over.
    bool maskFileWritable() const { return m_maskWritable; }

private:
    QString writeMask(unsigned withoutWorkbench);
    void keepUnreadMaskFile();
    void replaceMask(VTMask* mask);
    void showError(const QString& message, int line, int type);
    void failNewSite(const QString& message, int line, int type);
    // Tells which file of the new site could not be written and why, and removes the site's folder.
    void failNotStored(const QString& file, const QString& reason);
    // Writes a result computed anew to its plot cache; a file that cannot be written is noted for
    // reportUnstoredResults, which tells the user once.
    void storeResult(MTProcessOutput& output, unsigned id);
    void reportUnstoredResults();
    // An empty output whose errors count the site's windows as the run made them.
    MTProcessOutput newOutput();
    // Puts the site's overlap inflations into its metadata, before "procmeta.json" is written.
    void keepOverlapInflations();
    // Notes in its metadata whether the spectra hold a vertical field, before "procmeta.json" is written.
    void keepVerticalField(const std::map<double, CrossPowerAvgOut>& averages);

    unsigned m_activeWorkbench = 0;
    QMap<unsigned, MTProcessOutput> m_outputs;
    VTMask* m_mask = nullptr;
    CPProxyModel* m_view = nullptr;
    CPModelMapper* m_mapper = nullptr;
    int m_xpVersion = 0;
    bool m_maskWritable = true;
    std::map<double, double> m_overlapInflations;
    bool m_overlapInflationsKnown = false;
    QStringList m_unstoredResults;
};
