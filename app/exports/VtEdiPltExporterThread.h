#pragma once

#include "exports/ExportInfoSection.h"
#include "exports/VtExporterThread.h"
#include "plots/MTProcessOutput.h"
#include "plots/OutputMode.h"
#include "sites/CPFinalResultsParams.h"
#include "sites/MaskSnapshot.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>

#include <vector>

class MTProcessSite;

// Writes one EDI, PLT or uncombined PLT file per workbench on its own thread. Everything the run
// needs of the sites' item models (workbench names, rotations, output modes, masks, information
// blocks, copies of the outputs) is read on the GUI thread when the worker is made; the run itself
// touches no model. Legacy uncombined workbenches are recomputed from the site's cross powers.
class VtEdiPltExporterThread : public VtExporterThread {
    Q_OBJECT
public:
    using SiteMap = QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>>;

    // What one workbench's file is made from, taken on the GUI thread.
    struct Workbench {
        QSharedPointer<MTProcessSite> site;
        unsigned id = 0;
        QString name;
        bool legacyUncombined = false;
        CPFinalResultsParams params; // rotation in degrees
        OutputMode outputMode = OutputResistivity;
        MaskSnapshot masks;       // legacy workbenches only
        MTProcessOutput output;   // a copy: the site's own output never changes
        MTProcessOutput unedited; // workbench 0, legacy workbenches only
        QString infoBlock;
    };

    VtEdiPltExporterThread(int type, const SiteMap& sites, const QString& folder, const QString& fileName,
                           ExportInfoSection infoSection, QObject* parent);

    int getMaxProgressVal() override;
    // The workbench's averaged cross powers recomputed from "xp.bin" and its masks into out;
    // stops at the next frequency once cancelled.
    void reCalculateOutput(const QSharedPointer<MTProcessSite>& site, const Workbench& workbench,
                           MTProcessOutput* out);
    // The full-JSON information block of a site's processing metadata, with the site's error-bar
    // warning under "warning" when it has one.
    static QString fullJsonInfo(MTProcessSite& site);
    // File name rule: fileName, or "site_workbench", with the extension unless it already ends
    // in it, without forbidden characters.
    static QString baseName(const QString& fileName, const QString& siteName, const QString& workbenchName,
                            const QString& extension);

    SiteMap sites;
    QString folder;
    QString fileName;
    ExportInfoSection infoSection;

protected:
    void run() override;

private:
    void exportAll();

    std::vector<Workbench> m_workbenches;
};
