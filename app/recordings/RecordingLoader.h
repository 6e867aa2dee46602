#pragma once

#include "common/RecordingType.h"

#include <QDir>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class RecordingDataItem;

// Fills a project's recording library: validates recording folders, reports the problems of a
// batch in one grouped message, copies imported folders into the project on the copy queue and
// reads project and copied folders into recording rows.
class RecordingLoader : public QObject {
    Q_OBJECT
public:
    enum ImportWarning : int {
        InvalidFolder = 0,
        CorruptMetadata = 1,
        IncompleteCalibration = 2,
        MissingTimeSeries = 3,
        MissingStackedFile = 4,
        FirmwareWithoutCsamt = 5,
        AlreadyInProject = 6,
        NewerReceiverSoftware = 7,
        UnreadableMetadata = 8,
        OpenedInNewerVersion = 9,
        CannotOpen = 10,
        RefusedChannelMap = 11,
        GridNotSaved = 12,
        HoldsRecordingFolders = 13,
        NotReloaded = 14,
        DamagedCopyReplaced = 15,
    };

    struct ImportValidateOptions {
        bool collectCalibrationFiles = false;
        bool checkExistingRecordings = false;
        bool reportAllFolders = false;
    };

    // The drive of the project folder, as the out-of-space box shows it.
    struct DriveSpace {
        qint64 total = 0;
        qint64 available = 0;
        QString displayName;
    };

    explicit RecordingLoader(const QDir& projectDir, QObject* parent = nullptr);

    bool validateRecording(const QString& path, const ImportValidateOptions& options);
    void generateWarningMessage();

    void beginCopy(QList<QDir>& dirs);
    void loadRecs(bool showWarnings);
    RecordingDataItem* loadRec(QString path, bool emitLoaded);

    // A new recording row of the kind's class; null for an unknown kind.
    static RecordingDataItem* createItem(RecordingType type);
    // Read-only reading never writes the program's own copy into the folder (field data being viewed).
    // A refused channel map leaves the row without channels and its reason in `channelMapRefusal`.
    static RecordingDataItem* populateRecItem(const QString& path, bool readOnly = false,
                                              QString* channelMapRefusal = nullptr);
    // Places a CSAMT recording on the project's default grid; why its metadata could not take
    // the grid, or empty.
    static QString updateGridOnCopy(RecordingDataItem* item, const QString& path);
    static bool folderHasCalibrations(const QString& path);
    static bool isCalibrationRecording(const QString& path);

    const QMap<int, QStringList>& warnings() const { return m_warnings; }
    const QMap<QString, bool>& recsToUpdate() const { return m_recsToUpdate; }

    // Seams: how the drive is measured, and how a folder that passed validation is read.
    void setDriveSpaceProvider(std::function<DriveSpace(const QDir&)> provider);
    void setItemReader(std::function<RecordingDataItem*(const QString&)> reader);
    // Folders are only viewed: nothing is written into them while they are read.
    void setReadOnly();

signals:
    void recsLoaded(QList<RecordingDataItem*> items);
    void recUpdated(QString recID);
    void csamtRecUpdated(QString recID);
    void recsMetadataUpdated(QString recID);
    void calibrationFilesFound(QStringList files);

public slots:
    void copyRecordings(QStringList paths);
    // Files a warning of kind `kind` (an ImportWarning) found while an import is taken in; it is
    // shown with the import's other warnings.
    void addImportWarning(int kind, QString entry);
    void displayOutOfSpaceWarning(QString threadId, qlonglong recordingSize);
    void loadCopiedRec(QDir recPath);

private:
    void fileWarning(ImportWarning kind, const QString& path);
    // Recording folders directly inside `path`.
    static int countRecordingFolders(const QString& path);
    // Reads a folder that passed validation; a failure is filed under a warning kind.
    RecordingDataItem* readItem(const QString& path);

    QMap<int, QStringList> m_warnings;
    QStringList m_calibrationFiles;
    QDir m_projectDir;
    QMap<QString, bool> m_recsToUpdate;
    std::function<DriveSpace(const QDir&)> m_driveSpace;
    std::function<RecordingDataItem*(const QString&)> m_itemReader;
    bool m_readOnly = false;
};
