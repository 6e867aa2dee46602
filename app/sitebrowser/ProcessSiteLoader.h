#pragma once

#include "common/ProcParams.h"
#include "sitebrowser/SiteArchiveImporter.h"
#include "sites/MTProcessSite.h"
#include "sites/PNTProcessSite.h"
#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/CrossPowerOut_t.h"
#include "vtlib/engine/RobustMetadata.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

class ProcmetaHandler;
class QWidget;

// Where MT and PNT processed sites come into being as objects: the folders of a project at
// opening, a site just processed, and sites unpacked from archives. Problems of one run are
// told in one box.
class ProcessSiteLoader : public QObject {
    Q_OBJECT
public:
    // Kinds of problems of a load run; a site's own warning bits 0x01, 0x08, 0x10, 0x20 and 0x40
    // map to the kinds of the same value (0x20, damaged masks, is told as 16).
    enum SiteError : int {
        CorruptedData = 1,
        CorruptedMetadata = 2,
        AlreadyExists = 4,
        NewerVersion = 8,
        MasksNotLoaded = 16,
        Tampered = 64
    };
    using Problems = QMap<SiteError, QStringList>;
    using RobustList = std::vector<std::pair<RobustMetadata, std::map<double, std::vector<bool>>>>;

    ProcessSiteLoader(const QString& projectPath, QObject* parent = nullptr);
    ~ProcessSiteLoader() override;

    // Not owned; without one, archives are not imported.
    void setArchiveImporter(SiteArchiveImporter* importer) { m_importer = importer; }

    void loadSitesOnDisk(QList<QSharedPointer<MTProcessSite>>& mtSites, QList<QSharedPointer<PNTProcessSite>>& pntSites);
    QString getProcessSitesPath() const;
    void generateWarningMsg(const Problems& problems);
    static QString buildWarningDetails(SiteError kind, const Problems& problems, const QString& heading);
    bool isLegacySite(const QString& sitePath);
    void addSite(QSharedPointer<ProcessSite> site, bool flag);

public slots:
    QSharedPointer<ProcessSite> addExistingSite(QString sitePath, const QList<QString>& existingSiteIDs,
                                                QMap<ProcessSiteLoader::SiteError, QStringList>& errorSitesLoading);
    // The maps are read in place: a run's segments are the largest data of a project.
    void addNewMTSite(QString path, const ProcParams& params, const std::map<double, CrossPowerAvgOut>& output,
                      const std::map<double, std::vector<CrossPowerOut_t>>& cpDump, const RobustList& robustDump);
    void addNewPNTSite(QString path, ProcParams params);
    bool addArchivedSites(QStringList pathList, const QList<QString>& existingSiteIDs, QWidget* parentWidget = nullptr);

signals:
    void newMTSiteAdded(QSharedPointer<MTProcessSite> site);
    void newPNTSiteAdded(QSharedPointer<PNTProcessSite> site, bool isExistingSite);
    void mtSiteSavingFailed(QString uuid);

protected:
    // Builds the site object of a folder whose metadata loaded; may throw VtException.
    virtual QSharedPointer<ProcessSite> createSite(const QString& sitePath, const ProcmetaHandler& handler);

private:
    // addExistingSite without its guard: may throw whatever the folder's readers throw.
    QSharedPointer<ProcessSite> loadExistingSite(const QString& sitePath, const QList<QString>& existingSiteIDs,
                                                 Problems& problems);
    // Makes sites of the folders an import unpacked; a folder that does not load is removed.
    ImportedSites loadImported(const QStringList& folders, const QList<QString>& existingSiteIDs);
    // Why a folder was refused, from the problems its loading met.
    static QString refusal(const Problems& problems);
    // Whether the folder is a direct child of this project's "_process_sites".
    bool isInProcessSites(const QString& path) const;

    QString m_projectPath;
    SiteArchiveImporter* m_importer = nullptr;
};
