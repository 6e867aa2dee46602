/*
 * Loads processed sites from the project's _process_sites folder into MT and parallel-noise site
 * objects, and adds new or imported sites. Each folder holding procmeta.json or xp.bin goes
 * through addExistingSite, which turns any std::exception into a corrupted-data entry. It then
 * goes through loadExistingSite, which reads the metadata, converts a legacy folder in place,
 * refuses duplicates and builds the site by process type. Problems from all folders gather in one
 * map keyed by kind, and generateWarningMsg shows them as a single warning box. Archive imports
 * hand the written folders back to loadImported, which deletes those that do not load.
 */
#include "sitebrowser/ProcessSiteLoader.h"

#include "common/WaitCursor.h"
#include "common/ProcParams.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "sitebrowser/SiteArchiveImporter.h"
#include "sites/CrossPowerFileHandler.h"
#include "sites/MTProcessSite.h"
#include "sites/PNTProcessSite.h"
#include "sites/ProcmetaHandler.h"
#include "vtlib/base/VtException.h"
#include "vtlib/dsp/ProcessType.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QtDebug>

#include <exception>

namespace {
const QString procmetaName = QStringLiteral("procmeta.json");
const QString xpName = QStringLiteral("xp.bin");

QString labelOf(const ProcmetaData& meta) {
    return meta.processedSiteName + " - " + meta.uuid;
}

// Frees the recording rows a metadata reader made, on every way out, unless a site took them.
struct RecordingRows {
    ProcmetaHandler& handler;
    bool handedOver = false;
    // Runs on every return or throw out of its scope; setting handedOver first leaves the rows to
    // whoever took them.
    ~RecordingRows() {
        if (!handedOver)
            handler.deleteRecItems();
    }
};

// The metadata block of a legacy (version 3) cross-power file; false when there is none.
bool readLegacyMetadata(const QString& sitePath, ProcmetaHandler& handler) {
    QFile file(sitePath + QDir::separator() + xpName);
    // A missing xp.bin counts as no legacy block.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    CrossPowerFileHandler xp(file.fileName());
    // Only a file whose header reads as the legacy version is read further, and its metadata come
    // from the same open file.
    if (!xp.loadHeader(&file) || xp.getVersion() != int(CrossPowerFileHandler::LEGACY_VERSION))
        return false;
    return handler.loadFromV3xpbin(&file);
}
} // namespace

ProcessSiteLoader::ProcessSiteLoader(const QString& projectPath, QObject* parent)
    : QObject(parent), m_projectPath(projectPath) {}

ProcessSiteLoader::~ProcessSiteLoader() = default;

QString ProcessSiteLoader::getProcessSitesPath() const {
    return m_projectPath + QDir::separator() + "_process_sites";
}

bool ProcessSiteLoader::isInProcessSites(const QString& path) const {
    const QFileInfo info(path);
    // Symlinks are refused even when they point at a folder inside, so a link cannot bring in a
    // folder from elsewhere.
    if (info.isSymLink() || !info.isDir())
        return false;
    const QString sites = QFileInfo(getProcessSitesPath()).canonicalFilePath();
    // Compares the canonical parent of path with the canonical sites folder. E.g.
    // <project>/_process_sites/abc passes, but <project>/_process_sites/a/b does not. A missing
    // sites folder has an empty canonical path, so then nothing passes.
    return !sites.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == sites;
}

void ProcessSiteLoader::loadSitesOnDisk(QList<QSharedPointer<MTProcessSite>>& mtSites,
                                        QList<QSharedPointer<PNTProcessSite>>& pntSites) {
    Problems problems;
    {
        // The wait cursor lives in this block only, so it is gone before the warning box opens.
        WaitCursor cursor;
        const QDir dir(getProcessSitesPath());
        // A missing sites folder gives no folders. NoSort leaves the order to the file system, and
        // that order decides which of two same-uuid folders loads.
        const QFileInfoList folders = dir.exists() ? dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort)
                                                   : QFileInfoList();
        QList<QString> loadedIds;
        for (const QFileInfo& folder : folders) {
            const QString path = folder.absoluteFilePath();
            const QDir site(path);
            // Folders with neither file are skipped without a warning.
            if (!site.exists(procmetaName) && !site.exists(xpName))
                continue;
            const QSharedPointer<ProcessSite> loaded = addExistingSite(path, loadedIds, problems);
            if (!loaded)
                continue;
            // Each loaded id is passed to later folders, so a second folder with the same uuid is
            // refused as already existing.
            loadedIds.append(loaded->getUuid());
            if (loaded->getSiteType() == PSITE_MT)
                mtSites.append(loaded.staticCast<MTProcessSite>());
            else if (loaded->getSiteType() == PSITE_PNT)
                pntSites.append(loaded.staticCast<PNTProcessSite>());
            else
                qWarning() << "Unsupported site type loaded";
        }
    }
    generateWarningMsg(problems);
}

QSharedPointer<ProcessSite> ProcessSiteLoader::createSite(const QString& sitePath, const ProcmetaHandler& handler) {
    const int type = handler.getData().processType;
    // Parallel process types build a PNT site; every other type builds an MT site.
    if (isParallelProcessType(ProcessType(type)))
        return QSharedPointer<PNTProcessSite>::create(sitePath, handler);
    return QSharedPointer<MTProcessSite>::create(sitePath, handler);
}

QSharedPointer<ProcessSite> ProcessSiteLoader::addExistingSite(QString sitePath, const QList<QString>& existingSiteIDs,
                                                               Problems& problems) {
    // Whatever a damaged folder makes a reader throw costs that site only: the folder is told,
    // the others load.
    try {
        return loadExistingSite(sitePath, existingSiteIDs, problems);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Loading the site at" << sitePath << "failed:" << e.what();
        // The path is listed because the name inside the metadata may never have been read.
        problems[CorruptedData].append(sitePath);
        return {};
    }
}

QSharedPointer<ProcessSite> ProcessSiteLoader::loadExistingSite(const QString& sitePath,
                                                                const QList<QString>& existingSiteIDs,
                                                                Problems& problems) {
    if (!QFileInfo::exists(sitePath)) {
        qWarning().noquote() << "Trying to load a non-existing site at: " + sitePath;
        return {};
    }
    const QString procmetaPath = sitePath + QDir::separator() + procmetaName;
    ProcmetaHandler handler;
    RecordingRows rows{handler};
    handler.loadFromProcMetaFile(procmetaPath, "nohash");
    // Metadata that fail to read may belong to a legacy folder whose metadata live in xp.bin.
    if (handler.getData().loadFailed) {
        // A copy of a known legacy site is refused before anything in it is rewritten.
        ProcmetaHandler legacy;
        const RecordingRows legacyRows{legacy};
        // The uuid is taken from xp.bin before isLegacySite writes procmeta.json, so a duplicate
        // folder is left as it was.
        if (readLegacyMetadata(sitePath, legacy) && existingSiteIDs.contains(legacy.getData().uuid)) {
            problems[AlreadyExists].append(labelOf(legacy.getData()));
            legacy.deleteRecItems();
            return {};
        }
        legacy.deleteRecItems();
        // isLegacySite writes procmeta.json from xp.bin; the handler is then reset and the new
        // file read back.
        if (isLegacySite(sitePath)) {
            handler = ProcmetaHandler();
            handler.loadFromProcMetaFile(procmetaPath, "nohash");
        } else {
            // With no legacy block, the failure is reported as a newer format when the handler
            // says so, else as damaged metadata.
            problems[handler.isNewerVersion() ? NewerVersion : CorruptedMetadata].append(sitePath);
            return {};
        }
    }
    // Also catches a written procmeta.json that still does not read.
    if (handler.getData().loadFailed) {
        problems[handler.isNewerVersion() ? NewerVersion : CorruptedMetadata].append(sitePath);
        return {};
    }
    const QString label = labelOf(handler.getData());
    // Before the site is built: building it may convert its files in place.
    if (existingSiteIDs.contains(handler.getData().uuid)) {
        problems[AlreadyExists].append(label);
        handler.deleteRecItems();
        return {};
    }
    QSharedPointer<ProcessSite> site;
    // The site takes the rows over, and frees them even when its constructor throws.
    rows.handedOver = true;
    try {
        site = createSite(sitePath, handler);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Loading the site at" << sitePath << "failed:" << e.what();
        problems[CorruptedData].append(label);
        return {};
    }
    if (!site)
        return {};
    // Unusable cross powers and a newer format refuse the site. A hash mismatch and unread masks
    // only warn, and the site is still returned.
    const int flags = site->getWarningFlags();
    bool refused = false;
    if (flags & ProcessSite::XpUnusable) {
        problems[CorruptedData].append(label);
        refused = true;
    }
    if (flags & ProcessSite::NewerFormat) {
        problems[NewerVersion].append(label);
        refused = true;
    }
    if (flags & ProcessSite::HashMismatch)
        problems[Tampered].append(label);
    if (flags & (ProcessSite::MaskNotLoaded | ProcessSite::MaskCorrupted))
        problems[MasksNotLoaded].append(label);
    return refused ? QSharedPointer<ProcessSite>() : site;
}

bool ProcessSiteLoader::isLegacySite(const QString& sitePath) {
    ProcmetaHandler handler;
    // Nothing is written when xp.bin holds no legacy block.
    if (!readLegacyMetadata(sitePath, handler)) {
        handler.deleteRecItems();
        return false;
    }
    try {
        // Writes procmeta.json next to xp.bin. Only VtException is caught here; other exceptions
        // leave the function.
        handler.saveProcmetaToFile(sitePath + QDir::separator() + procmetaName);
    } catch (const VtException& e) {
        qWarning().noquote() << "Exception cought while trying to check for legacy site in absence of procmeta file.\n" +
                                    QString::fromStdString(e.what());
        handler.deleteRecItems();
        return false;
    }
    handler.deleteRecItems();
    return true;
}

QString ProcessSiteLoader::buildWarningDetails(SiteError kind, const Problems& problems, const QString& heading) {
    QString text = heading + "\n";
    // E.g. entries a and b give the heading, "   1. a", "   2. b" and a closing blank line. The
    // heading's own trailing newline adds a blank line after it.
    const QStringList entries = problems.value(kind);
    for (int i = 0; i < entries.size(); ++i)
        text += "   " + QString::number(i + 1) + ". " + entries.at(i) + "\n";
    return text + "\n";
}

void ProcessSiteLoader::generateWarningMsg(const Problems& problems) {
    bool any = false;
    for (const QStringList& list : problems)
        any = any || !list.isEmpty();
    if (!any)
        return;
    const auto has = [&problems](SiteError kind) { return !problems.value(kind).isEmpty(); };
    QString main = tr("There were some issues while loading processed sites.");
    QString details;
    // Sections come in a fixed order, whatever order the problems were found in; only newer
    // versions and unread masks add lines to the main text.
    if (has(CorruptedData))
        details += buildWarningDetails(CorruptedData, problems,
                                       tr("The following sites contain corrupted data, and will not be loaded\n"));
    if (has(CorruptedMetadata))
        details += buildWarningDetails(CorruptedMetadata, problems,
                                       tr("The following sites contain corrupted metadata, and will not be loaded\n"));
    if (has(AlreadyExists))
        details += buildWarningDetails(
            AlreadyExists, problems, tr("The following sites already exist in the project, and will not be re-loaded\n"));
    if (has(NewerVersion)) {
        main += QStringLiteral("\n\nYour Orvanta version is out of date.");
        details += buildWarningDetails(NewerVersion, problems,
                                       tr("The following sites are incompatible with this version of Orvanta, and will "
                                          "not be loaded. Upgrade to a newer version of Orvanta.\n"));
    }
    if (has(MasksNotLoaded)) {
        main += tr("\n\nSome sites will need their edits to be repeated.");
        details += buildWarningDetails(MasksNotLoaded, problems,
                                       tr("Failed to load masks of following sites. You may need to re-edit them. \n"));
    }
    if (has(Tampered))
        details += buildWarningDetails(
            Tampered, problems, tr("The following sites have been tampered with, or been compromised. Use at your own risk\n"));
    main += QStringLiteral("\n\nSee details for more information.");
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Loading sites issues"), main, QMessageBox::Ok);
    box.setDetailedText(details);
    VtExceptionHandler::presenter()->execBox(box);
}

void ProcessSiteLoader::addNewMTSite(QString path, const ProcParams& params,
                                     const std::map<double, CrossPowerAvgOut>& output,
                                     const std::map<double, std::vector<CrossPowerOut_t>>& cpDump,
                                     const RobustList& robustDump) {
    auto site = QSharedPointer<MTProcessSite>::create(path, params);
    // The site is announced only when finishAndSave succeeds; otherwise only its uuid is reported.
    if (site->finishAndSave(output, cpDump, robustDump))
        addSite(site, true);
    else
        emit mtSiteSavingFailed(site->getUuid());
}

void ProcessSiteLoader::addNewPNTSite(QString path, ProcParams params) {
    addSite(QSharedPointer<PNTProcessSite>::create(path, params), false);
}

void ProcessSiteLoader::addSite(QSharedPointer<ProcessSite> site, bool flag) {
    if (!site)
        return;
    // Only the parallel-noise signal carries the flag; an MT site's flag is not passed on.
    switch (site->getSiteType()) {
    case PSITE_PNT:
        emit newPNTSiteAdded(site.staticCast<PNTProcessSite>(), flag);
        break;
    case PSITE_MT:
        emit newMTSiteAdded(site.staticCast<MTProcessSite>());
        break;
    default:
        qWarning() << "Unknown Site type detected in ProcessSiteManager::addSite";
        break;
    }
}

bool ProcessSiteLoader::addArchivedSites(QStringList pathList, const QList<QString>& existingSiteIDs,
                                         QWidget* parentWidget) {
    // Returns true on every path, also when nothing was imported.
    if (pathList.isEmpty())
        return true;
    if (!m_importer) {
        qWarning() << "No site archive importer; archives not imported";
        return true;
    }
    try {
        // The importer writes the archives into the sites folder and calls back with the folders
        // it wrote.
        m_importer->importFromArchive(pathList, getProcessSitesPath(), parentWidget,
                                      [&](const QStringList& folders) { return loadImported(folders, existingSiteIDs); });
    } catch (const VtException& e) {
        // A VtException from the import is shown as an error; other exceptions leave this
        // function.
        VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.what()), QString::fromStdString(e.location), e.type);
    }
    return true;
}

ImportedSites ProcessSiteLoader::loadImported(const QStringList& folders, const QList<QString>& existingSiteIDs) {
    ImportedSites outcome;
    // Warnings about sites that did load (tampered metadata, masks not read) are told as at opening.
    Problems loadedWithWarnings;
    // A local copy that grows with each accepted site, so when one import holds two copies of a
    // site, only the first stays.
    QList<QString> ids = existingSiteIDs;
    for (const QString& folder : folders) {
        // The paths come from outside files: only this project's site folders are opened.
        if (!isInProcessSites(folder)) {
            qWarning().noquote() << "Imported site outside the processed-sites folder ignored: " + folder;
            continue;
        }
        // A folder this import wrote stays only when it loads: one that is refused now would be
        // refused again at every opening (and a copy of a known site would race its original).
        const QDir dir(folder);
        Problems problems;
        QSharedPointer<ProcessSite> site;
        // A folder with neither file leaves site null and no problem recorded, which refusal
        // reports as holding no processed site.
        if (dir.exists(procmetaName) || dir.exists(xpName))
            site = addExistingSite(folder, ids, problems);
        if (!site) {
            // The refusal is listed as the native path with its reason, and the folder is then
            // deleted.
            outcome.refused << QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(folder), refusal(problems));
            QDir(folder).removeRecursively();
            continue;
        }
        // Only loaded sites reach here, so the only kinds left are tampered hashes and unread
        // masks.
        for (auto it = problems.cbegin(); it != problems.cend(); ++it)
            loadedWithWarnings[it.key()] += it.value();
        ids.append(site->getUuid());
        ++outcome.added;
        // A parallel-noise site is not announced: the next opening of the project loads it.
        if (site->getSiteType() == PSITE_MT)
            emit newMTSiteAdded(site.staticCast<MTProcessSite>());
    }
    // One box for the whole import, and none when no loaded site warned.
    generateWarningMsg(loadedWithWarnings);
    return outcome;
}

QString ProcessSiteLoader::refusal(const Problems& problems) {
    const auto has = [&problems](SiteError kind) { return !problems.value(kind).isEmpty(); };
    // One reason per folder, in order of precedence: a newer version beats a duplicate, which
    // beats damaged metadata, which beats damaged data.
    if (has(NewerVersion))
        return tr("made by a newer version of Orvanta");
    if (has(AlreadyExists))
        return tr("a copy of a site already in the project");
    if (has(CorruptedMetadata))
        return tr("its procmeta.json is damaged");
    if (has(CorruptedData))
        return tr("its data are damaged");
    return tr("holds no processed site");
}
