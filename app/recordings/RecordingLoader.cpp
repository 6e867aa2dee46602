/*
 * Finds, checks, copies and reads recording folders for a project library. validateRecording sorts
 * each folder into accepted or into a warning kind collected in m_warnings. generateWarningMessage
 * later shows all collected warnings in one box and clears them. copyRecordings validates the
 * chosen folders, hands on calibration files, then queues one copy thread per accepted folder;
 * each finished copy calls loadCopiedRec, which either signals an update of an existing row or
 * reads a new item. loadRecs and loadRec read folders already in the project, with item reading
 * and drive-space queries going through replaceable function members.
 */
#include "recordings/RecordingLoader.h"

#include "common/DipoleLocRef.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/VeltropUtil.h"
#include "common/VtVersion.h"
#include "core/MessageBoxPresenter.h"
#include "core/ThreadQueueManager.h"
#include "core/ThreadQueueWidget.h"
#include "core/VtCopyK712Thread.h"
#include "core/VtExceptionHandler.h"
#include "core/VtThread.h"
#include "projectsettings/GridManager.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/CsamtRxRecordingDataItem.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/TdemRxRecordingDataItem.h"
#include "recordings/TxRecordingDataItem.h"
#include "vtlib/base/VtException.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QStorageInfo>

#include <memory>

namespace RC = RecordingDataCol;

namespace {

// File patterns that folderHasCalibrations looks for directly inside a folder.
const QStringList kCalibrationFilters{QStringLiteral("*.scal"), QStringLiteral("*.rx_cal"),
                                      QStringLiteral("*.rxcal")};
// A CSAMT or transmitter recording whose receiver software is older than this version, and whose
// channel lacks exactly one stacked file, is reported as firmware without CSAMT support rather
// than as a missing file.
constexpr const char* kStackedSince = "v2.1.1.1";

// An empty application version falls back to a fixed string, so the comparison with the receiver
// software always has a version to compare against.
QString programVersion() {
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral("v2.56.1.3") : v;
}

// Newer: neither lower nor equal.
bool isNewer(const VtVersion& a, const VtVersion& b) {
    return !(a < b) && !(a == b);
}

// A missing or unreadable file, or text that is not a JSON object, gives an empty object, whose
// "stop" then reads as 0.
QJsonObject readJsonFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The recording-level "status" (never a layout's approval status).
bool isCalibrationStatus(const QJsonObject& json) {
    // Any status containing "cal" as a substring counts, so such folders are never imported as
    // recordings.
    return json.value(QStringLiteral("status")).toString().contains(QLatin1String("cal"));
}

// Maps each warning kind to its heading. QT_TRANSLATE_NOOP only marks the text for translation;
// generateWarningMessage translates it with tr. Kinds without a case, such as CannotOpen, get the
// generic heading.
const char* heading(int kind) {
    switch (kind) {
    case RecordingLoader::InvalidFolder:
        return QT_TRANSLATE_NOOP("RecordingLoader",
                                 "The following folders do not contain a valid recording, and will not be added\n");
    case RecordingLoader::CorruptMetadata:
        return QT_TRANSLATE_NOOP(
            "RecordingLoader",
            "The metadata files for the following recordings could not be read, and may be corrupted\n");
    case RecordingLoader::IncompleteCalibration:
        return QT_TRANSLATE_NOOP("RecordingLoader",
                                 "The following calibrations did not complete correctly and must be repeated\n");
    case RecordingLoader::MissingTimeSeries:
        return QT_TRANSLATE_NOOP(
            "RecordingLoader", "The following recordings do not contain timeseries files, and will not be added\n");
    case RecordingLoader::MissingStackedFile:
        return QT_TRANSLATE_NOOP("RecordingLoader", "The following CSAMT/JEX recordings do not contain expected "
                                                    "timeseries files, and will not be added\n");
    case RecordingLoader::FirmwareWithoutCsamt:
        return QT_TRANSLATE_NOOP("RecordingLoader",
                                 "The firmware version installed in the receiver that recorded this data does not "
                                 "support CSAMT data acquisition. Please upgrade your receiver firmware\n");
    case RecordingLoader::AlreadyInProject:
        return QT_TRANSLATE_NOOP("RecordingLoader",
                                 "The following recordings already exists in this project and will not be added: \n");
    case RecordingLoader::NewerReceiverSoftware:
        return QT_TRANSLATE_NOOP("RecordingLoader", "The following recordings were recorded using receiver software "
                                                    "that is more modern than this version of Orvanta.\n");
    case RecordingLoader::UnreadableMetadata:
        return QT_TRANSLATE_NOOP("RecordingLoader",
                                 "Orvanta was unable to read the metadata files for the following recordings\n");
    case RecordingLoader::OpenedInNewerVersion:
        return QT_TRANSLATE_NOOP("RecordingLoader",
                                 "The following recordings were opened in a newer Orvanta version. This may cause "
                                 "data incompatibilities. The data will be read-only.\n");
    case RecordingLoader::RefusedChannelMap:
        return QT_TRANSLATE_NOOP("RecordingLoader", "The channel maps of the following recordings were refused; the "
                                                    "recordings were added without channels\n");
    case RecordingLoader::GridNotSaved:
        return QT_TRANSLATE_NOOP("RecordingLoader",
                                 "The following CSAMT recordings could not be placed on the project's default grid; "
                                 "their metadata was left as it is\n");
    case RecordingLoader::HoldsRecordingFolders:
        return QT_TRANSLATE_NOOP("RecordingLoader",
                                 "The following folders are no recordings but hold recording folders, and will not "
                                 "be added. Select the recording folders inside them instead\n");
    case RecordingLoader::NotReloaded:
        return QT_TRANSLATE_NOOP(
            "RecordingLoader",
            "The following recordings were imported again, but their new metadata was not "
            "taken; they keep their earlier metadata and channels, and their folders in the "
            "project were left as they were. To take such a recording in as it is now, "
            "delete it from the library and import its folder again; below each recording "
            "is what its deletion also removes\n");
    case RecordingLoader::DamagedCopyReplaced:
        return QT_TRANSLATE_NOOP(
            "RecordingLoader",
            "The program's metadata copies of the following recordings were damaged and have "
            "been replaced by the grown recordings' metadata with the values the library "
            "shows; edits stored only in a damaged copy are not in it. Each damaged copy is "
            "kept in its recording folder under the name given\n");
    default:
        return QT_TRANSLATE_NOOP("RecordingLoader",
                                 "The following recordings could not be opened; the data may be corrupted. \n");
    }
}

} // namespace

RecordingLoader::RecordingLoader(const QDir& projectDir, QObject* parent)
    : QObject(parent), m_projectDir(projectDir) {
    // Default providers: drive space comes from QStorageInfo on the given folder, and items are
    // read by populateRecItem with the loader's read-only flag as it is at call time. Both can be
    // swapped by the setters.
    m_driveSpace = [](const QDir& dir) {
        const QStorageInfo info(dir);
        return DriveSpace{info.bytesTotal(), info.bytesAvailable(), info.displayName()};
    };
    // A refused channel map still yields an item; the refusal text is recorded with the path as a
    // RefusedChannelMap warning.
    m_itemReader = [this](const QString& path) {
        QString refusal;
        RecordingDataItem* item = populateRecItem(path, m_readOnly, &refusal);
        if (item && !refusal.isEmpty())
            fileWarning(RefusedChannelMap, path + QStringLiteral(": ") + refusal);
        return item;
    };
}

void RecordingLoader::setDriveSpaceProvider(std::function<DriveSpace(const QDir&)> provider) {
    m_driveSpace = std::move(provider);
}

void RecordingLoader::setItemReader(std::function<RecordingDataItem*(const QString&)> reader) {
    m_itemReader = std::move(reader);
}

void RecordingLoader::setReadOnly() {
    m_readOnly = true;
}

// Appends under the kind without checking for repeats, so the same path can be listed twice for
// one kind.
void RecordingLoader::fileWarning(ImportWarning kind, const QString& path) {
    m_warnings[kind].append(path);
}

// Takes the kind as a plain int and casts it, letting code that only knows the number add entries
// to the same report.
void RecordingLoader::addImportWarning(int kind, QString entry) {
    fileWarning(static_cast<ImportWarning>(kind), entry);
}

// Returns true only when all of these hold: the folder holds readable, non-calibration metadata;
// the receiver software is not newer than this program; the folder is not already in the project,
// unless it is a grown in-progress recording; and each single-digit channel folder has a non-empty
// first file and, for CSAMT and transmitter recordings, exactly one stacked file. Most false
// returns record one warning. Calibration folders whose files are collected, and folders skipped
// by name, return false silently.
bool RecordingLoader::validateRecording(const QString& path, const ImportValidateOptions& options) {
    try {
        RecDataItemIO io(path, true);
        // No metadata file: the folder may hold calibration files, may be a parent of recording
        // folders, or may not be a recording at all.
        if (io.source() == RecDataIO::NoFile) {
            if (options.collectCalibrationFiles && !io.calFiles().isEmpty()) {
                m_calibrationFiles.append(io.calFiles());
                return false;
            }
            // Without reportAllFolders, a folder whose name lacks the recording-folder form is
            // skipped silently, as happens when the whole project folder is scanned.
            if (!options.reportAllFolders && !VeltropUtil::isDirNameRecordingFormat(QDir(path).dirName()))
                return false;
            const int inside = countRecordingFolders(path);
            if (inside > 0) {
                fileWarning(HoldsRecordingFolders, inside == 1
                                                       ? tr("%1 (holds 1 recording folder)").arg(path)
                                                       : tr("%1 (holds %2 recording folders)").arg(path).arg(inside));
                return false;
            }
            fileWarning(InvalidFolder, path);
            return false;
        }
        if (!io.isValid()) {
            fileWarning(CorruptMetadata, path);
            return false;
        }
        const QJsonObject& json = io.json();
        // A calibration run is never accepted: its files are collected when present, otherwise it
        // is reported as an incomplete calibration.
        if (isCalibrationStatus(json)) {
            if (!io.calFiles().isEmpty())
                m_calibrationFiles.append(io.calFiles());
            else
                fileWarning(IncompleteCalibration, path);
            return false;
        }
        // Only a warning; validation continues, so such a recording can still be accepted.
        if (io.isNewerVersion())
            fileWarning(OpenedInNewerVersion, path);

        const VtVersion receiverSoftware(json.value(QStringLiteral("sw_version")).toString());
        // Receiver software strictly newer than this program rejects the recording; an equal
        // version passes.
        if (isNewer(receiverSoftware, VtVersion(programVersion()))) {
            fileWarning(NewerReceiverSoftware, path);
            return false;
        }

        // Refreshes the cached listing so that folders copied into the project since it was last
        // read are seen by exists().
        m_projectDir.refresh();
        const QString name = QDir(path).dirName();
        if (options.checkExistingRecordings && !name.isEmpty() && m_projectDir.exists(name)) {
            const QString uid = RecDataItemIO::generateUniqueID(
                json.value(QStringLiteral("instid")).toVariant().toString(),
                static_cast<quint32>(json.value(QStringLiteral("start")).toVariant().toLongLong()));
            // The ID comes from the imported document: it names a folder only when it has the form
            // of a recording folder and is the very folder being imported.
            bool update = false;
            if (VeltropUtil::isDirNameRecordingFormat(uid) && uid == name) {
                const QString existing = m_projectDir.absoluteFilePath(uid);
                RecDataItemIO current(existing, true);
                // An update is allowed only while the project's copy is still in progress and the
                // imported stop is later. E.g. an old stop of 1000 and a new one of 1200 mark it
                // for update, while equal stops do not. A missing stop reads as 0.
                if (current.isInProgress()) {
                    const int oldStop = readJsonFile(existing + QLatin1String("/recmeta.json"))
                                            .value(QStringLiteral("stop"))
                                            .toInt();
                    const int newStop =
                        readJsonFile(path + QLatin1String("/recmeta.json")).value(QStringLiteral("stop")).toInt();
                    update = oldStop < newStop;
                }
                // The decision is stored by ID even when false, for loadCopiedRec to consume after
                // the copy.
                m_recsToUpdate.insert(uid, update);
            }
            if (!update) {
                fileWarning(AlreadyInProject, path);
                return false;
            }
        }

        const QDir folder(path);
        // Channel folders are exactly those named by a single digit; other subfolders are not
        // checked.
        const QStringList channels =
            folder.entryList({QStringLiteral("[0-9]")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        const RecordingType type = io.getRecordingType();
        for (const QString& channel : channels) {
            // Only the first file is looked at: a channel folder may hold thousands.
            const QString channelPath = folder.filePath(channel);
            QDirIterator first(channelPath, QDir::Files);
            // The comma expression moves to the first file before its size is read. No file, or an
            // empty first file, rejects the whole recording.
            if (!first.hasNext() || (first.next(), first.fileInfo().size() == 0)) {
                fileWarning(MissingTimeSeries, path);
                return false;
            }
            if (type == REC_TYPE_CSAMT || type == REC_TYPE_JEX) {
                QDirIterator stacked(channelPath, {QStringLiteral("*.stacked")}, QDir::Files);
                int count = 0;
                // Counting stops at two because only "exactly one" matters; zero and two or more
                // are both rejected.
                while (count < 2 && stacked.hasNext()) {
                    stacked.next();
                    ++count;
                }
                if (count != 1) {
                    fileWarning(receiverSoftware < VtVersion(QLatin1String(kStackedSince)) ? FirmwareWithoutCsamt
                                                                                           : MissingStackedFile,
                                path);
                    return false;
                }
            }
        }
        return true;
    } catch (const VtException& e) {
        if (e.type == VT_INVALID_DATA) {
            fileWarning(CorruptMetadata, path);
        } else if (e.type == VT_READING_FAILED) {
            fileWarning(UnreadableMetadata, path);
        } else {
            qWarning() << "Unhandled VtException type: " << e.what() << "while importing the recording" << path;
            fileWarning(CannotOpen, path);
        }
    } catch (...) {
        qWarning() << "Unhandled generic exception while importing the recording" << path;
        fileWarning(CannotOpen, path);
    }
    return false;
}

// Shows every collected warning in one box, grouped by kind in the fixed order below with numbered
// entries under each heading, then clears the collection. With nothing collected it returns
// without showing anything.
void RecordingLoader::generateWarningMessage() {
    if (m_warnings.isEmpty())
        return;
    QString text = tr("There were some issues while loading recordings. See details for more information.");
    QString details;
    for (int kind : {NewerReceiverSoftware, HoldsRecordingFolders, InvalidFolder, CorruptMetadata,
                     IncompleteCalibration, MissingTimeSeries, MissingStackedFile, FirmwareWithoutCsamt,
                     UnreadableMetadata, OpenedInNewerVersion, AlreadyInProject, CannotOpen,
                     RefusedChannelMap, GridNotSaved, NotReloaded, DamagedCopyReplaced}) {
        const QStringList paths = m_warnings.value(kind);
        if (paths.isEmpty())
            continue;
        details += tr(heading(kind));
        for (int i = 0; i < paths.size(); ++i)
            details += QStringLiteral("   %1. %2\n").arg(i + 1).arg(paths.at(i));
    }
    // Newer receiver software adds advice to the main text, not only to the details.
    if (!m_warnings.value(NewerReceiverSoftware).isEmpty())
        text += tr("\n\nYour Orvanta version is out of date.\nContact Veltrop Geophysics to request an updated "
                   "version of Orvanta.");
    // The choice to make instead is the user's next step: it is not left behind Show Details.
    const QStringList holders = m_warnings.value(HoldsRecordingFolders);
    if (holders.size() == 1)
        text +=
            tr("\n\nThe folder %1 is not a recording itself. Select the recording folders inside it instead.")
                .arg(holders.first());
    else if (holders.size() > 1)
        text += tr("\n\nThese folders are not recordings themselves:\n%1\nSelect the recording folders "
                   "inside them instead.")
                    .arg(holders.join(QLatin1Char('\n')));
    // Cleared before the modal box runs, so anything reported after this point starts a new
    // report.
    m_warnings.clear();
    // Pops one override cursor so the box is not shown under a busy cursor.
    QGuiApplication::restoreOverrideCursor();

    QMessageBox box(QMessageBox::Warning, tr("Loading recordings issues"), text, QMessageBox::Ok);
    box.setDetailedText(details);
    VtExceptionHandler::presenter()->execBox(box);
}

// Handles a copy that found too little space. If the drive's total size is below the recording
// size, only Close is offered; otherwise the user can resume or cancel the copy. Sizes and units
// are shown for whichever limit applies.
void RecordingLoader::displayOutOfSpaceWarning(QString threadId, qlonglong recordingSize) {
    const DriveSpace drive = m_driveSpace(m_projectDir);
    const bool tooSmall = drive.total < recordingSize;

    // Each value starts as raw bytes and the helper fills a scaled value and a unit letter; a null
    // letter adds no prefix, so the text ends in plain B.
    double need = static_cast<double>(recordingSize), total = static_cast<double>(drive.total),
           available = static_cast<double>(drive.available);
    QChar needUnit, totalUnit, availableUnit;
    VeltropUtil::convertBytesToHumanReadable(recordingSize, &need, &needUnit);
    VeltropUtil::convertBytesToHumanReadable(drive.total, &total, &totalUnit);
    VeltropUtil::convertBytesToHumanReadable(drive.available, &available, &availableUnit);
    const auto unit = [](QChar c) { return c.isNull() ? QString() : QString(c); };

    const QString text =
        tr("This action could not be completed because there is not enough %1 space on drive %2. The files you are "
           "copying require a total of %3%4B of space and your drive has only %5%6B of %7 space. \n\n%8")
            .arg(tooSmall ? tr("total") : tr("free"), QDir::toNativeSeparators(drive.displayName),
                 QString::number(need, 'f', 2), unit(needUnit),
                 QString::number(tooSmall ? total : available, 'f', 2), unit(tooSmall ? totalUnit : availableUnit),
                 tooSmall ? tr("total") : tr("available"),
                 tooSmall ? tr("A larger drive will be required to continue")
                          : tr("Free up space or select a different drive to continue"));

    QMessageBox box(QMessageBox::Warning, tr("Insufficient drive space"), text, QMessageBox::NoButton);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    QPushButton* reject = nullptr;
    if (tooSmall) {
        reject = box.addButton(tr("Close"), QMessageBox::RejectRole);
    } else {
        box.addButton(tr("Resume Copy"), QMessageBox::AcceptRole);
        reject = box.addButton(tr("Cancel Copy"), QMessageBox::RejectRole);
    }
    reject->setToolTip(tr("Cancel"));
    VtExceptionHandler::presenter()->execBox(box);

    // The copy may have ended or been cancelled from the queue window while the box was open.
    VtThread* thread = ThreadQueueManager::getInstance()->getThread(threadId);
    if (thread && box.clickedButton() == reject)
        thread->cancel();
    // The message is logged as an error whatever the user chose.
    VtExceptionHandler::getInstance()->writeError(text);
    if (thread)
        thread->resume();
}

// Import entry point: validation runs with every option on, the warnings box appears before any
// copy starts, and found calibration files are emitted once and then cleared.
void RecordingLoader::copyRecordings(QStringList paths) {
    if (paths.isEmpty())
        return;
    ImportValidateOptions options;
    options.collectCalibrationFiles = options.checkExistingRecordings = options.reportAllFolders = true;
    QList<QDir> accepted;
    for (const QString& path : paths)
        if (validateRecording(path, options))
            accepted.append(QDir(path));
    generateWarningMessage();
    if (!m_calibrationFiles.isEmpty()) {
        emit calibrationFilesFound(m_calibrationFiles);
        m_calibrationFiles.clear();
    }
    beginCopy(accepted);
}

// Each accepted folder gets its own copy thread into the project folder with the patterns *.bin,
// *.td* and *.stacked. The queue dialog is shown only when a queue widget exists and tasks are
// waiting, and the queue is started either way.
void RecordingLoader::beginCopy(QList<QDir>& dirs) {
    if (dirs.isEmpty())
        return;
    ThreadQueueManager* queue = ThreadQueueManager::getInstance();
    for (const QDir& dir : dirs) {
        auto* thread = new VtCopyK712Thread(
            dir.absolutePath(), m_projectDir.absolutePath(), dir.absolutePath(), static_cast<VtThreadType>(1),
            {QStringLiteral("*.bin"), QStringLiteral("*.td*"), QStringLiteral("*.stacked")});
        // An update is kept or taken back once the library has read it (loadCopiedRec).
        thread->holdBackupsAfterSuccess();
        // The queue deletes the copy once its end has been handed to everyone.
        connect(thread, &VtThread::success, this, &RecordingLoader::loadCopiedRec);
        connect(thread, &VtCopyThread::notEnoughSpaceDetected, this, &RecordingLoader::displayOutOfSpaceWarning);
        queue->addThread(thread, tr("Waiting to Copy ") + dir.path());
    }
    if (ThreadQueueManager::widget && queue->getNumTasks() > 0)
        queue->showDialog();
    queue->startQueue();
}

// Runs the replaceable reader. A null item means corrupt metadata unless the folder is a
// calibration recording, which yields no item by design. Exceptions become warnings and a null
// return.
RecordingDataItem* RecordingLoader::readItem(const QString& path) {
    try {
        RecordingDataItem* item = m_itemReader(path);
        if (!item && !isCalibrationRecording(path))
            fileWarning(CorruptMetadata, path);
        return item;
    } catch (const VtException& e) {
        qWarning() << "could not read the recording" << path << ":" << e.what();
        fileWarning(e.type == VT_INVALID_DATA ? CorruptMetadata : CannotOpen, path);
    } catch (const std::exception& e) {
        qWarning() << "could not read the recording" << path << ":" << e.what();
        fileWarning(CannotOpen, path);
    }
    return nullptr;
}

// Slot for a finished copy. When the ID was marked for update and the copied receiver metadata
// stops later than the program's own copy, the existing row is updated by signals. In every other
// case, including a marked update with no later stop, the folder is read as a new item and emitted
// through recsLoaded.
void RecordingLoader::loadCopiedRec(QDir recPath) {
    const QString path = recPath.absolutePath();
    // What an update copy replaced, taken now: the copy may go while a question of the reload is
    // open. An update the library does not refuse stays.
    struct HeldUpdate {
        VtCopyThread::HeldUpdate changes;
        // The destructor keeps the held update on every return path, exceptions included; after a
        // refused reload undoUpdate runs first.
        ~HeldUpdate() { VtCopyThread::keepUpdate(changes); }
    } held;
    // sender() is a copy thread only when this runs through its success signal; a direct call
    // holds no changes.
    if (auto* copy = qobject_cast<VtCopyThread*>(sender()))
        held.changes = copy->takeHeldUpdate();
    try {
        RecDataItemIO io(path, true);
        const QJsonObject& json = io.json();
        const QString uid = RecDataItemIO::generateUniqueID(
            json.value(QStringLiteral("instid")).toVariant().toString(),
            static_cast<quint32>(json.value(QStringLiteral("start")).toVariant().toLongLong()));
        // take() removes the entry, so each update decision is used once.
        if (m_recsToUpdate.contains(uid)) {
            const bool update = m_recsToUpdate.take(uid);
            if (update) {
                const QJsonObject receiver = readJsonFile(path + QLatin1String("/recmeta.json"));
                const QJsonObject own = readJsonFile(path + QLatin1Char('/') + QLatin1String(RecDataIO::OwnFileName));
                if (own.value(QStringLiteral("stop")).toInt() < receiver.value(QStringLiteral("stop")).toInt()) {
                    // A refusal is detected by the count of NotReloaded entries growing while
                    // recUpdated is handled.
                    const int refusedBefore = m_warnings.value(NotReloaded).size();
                    emit recUpdated(uid);
                    // A refused reload keeps the row as it was: the copy is taken back so that the
                    // folder still holds what the row was read from, also once the project is
                    // opened again.
                    if (m_warnings.value(NotReloaded).size() > refusedBefore)
                        VtCopyThread::undoUpdate(held.changes);
                    if (receiver.value(QStringLiteral("surveyTechnique")).toInt() == 2)
                        emit csamtRecUpdated(uid);
                    emit recsMetadataUpdated(uid);
                    // What the reload could not take, or replaced, is told as any import problem.
                    generateWarningMessage();
                    return;
                }
            }
        }
    } catch (const VtException& e) {
        fileWarning(e.type == VT_INVALID_DATA ? CorruptMetadata : CannotOpen, path);
        generateWarningMessage();
        return;
    }
    RecordingDataItem* item = readItem(path);
    if (!item) {
        generateWarningMessage();
        return;
    }
    // Grid placement never blocks the load: a save problem becomes a GridNotSaved warning, and an
    // exception only a log line.
    try {
        const QString problem = updateGridOnCopy(item, path);
        if (!problem.isEmpty())
            fileWarning(GridNotSaved, path + QStringLiteral(": ") + problem);
    } catch (const std::exception& e) {
        qWarning() << "could not place the recording" << path << "on the default grid:" << e.what();
    }
    emit recsLoaded({item});
    generateWarningMessage();
}

// Unknown types give null, which populateRecItem logs and turns into no item.
RecordingDataItem* RecordingLoader::createItem(RecordingType type) {
    switch (type) {
    case REC_TYPE_MT:
        return new MtRecordingDataItem(RecordingItem, nullptr);
    case REC_TYPE_CSAMT:
        return new CsamtRxRecordingDataItem(RecordingItem, nullptr);
    case REC_TYPE_JEX:
        return new TxRecordingDataItem(RecordingItem, nullptr);
    case REC_TYPE_TDEM:
        return new TdemRxRecordingDataItem(RecordingItem, nullptr);
    default:
        return nullptr;
    }
}

// Returns null for invalid metadata, a calibration status or an unknown type. The unique_ptr frees
// the item if loadRecordingData throws, and the refusal text is written only once an item was
// filled.
RecordingDataItem* RecordingLoader::populateRecItem(const QString& path, bool readOnly, QString* channelMapRefusal) {
    RecDataItemIO io(path, readOnly);
    if (!io.isValid() || isCalibrationStatus(io.json()))
        return nullptr;
    std::unique_ptr<RecordingDataItem> item(createItem(io.getRecordingType()));
    if (!item) {
        qWarning() << "Unknown survey technique detected while loading recording" << path;
        return nullptr;
    }
    io.loadRecordingData(item.get());
    if (channelMapRefusal)
        *channelMapRefusal = io.channelMapRefusal();
    return item.release();
}

// Puts a writable CSAMT recording on the project's default grid and saves it, taking the folder
// above path as the project. E.g. a default grid ID that differs from the item's GridId sets the
// dipole reference to the grid origin and writes the metadata. Returns empty when nothing was
// needed or the save worked, otherwise a reason.
QString RecordingLoader::updateGridOnCopy(RecordingDataItem* item, const QString& path) {
    if (!item)
        return QString();
    const QVariant type = item->data(RC::RecordingTypeCol, Qt::DisplayRole);
    if (type.value<RecordingType>() != REC_TYPE_CSAMT)
        return QString();
    // A recording this program may not write (a newer format) keeps its own copy untouched.
    if (!item->data(RC::Writable, Qt::DisplayRole).toBool())
        return QString();
    QDir project(path);
    project.cdUp();
    const GridData grid = GridManager::getInstance(project.absolutePath())->getDefaultGrid();
    // An empty default ID means there is no default grid; an equal ID means the recording is
    // already placed.
    if (grid.id.isEmpty() || grid.id == item->data(RC::GridId, Qt::DisplayRole).toString())
        return QString();
    item->setData(RC::DipoleLocationRef, QVariant::fromValue(GridOrigin));
    item->setData(RC::GridId, grid.id);
    RecDataItemIO io(path, false);
    const SaveJsonCode code = io.saveData(item);
    if (code == SAVE_JSON_SUCCESS)
        return QString();
    qWarning() << "could not save the default grid of the recording" << path << ":"
               << VeltropUtil::getErrMsgFromCode(code);
    // A damaged own copy gets its own advice instead of the generic save error.
    if (io.hasDamagedOwnCopy())
        return tr("its metadata copy %1 is damaged; mend or remove it in the recording's folder")
            .arg(QLatin1String(RecDataIO::OwnFileName));
    return VeltropUtil::getErrMsgFromCode(code);
}

// Counts direct subfolders only; deeper levels are not searched.
int RecordingLoader::countRecordingFolders(const QString& path) {
    int count = 0;
    const QDir dir(path);
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (RecDataIO::isRecordingDirectory(dir.filePath(entry)))
            ++count;
    return count;
}

bool RecordingLoader::folderHasCalibrations(const QString& path) {
    return !QDir(path).entryList(kCalibrationFilters, QDir::Files).isEmpty();
}

// An exception counts as not a calibration, so readItem then reports corrupt metadata.
bool RecordingLoader::isCalibrationRecording(const QString& path) {
    try {
        RecDataItemIO io(path, true);
        return io.source() != RecDataIO::NoFile && isCalibrationStatus(io.json());
    } catch (const VtException&) {
        return false;
    }
}

// Scans the readable, non-symlink subfolders of the project with every validation option off: no
// calibration files are collected, duplicates are not checked, and misnamed folders are skipped
// silently. Found items are emitted in one batch; warnings are shown only on request and otherwise
// stay collected.
void RecordingLoader::loadRecs(bool showWarnings) {
    const QStringList entries = m_projectDir.entryList(
        QDir::Dirs | QDir::Readable | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    QList<RecordingDataItem*> items;
    const ImportValidateOptions none;
    for (const QString& entry : entries) {
        const QString path = m_projectDir.path() + QDir::separator() + entry;
        if (!validateRecording(path, none))
            continue;
        // One unreadable folder is reported; it does not empty the library.
        if (RecordingDataItem* item = readItem(path))
            items.append(item);
    }
    if (!items.isEmpty())
        emit recsLoaded(items);
    if (showWarnings)
        generateWarningMessage();
}

// Validates and reads a single folder with default options; its warnings stay collected until
// generateWarningMessage is next called.
RecordingDataItem* RecordingLoader::loadRec(QString path, bool emitLoaded) {
    if (!validateRecording(path, ImportValidateOptions()))
        return nullptr;
    RecordingDataItem* item = readItem(path);
    if (item && emitLoaded)
        emit recsLoaded({item});
    return item;
}
