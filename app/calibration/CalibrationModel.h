#pragma once

#include "calibration/CalibrationMetaTypes.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QList>
#include <QPair>
#include <QStringList>

class CalBaseItem;
class QFileSystemModel;
class UniversalCalReader;
class VtFileSystemWatcher;

// The calibration library of one folder: receiver and sensor calibration files grouped by
// calibration type and serial number, with one default file per serial number. The default is
// recorded in each file's user-rating byte (stars 0 to 4, plus 127 for the default).
// Follows the folder's files and the folder itself by itself.
class CalibrationModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using RxSerialList = QList<QPair<int, UniversalCalibrationType>>;

    CalibrationModel(const QString& calDirPath, QObject* parent = nullptr);
    ~CalibrationModel() override;

    bool setCalDir(const QString& path);
    void refreshWatchPaths();
    QDir calDir() const { return m_calDir; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Columns 18 (default flag) and 19 (rating) rewrite the file's rating byte first; the
    // item changes only when that write succeeded.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The item of an index; the root for an invalid one.
    CalBaseItem* itemFromIndex(const QModelIndex& index) const;

    QModelIndex getCalTypeIndex(UniversalCalibrationType type, int column = 0) const;
    QModelIndex getSerialIndex(const QModelIndex& typeIndex, int serial, int column = 0) const;
    QModelIndex getCalIndex(const QModelIndex& serialIndex, const QString& filePath, int column = 0) const;
    QModelIndex getDefaultCalIndex(const QModelIndex& serialIndex, int column = 0) const;
    QString getDefaultCalPath(UniversalCalibrationType type, int serial) const;
    QString getDefaultRxCalPath(ReceiverTypes type, int serial) const;
    QString getDefaultSensorCalPath(ReceiverTypes type, int serial) const;
    bool defaultCalExists(int serial, UniversalCalibrationType type) const;
    bool defaultRxCalExists(ReceiverTypes type, int serial) const;
    bool defaultSensCalExists(ReceiverTypes type, int serial) const;
    int getNumCalibrationsOfType(UniversalCalibrationType type) const;
    bool calInModel(const QString& filePath) const;
    bool dirHasCals(const QString& folderPath) const;
    // Reads the file: false for the KVR-4E family (by suffix or by content).
    bool isSupportedCalFile(const QString& filePath) const;

    // Overwrite questions: files that exist in the folder and are not to be overwritten leave
    // the list; the ones to overwrite move to its end.
    void checkToOverwrite(QStringList& filePaths);
    // Makes the file the default of its serial group and rewrites both rating bytes.
    bool setDefaultCal(const QModelIndex& index);
    void populateModel();
    // Enters at once the folder's files the mirror has not reported yet, the first time only
    // (later changes come through the mirror): whoever asks for defaults right after opening
    // gets the folder's, not an empty answer.
    void readFolderNow();
    // True when this is a project's calibration folder, the only place entering may rewrite files.
    bool isProjectCalDir() const;

public slots:
    bool addCalibrationFile(const QString& filePath);
    bool addCalibrationFiles(QStringList filePaths);
    void insertCal(const QString& filePath);
    void insertCals(const QStringList& filePaths);
    bool removeCalibrationFile(const QString& filePath);
    bool removeCalibration(const QString& filePath);
    bool removeCalibrations(const QStringList& filePaths);
    bool removeCalibration(const QModelIndex& index);
    void populateCalibrationItems(const QModelIndex& parent, int first, int last);
    void removeCalibrationItems(const QModelIndex& parent, int first, int last);
    void calDirRemoved(const QString& path);
    void calDirRenamed(const QString& oldPath, const QString& newPath);
    void calDirAdded(const QString& path);

signals:
    void calibrationsAdded();
    void calibrationsRemoved();
    void rxCalsUpdated(QList<QPair<int, UniversalCalibrationType>> rxSerials);
    void defaultCalChanged();
    void confirmCalChange(QModelIndex index, int actionType);

private:
    // Enters one readable file; false when it was passed over.
    bool enterCal(const QString& filePath, UniversalCalReader& reader, RxSerialList& rxSerials);
    void fillDataItem(CalBaseItem* item, const QString& filePath, UniversalCalReader& reader) const;
    QModelIndex appendItem(CalBaseItem* item, const QModelIndex& parent);
    void removeItemRow(const QModelIndex& index);
    void clearTree();
    QString absolutePathOf(const CalBaseItem* dataItem) const;
    bool writeRating(const QString& path, int rating);
    // Memory only: the group's default moves to the file at index.
    void markDefaultInMemory(const QModelIndex& index);
    bool copyReplacing(const QString& source, const QString& target, QString& error);

    VtFileSystemWatcher* m_watcher = nullptr;
    QFileSystemModel* m_fsModel = nullptr;
    QDir m_calDir;
    CalBaseItem* m_root = nullptr;
    bool m_folderRead = false;
};
