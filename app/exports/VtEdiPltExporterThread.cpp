/*
 * Writes EDI, PLT or uncombined PLT files, one for each selected workbench of each site. The
 * constructor reads everything a workbench needs from the GUI-thread models into m_workbenches.
 * run then calls exportAll, which picks a free file name for each workbench. For EDI and PLT it
 * first recalculates legacy uncombined results from the stored cross-powers, then hands the output
 * to the matching writer. An exception ends the run: cancelOperation is emitted, the error is
 * shown through VtExceptionHandler and the thread is marked canceled.
 */
#include "exports/VtEdiPltExporterThread.h"

#include "common/VeltropUtil.h"
#include "core/VtExceptionHandler.h"
#include "exports/MTSiteExportType.h"
#include "exports/MetaInfoReader.h"
#include "exports/PLTUncombinedExporter.h"
#include "sites/CPFinalResults.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskEvaluation.h"
#include "sites/MaskItemRole.h"
#include "sites/VTMask.h"
#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTEditing.h"
#include "vtlib/engine/MTShared.h"
#include "writers/EDIExporter.h"
#include "writers/PLTExporter.h"
#include "xpeditor/CrosspowerDataInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtDebug>

VtEdiPltExporterThread::VtEdiPltExporterThread(int type, const SiteMap& sites_, const QString& folder_,
                                               const QString& fileName_, ExportInfoSection infoSection_,
                                               QObject* parent)
    : VtExporterThread(type, parent), sites(sites_), folder(folder_), fileName(fileName_),
      infoSection(infoSection_) {
    // Item models belong to the GUI thread: read here, before the run starts.
    for (auto it = sites.cbegin(); it != sites.cend(); ++it) {
        const QSharedPointer<MTProcessSite>& site = it.key();
        // Null site keys are skipped, so m_workbenches can hold fewer entries than
        // getMaxProgressVal counts.
        if (!site)
            continue;
        site->getOutputContainer();
        VTMask* mask = site->getMask();
        for (unsigned id : it.value()) {
            Workbench w;
            w.site = site;
            w.id = id;
            // Without a mask the index is invalid, so the name reads as empty and the output mode
            // as OutputMode(0).
            const QModelIndex index = mask ? mask->getIndexByWorkbenchId(id) : QModelIndex();
            w.name = index.data(WorkbenchNameRole).toString();
            w.params = site->finalResultsParams(index);
            w.outputMode = OutputMode(index.data(OutputModeRole).toUInt());
            w.output = site->getOutputByID(id);
            const MTResultFileHandler& stored = w.output.resultHandler;
            // Legacy results stored uncombined (combined == 0) must be recombined for EDI and PLT.
            // The mask snapshot and the unedited output (id 0) are taken here so that the run can
            // recalculate without touching the models.
            w.legacyUncombined = stored.isLegacy() && stored.combined == 0;
            if (w.legacyUncombined && type != PLTUncombinedExport) {
                if (mask)
                    w.masks = mask->snapshot(index);
                w.unedited = site->getOutputByID(0);
            }
            // FullJsonInfo gives the whole metadata as JSON, CompactInfo gives the readable info
            // for this workbench id, and any other section gives only the warning block.
            if (infoSection == FullJsonInfo)
                w.infoBlock = fullJsonInfo(*site);
            else if (infoSection == CompactInfo)
                w.infoBlock = MetaInfoReader(site).getHumanReadableInfo(site, int(id));
            else
                w.infoBlock = MetaInfoReader::warningBlock(*site);
            m_workbenches.push_back(std::move(w));
        }
    }
}

int VtEdiPltExporterThread::getMaxProgressVal() {
    int count = 0;
    // One step per workbench id, null sites included.
    for (const QList<unsigned>& ids : sites)
        count += ids.size();
    return count;
}

QString VtEdiPltExporterThread::fullJsonInfo(MTProcessSite& site) {
    QJsonObject metadata = site.procmetaHandler().getData().jsonObj;
    // Inside the document, so that it stays JSON.
    const QString errorBars = site.errorBarWarning();
    if (!errorBars.isEmpty())
        metadata.insert(QStringLiteral("warning"), errorBars);
    const QByteArray json = QJsonDocument(metadata).toJson(QJsonDocument::Indented);
    // Up to the first zero byte, as a C string.
    const QString text = QString::fromUtf8(json.constData());
    // MAXINFO counts the JSON text in UTF-16 units, without the two trailing newlines. For
    // example, a 120-character document gives ">INFO  MAXINFO=120", a newline, the text and two
    // newlines.
    return ">INFO  MAXINFO=" + QString::number(text.size()) + "\n" + text + "\n\n";
}

QString VtEdiPltExporterThread::baseName(const QString& fileName, const QString& siteName,
                                         const QString& workbenchName, const QString& extension) {
    // An empty fileName gives site_workbench, so "S1" and "WB2" give "S1_WB2.edi". A given
    // fileName is shared by every workbench, and exportAll numbers the repeats.
    QString name = fileName.isEmpty() ? siteName + "_" + workbenchName : fileName;
    // Only a name that ends in the extension is left as it is: "A.edi.x" still gets ".edi".
    if (!name.endsWith(extension))
        name += extension;
    VeltropUtil::removeForbiddenCharacters(name);
    return name;
}

void VtEdiPltExporterThread::reCalculateOutput(const QSharedPointer<MTProcessSite>& site,
                                               const Workbench& workbench, MTProcessOutput* out) {
    *out = workbench.unedited;
    VTMask* mask = site->getMask();
    CPFinalResults calculator(workbench.unedited, mask, workbench.params);
    CrosspowerDataInterface crossPowers(site->getPath("xp.bin"));
    QVector<double> times;
    // Each frequency in xp.bin is redone: its estimates feed the calculator, the mask decides
    // which to keep, and the kept ones are averaged into that frequency's matrix. A frequency
    // without estimates is skipped.
    for (double frequency : crossPowers.frequencies()) {
        if (getIsCanceled())
            return;
        const std::vector<CrossPowerOut_t> estimates = crossPowers.getCrosspowersByFreq(frequency, true);
        if (estimates.empty())
            continue;
        calculator.updateCurrentCpOutput(frequency, estimates, workbench.outputMode);
        times.resize(int(estimates.size()));
        for (int k = 0; k < times.size(); ++k)
            times[k] = calculator.segmentTime(estimates[size_t(k)].time);
        MaskEvaluation decision;
        std::vector<bool> keep, robustKeep;
        if (mask) {
            // Evaluated under the mask model's own mutex.
            mask->refreshMasksForFreq(frequency, times, calculator.segmentResults(), estimates.size(),
                                      workbench.outputMode, workbench.masks, &decision);
            keep = std::move(decision.keepFlags);
            robustKeep = std::move(decision.robustKeepFlags);
        }
        // Without a mask, or when the decision does not cover every estimate, all estimates are
        // kept.
        if (keep.size() != estimates.size())
            keep.assign(estimates.size(), true);
        // The rotation is in degrees whatever the mask model's unit.
        CrossPowerAvgOut average = MTEditing::GetMaskedFinalMatrix(
            frequency, estimates, keep, workbench.params.rotationAngle, workbench.params.rotation, false);
        MTEditing::countRobustTrimming(
            average, estimates, robustKeep,
            overlapInflationAt(calculator.output().resultHandler.overlapInflations, frequency));
        calculator.output().setAvgMatrix(frequency, average);
    }
    *out = calculator.output();
}

void VtEdiPltExporterThread::run() {
    // Nothing may leave run: an exception there would end the program.
    try {
        exportAll();
    } catch (const VtException& e) {
        // cancelOperation is emitted before the error is shown, and the canceled flag is set after
        // it.
        emit cancelOperation();
        VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                     QString::fromStdString(e.location), e.type);
        setCanceled();
    } catch (const std::exception& e) {
        emit cancelOperation();
        VtExceptionHandler::getInstance()->showError(QString::fromLocal8Bit(e.what()),
                                                     QStringLiteral("exports/VtEdiPltExporterThread"),
                                                     VT_UNKNOWN_ERROR);
        setCanceled();
    }
}

void VtEdiPltExporterThread::exportAll() {
    QString dir = folder;
    // The separator makes dir + name a path, so "out" becomes "out/" with the native separator.
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    QSet<QString> existing;
    // Names taken before the run. Symlinks are left out of this list, but taken() also refuses a
    // name whose entry is a link, even a dangling one.
    for (const QFileInfo& info :
         QDir(dir).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot))
        existing.insert(info.fileName());
    QStringList used;
    const QString extension = exportType == EDIExport ? QStringLiteral(".edi") : QStringLiteral(".plt");

    for (const Workbench& w : m_workbenches) {
        if (getIsCanceled())
            return;
        const QString first = baseName(fileName, w.site->getName(), w.name, extension);
        // stem is the text before the first dot. If "A.b.edi" is taken, the next try is
        // "A(1).edi", then "A(2).edi", so ".b" is dropped.
        const QString stem = first.section('.', 0, 0);
        QString name = first;
        // Never over a file that was there, nor one written earlier in this run.
        const auto taken = [&](const QString& n) {
            const QFileInfo info(dir + n);
            return used.contains(n) || existing.contains(n) || info.exists() || info.isSymLink();
        };
        for (int counter = 1; taken(name); ++counter)
            name = stem + "(" + QString::number(counter) + ")" + extension;
        used << name;
        const QString path = QDir::toNativeSeparators(dir) + name;

        MTProcessOutput output = w.output;
        // Uncombined PLT writes the stored results as they are; only EDI and PLT need the
        // recombined output.
        if (w.legacyUncombined && exportType != PLTUncombinedExport)
            reCalculateOutput(w.site, w, &output);
        // A cancel during recalculation returns before this file is written.
        if (getIsCanceled())
            return;

        const ProcmetaData& metadata = w.site->procmetaHandler().getData();
        switch (exportType) {
        case PLTUncombinedExport:
            PLTUncombinedExporter(output.resultHandler.getMTResults(), metadata, w.infoBlock,
                                  w.params.rotationAngle)
                .save(path);
            break;
        case PLTExport:
            PLTExporter(output, metadata, w.infoBlock).save(path);
            break;
        case EDIExport:
            EDIExporter(w.site, output.resultHandler.results, w.infoBlock, nullptr).saveEDI(path);
            break;
        default:
            qWarning() << "Unsupported export type";
            break;
        }
        // Progress is the number of names picked so far. An unsupported type still takes a name
        // and counts.
        emit progressUpdated(used.size());
    }
}
