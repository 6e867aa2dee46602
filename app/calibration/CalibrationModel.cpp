/*
 * Mirrors a calibration folder as a tree of type, serial number, file and, for receiver files,
 * channel tag rows. A QFileSystemModel over the folder enters and removes files through its row
 * signals, while a watcher on the parent folder empties or refills the tree when the folder itself
 * goes or comes back. Files are read with UniversalCalReader into CalDataItem columns. Each serial
 * row keeps its default file's path in column 1, and each file's rating byte also carries the
 * default marker, which setData writes to disk before memory. Imports copy files in with the
 * mirror's signals held and enter them directly.
 */
#include "calibration/CalibrationModel.h"

#include "calibration/CalBaseItem.h"
#include "calibration/CalChanItem.h"
#include "calibration/CalDataItem.h"
#include "calibration/CalSerialItem.h"
#include "calibration/CalTypeItem.h"
#include "calibration/VtFileSystemWatcher.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "plots/TrayMessageHook.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// A rating byte of 127 plus the star count marks a default written by this model; for example, 129
// is a default with two stars.
constexpr int kDefaultMarker = 127;
constexpr int kMaxStars = 4;
// A rating byte of 5 or more marks the default of its serial number.
constexpr int kMarkedFrom = 5;

// Header values of an unknown kind become an invalid QVariant, and 32-bit values stay unsigned.
QVariant toQVariant(const variant& v) {
    switch (v.type) {
    case variant::UINT8: return static_cast<int>(v.value.u8);
    case variant::UINT16: return static_cast<int>(v.value.u16);
    case variant::UINT32: return static_cast<uint>(v.value.u32);
    case variant::FLOAT: return v.value.f;
    case variant::TEXT: return QString::fromStdString(v.text());
    default: return QVariant();
    }
}

QString textOf(UniversalCalReader& r, const char* tag) {
    return QString::fromStdString(r.value(tag).text());
}

// Only these suffixes are entered into the tree, while the legacy suffixes are refused on import.
bool isEnteredSuffix(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    return s == "rxcal" || s == "rx_cal" || s == "scal";
}

bool isLegacySuffix(const QString& path) {
    const QString s = QFileInfo(path).suffix().toLower();
    return s == "clc" || s == "clb";
}

bool isLegacyFamily(int type) {
    return type == UNIVERSAL_CAL_LEGACY_SENSOR || type == UNIVERSAL_CAL_LEGACY_RX;
}

// The star part of a rating byte, limited to the 0 to 4 stars the viewer shows.
int starsOf(int byte) {
    // For example, 130 gives 3 stars; 200 gives 73, which is then bounded to 4; and 2 stays 2.
    const int stars = byte >= kDefaultMarker ? byte - kDefaultMarker : byte;
    return qBound(0, stars, kMaxStars);
}

// Holds the mirror's signals while an import copies files, released on every way out.
class SignalBlock {
public:
    // Keeps the earlier blocked state, so the destructor restores what was there instead of always
    // unblocking.
    explicit SignalBlock(QObject* o) : m_o(o), m_was(o->blockSignals(true)) {}
    ~SignalBlock() { m_o->blockSignals(m_was); }

private:
    QObject* m_o;
    bool m_was;
};

} // namespace

CalibrationModel::CalibrationModel(const QString& calDirPath, QObject* parent) : QAbstractItemModel(parent) {
    // Registered before any item stores a catalogue type in a QVariant.
    registerCalibrationMetaTypes();
    setCalDir(calDirPath);
    // The root exists before the mirror is connected, because its row signals read the tree
    // through calInModel.
    m_root = new CalBaseItem(CalBaseItem::RootLevel, nullptr);
    m_watcher = new VtFileSystemWatcher(this);
    m_fsModel = new QFileSystemModel(this);
    m_fsModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    // Setting the root path starts the mirror loading. Each batch of files it lists arrives
    // through rowsInserted and is entered by populateCalibrationItems.
    m_fsModel->setRootPath(m_calDir.absolutePath());
    connect(m_fsModel, &QFileSystemModel::rowsInserted, this, &CalibrationModel::populateCalibrationItems);
    // Connected to the about-to-be-removed signal because the mirror can still give the paths of
    // those rows at that point.
    connect(m_fsModel, &QFileSystemModel::rowsAboutToBeRemoved, this, &CalibrationModel::removeCalibrationItems);
    // The watch is on the folder's parent; the removed, renamed and added signals below are then
    // compared with the folder's own path.
    refreshWatchPaths();
    connect(m_watcher, &VtFileSystemWatcher::directoryRemoved, this, &CalibrationModel::calDirRemoved);
    connect(m_watcher, &VtFileSystemWatcher::directoryRenamed, this, &CalibrationModel::calDirRenamed);
    connect(m_watcher, &VtFileSystemWatcher::directoryAdded, this, &CalibrationModel::calDirAdded);
}

CalibrationModel::~CalibrationModel() {
    // The mirror may still report rows while it is torn down; the tree is gone by then.
    m_fsModel->disconnect(this);
    delete m_root;
}

bool CalibrationModel::setCalDir(const QString& path) {
    m_calDir.setPath(path);
    // mkpath(".") creates the folder and any missing parents, and also returns true when the
    // folder already exists.
    return m_calDir.mkpath(".");
}

void CalibrationModel::refreshWatchPaths() {
    m_watcher->addWatchPath(QFileInfo(m_calDir.absolutePath()).absolutePath());
}

bool CalibrationModel::isProjectCalDir() const {
    // Compares only the last path component, so any folder with that name counts.
    return m_calDir.dirName() == CALIBRATION_DIR;
}

// ---- item model ---------------------------------------------------------------------------

CalBaseItem* CalibrationModel::itemFromIndex(const QModelIndex& index) const {
    // An invalid index, or one from another model such as a proxy, stands for the root; this is
    // how every top-level lookup reaches m_root.
    if (!index.isValid() || index.model() != this)
        return m_root;
    return static_cast<CalBaseItem*>(index.internalPointer());
}

QModelIndex CalibrationModel::index(int row, int column, const QModelIndex& parent) const {
    // Rejects rows past the parent's children and columns past the file columns, the same way at
    // every level.
    if (row < 0 || column < 0 || column >= CalDataItem::ColumnCount || row >= rowCount(parent))
        return QModelIndex();
    // The item pointer travels in the index, and every column of a row points at the same item.
    return createIndex(row, column, itemFromIndex(parent)->child(row));
}

QModelIndex CalibrationModel::parent(const QModelIndex& index) const {
    if (!index.isValid())
        return QModelIndex();
    CalBaseItem* p = itemFromIndex(index)->parent();
    // Top-level items report an invalid parent, which matches how itemFromIndex maps an invalid
    // index to the root.
    if (!p || p == m_root)
        return QModelIndex();
    return createIndex(p->row(), 0, p);
}

int CalibrationModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return itemFromIndex(parent)->childCount();
}

int CalibrationModel::columnCount(const QModelIndex&) const {
    return CalDataItem::ColumnCount;
}

QVariant CalibrationModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    return itemFromIndex(index)->data(index.column(), role);
}

QString CalibrationModel::absolutePathOf(const CalBaseItem* dataItem) const {
    // Files are always looked up in the calibration folder by their stored name, so every path
    // comparison in this model assumes the file sits there.
    return m_calDir.absoluteFilePath(dataItem->data(CalDataItem::FileName, Qt::UserRole).toString());
}

bool CalibrationModel::writeRating(const QString& path, int rating) {
    UniversalCalReader reader;
    // Throws the reader's VtException when the file cannot be opened.
    return reader.setUserRating(static_cast<unsigned char>(rating), path.toStdString());
}

bool CalibrationModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid())
        return false;
    CalBaseItem* item = itemFromIndex(index);
    const int column = index.column();
    bool ok = false;
    if (item->level() == CalBaseItem::DataLevel &&
        (column == CalDataItem::UserRating || column == CalDataItem::IsDefault)) {
        // Both branches start from the stored rating byte and default flag, change one of them,
        // and keep the byte's marker in step with the flag.
        const bool isDefault = item->data(CalDataItem::IsDefault, Qt::UserRole).toBool();
        int byte = item->data(CalDataItem::UserRating, Qt::UserRole).toInt();
        bool newDefault = isDefault;
        if (column == CalDataItem::UserRating) {
            byte = static_cast<int>(value.toUInt() & 0xFF);
            // A default file keeps its marker when new stars are set, so 2 stars on a default
            // become 129.
            if (isDefault && byte < kDefaultMarker)
                byte += kDefaultMarker;
        } else {
            // For example, marking a file whose byte is 3 writes 130, and unmarking 130 writes 3.
            newDefault = value.toBool();
            if (newDefault && byte < kDefaultMarker)
                byte = starsOf(byte) + kDefaultMarker;
            else if (!newDefault && byte >= kMarkedFrom)
                byte = starsOf(byte); // an unmarked file never reads as marked again
        }
        // The file first: the item shows only what the file holds.
        if (!writeRating(absolutePathOf(item), byte))
            return false;
        // A rating change leaves IsDefault in memory as it is; only the IsDefault column stores
        // both values.
        ok = item->setData(CalDataItem::UserRating, byte, role);
        if (column == CalDataItem::IsDefault)
            ok = item->setData(CalDataItem::IsDefault, newDefault, role) && ok;
    } else {
        ok = item->setData(column, value, role);
    }
    if (!ok)
        return false;
    // The whole row is announced because the default flag sets the font of every column.
    emit dataChanged(this->index(index.row(), 0, index.parent()),
                     this->index(index.row(), CalDataItem::ColumnCount - 1, index.parent()));
    return true;
}

// ---- look-ups -----------------------------------------------------------------------------

QModelIndex CalibrationModel::getCalTypeIndex(UniversalCalibrationType type, int column) const {
    // Searches the type rows one by one by their stored type value, and builds the index for the
    // column asked.
    for (int r = 0; r < m_root->childCount(); ++r)
        if (m_root->child(r)->data(0, Qt::UserRole).toInt() == static_cast<int>(type))
            return index(r, column);
    return QModelIndex();
}

QModelIndex CalibrationModel::getSerialIndex(const QModelIndex& typeIndex, int serial, int column) const {
    if (!typeIndex.isValid())
        return QModelIndex();
    // Moved to column 0, since only column 0 has children in this model.
    const QModelIndex parent = typeIndex.sibling(typeIndex.row(), 0);
    CalBaseItem* typeItem = itemFromIndex(parent);
    // Serial items store an int in column 0, so the display and user roles give the same value.
    for (int r = 0; r < typeItem->childCount(); ++r)
        if (typeItem->child(r)->data(0, Qt::DisplayRole).toInt() == serial)
            return index(r, column, parent);
    return QModelIndex();
}

QModelIndex CalibrationModel::getCalIndex(const QModelIndex& serialIndex, const QString& filePath, int column) const {
    if (!serialIndex.isValid())
        return QModelIndex();
    const QModelIndex parent = serialIndex.sibling(serialIndex.row(), 0);
    CalBaseItem* serialItem = itemFromIndex(parent);
    const QString name = QFileInfo(filePath).fileName();
    // Matched by file name alone, since every file is looked up in the calibration folder.
    for (int r = 0; r < serialItem->childCount(); ++r)
        if (serialItem->child(r)->data(CalDataItem::FileName, Qt::UserRole).toString() == name)
            return index(r, column, parent);
    return QModelIndex();
}

QModelIndex CalibrationModel::getDefaultCalIndex(const QModelIndex& serialIndex, int column) const {
    if (!serialIndex.isValid())
        return QModelIndex();
    const QModelIndex parent = serialIndex.sibling(serialIndex.row(), 0);
    CalBaseItem* serialItem = itemFromIndex(parent);
    const QString d = serialItem->data(1, Qt::UserRole).toString();
    if (d.isEmpty())
        return QModelIndex();
    // Compared in the same absolute form that markDefaultInMemory stores in column 1.
    for (int r = 0; r < serialItem->childCount(); ++r)
        if (absolutePathOf(serialItem->child(r)) == d)
            return index(r, column, parent);
    return QModelIndex();
}

QString CalibrationModel::getDefaultCalPath(UniversalCalibrationType type, int serial) const {
    // A missing level gives an invalid index down the chain, which ends as an empty path. Column 1
    // of a file row is its file name, which the last step joins to the folder.
    const QModelIndex def = getDefaultCalIndex(getSerialIndex(getCalTypeIndex(type, 0), serial, 1), 1);
    if (!def.isValid())
        return QString();
    return m_calDir.absoluteFilePath(def.data(Qt::UserRole).toString());
}

QString CalibrationModel::getDefaultRxCalPath(ReceiverTypes type, int serial) const {
    // The flag picks the family: false for receiver calibrations and true for sensor ones, as the
    // two callers use it.
    return getDefaultCalPath(UniversalCalReader::getCalTypeFromRecType(type, false), serial);
}

QString CalibrationModel::getDefaultSensorCalPath(ReceiverTypes type, int serial) const {
    return getDefaultCalPath(UniversalCalReader::getCalTypeFromRecType(type, true), serial);
}

bool CalibrationModel::defaultCalExists(int serial, UniversalCalibrationType type) const {
    return getDefaultCalIndex(getSerialIndex(getCalTypeIndex(type, 0), serial, 0), 0).isValid();
}

bool CalibrationModel::defaultRxCalExists(ReceiverTypes type, int serial) const {
    return !getDefaultRxCalPath(type, serial).isEmpty();
}

bool CalibrationModel::defaultSensCalExists(ReceiverTypes type, int serial) const {
    return !getDefaultSensorCalPath(type, serial).isEmpty();
}

int CalibrationModel::getNumCalibrationsOfType(UniversalCalibrationType type) const {
    const QModelIndex t = getCalTypeIndex(type, 0);
    // A missing type counts as zero. The count is of the serial rows under the type, not of the
    // files.
    return t.isValid() ? rowCount(t) : 0;
}

// Walks every type and serial row; the path must match exactly, in the absolute form that
// absolutePathOf builds.
bool CalibrationModel::calInModel(const QString& filePath) const {
    for (int t = 0; t < m_root->childCount(); ++t) {
        CalBaseItem* typeItem = m_root->child(t);
        for (int s = 0; s < typeItem->childCount(); ++s) {
            CalBaseItem* serialItem = typeItem->child(s);
            for (int f = 0; f < serialItem->childCount(); ++f)
                if (absolutePathOf(serialItem->child(f)) == filePath)
                    return true;
        }
    }
    return false;
}

bool CalibrationModel::dirHasCals(const QString& folderPath) const {
    // Decides whether a renamed folder is worth refilling from; only .scal and .rxcal files count.
    return !QDir(folderPath).entryList({"*.scal", "*.rxcal"}, QDir::Files).isEmpty();
}

bool CalibrationModel::isSupportedCalFile(const QString& filePath) const {
    if (isLegacySuffix(filePath))
        return false;
    // The reader opens the file here and may throw, which addCalibrationFiles catches and reports
    // as an unreadable file.
    UniversalCalReader reader(filePath.toStdString());
    return !isLegacyFamily(reader.calibrationType);
}

// ---- entering files -----------------------------------------------------------------------

QModelIndex CalibrationModel::appendItem(CalBaseItem* item, const QModelIndex& parent) {
    CalBaseItem* parentItem = itemFromIndex(parent);
    const int row = parentItem->childCount();
    // Views are told before and after the append, so rows appear in place without a reset.
    beginInsertRows(parent, row, row);
    parentItem->appendChild(item);
    endInsertRows();
    return index(row, 0, parent);
}

void CalibrationModel::fillDataItem(CalBaseItem* item, const QString& filePath, UniversalCalReader& r) const {
    const int e = Qt::EditRole;
    item->setData(CalDataItem::FileType, toQVariant(r.value("FileType")), e);
    item->setData(CalDataItem::FileName, QFileInfo(filePath).fileName(), e);
    // The version is read straight from the header's second byte, not by field name.
    item->setData(CalDataItem::FileVersion, static_cast<int>(r.header[1]), e);
    item->setData(CalDataItem::HeaderLength, toQVariant(r.value("HeaderLength")), e);
    item->setData(CalDataItem::Timestamp, toQVariant(r.value("Timestamp(UTC)")), e);
    item->setData(CalDataItem::RxSerial, textOf(r, "InstSerial"), e);
    item->setData(CalDataItem::RxType, toQVariant(r.value("ReceiverType")), e);
    item->setData(CalDataItem::TimingSerial, textOf(r, "TimingSerial"), e);
    item->setData(CalDataItem::TimingHardwareVer, textOf(r, "TimingHardwareVer"), e);
    item->setData(CalDataItem::TimingSoftwareVer, textOf(r, "TimingMicrowareVer"), e);
    item->setData(CalDataItem::SensorSerial, textOf(r, "SensorSerial"), e);
    item->setData(CalDataItem::SensorTypeId, static_cast<int>(r.sensorType), e);
    item->setData(CalDataItem::CustomSensorCode, textOf(r, "CustomSensorCode"), e);
    item->setData(CalDataItem::SensorHardwareVer, textOf(r, "SensorHardwareVer"), e);
    item->setData(CalDataItem::SensorFirmwareVer, textOf(r, "SensorFirmwareVer"), e);
    item->setData(CalDataItem::SensorConfigFingerprint, textOf(r, "SensorConfigFingerprint"), e);
    item->setData(CalDataItem::CalType, QVariant::fromValue(r.calibrationType), e);
    item->setData(CalDataItem::HeaderCalType, toQVariant(r.value("CalibrationType")), e);
    // Cleared on every fill; enterCal decides the default again afterwards.
    item->setData(CalDataItem::IsDefault, false, e);
    item->setData(CalDataItem::NearestCity, QStringLiteral("N/A"), e);
    item->setData(CalDataItem::TimeZone, QStringLiteral("N/A"), e);
    // Order matters here. CalType and the N/A city and zone are stored before the coordinates,
    // because storing latitude or longitude makes CalDataItem read the type and both coordinates.
    // On a fresh item, the latitude store finds no longitude and leaves N/A, and the longitude
    // store then does the lookup.
    item->setData(CalDataItem::Latitude, toQVariant(r.value("Latitude")), e);
    item->setData(CalDataItem::Longitude, toQVariant(r.value("Longitude")), e);
    item->setData(CalDataItem::Altitude, toQVariant(r.value("Altitude")), e);
    item->setData(CalDataItem::CalStatus, toQVariant(r.value("CalStatus")), e);
    item->setData(CalDataItem::CombFilter, toQVariant(r.value("KVR4ECombFilter")), e);
    item->setData(CalDataItem::NumChannelsOrAxes, toQVariant(r.value("NumberOfConfigChannelsOrAxes")), e);
    // Stores the raw byte, default marker included.
    item->setData(CalDataItem::UserRating, toQVariant(r.value("UserRating")), e);
}

// Changes memory only: no file is written and the rating byte stays as it was, so a file can show
// as default while its byte carries no marker.
void CalibrationModel::markDefaultInMemory(const QModelIndex& index) {
    const QModelIndex serial = index.parent();
    const QModelIndex old = getDefaultCalIndex(serial, 0);
    // The earlier default is unset first, so at most one file of the serial shows as default in
    // memory.
    if (old.isValid() && old.row() != index.row()) {
        itemFromIndex(old)->setData(CalDataItem::IsDefault, false, Qt::EditRole);
        emit dataChanged(old, this->index(old.row(), CalDataItem::ColumnCount - 1, serial));
    }
    CalBaseItem* item = itemFromIndex(index);
    itemFromIndex(serial)->setData(1, absolutePathOf(item), Qt::EditRole);
    item->setData(CalDataItem::IsDefault, true, Qt::EditRole);
    emit dataChanged(this->index(index.row(), 0, serial),
                     this->index(index.row(), CalDataItem::ColumnCount - 1, serial));
}

bool CalibrationModel::enterCal(const QString& filePath, UniversalCalReader& reader, RxSerialList& rxSerials) {
    const UniversalCalibrationType type = reader.calibrationType;
    // Legacy families are not entered and report false; every other file reports true.
    if (isLegacyFamily(type))
        return false;
    const bool rx = isRxCal(type);
    // Receiver files group under the instrument serial and sensor files under the sensor serial;
    // text that is not a number groups as 0.
    const int serial = (rx ? textOf(reader, "InstSerial") : textOf(reader, "SensorSerial")).toInt();
    // Collected for the rxCalsUpdated signal; the same serial may appear more than once.
    if (rx)
        rxSerials.append(qMakePair(serial, type));

    // Missing type and serial rows are created on the way down, each announced as it is appended.
    QModelIndex typeIndex = getCalTypeIndex(type, 0);
    if (!typeIndex.isValid()) {
        auto* item = new CalTypeItem(m_root);
        item->setData(0, QVariant::fromValue(type), Qt::EditRole);
        typeIndex = appendItem(item, QModelIndex());
    }
    QModelIndex serialIndex = getSerialIndex(typeIndex, serial, 0);
    if (!serialIndex.isValid()) {
        auto* item = new CalSerialItem(itemFromIndex(typeIndex));
        item->setData(0, serial, Qt::EditRole);
        item->setData(1, QString(), Qt::EditRole);
        serialIndex = appendItem(item, typeIndex);
    }
    CalBaseItem* serialItem = itemFromIndex(serialIndex);

    QModelIndex fileIndex = getCalIndex(serialIndex, filePath, 0);
    // Re-entering a file already in the tree refreshes its columns in place instead of adding a
    // second row.
    if (fileIndex.isValid()) {
        fillDataItem(itemFromIndex(fileIndex), filePath, reader);
        emit dataChanged(fileIndex, index(fileIndex.row(), CalDataItem::ColumnCount - 1, serialIndex));
    } else {
        auto* item = new CalDataItem(serialItem);
        fillDataItem(item, filePath, reader);
        fileIndex = appendItem(item, serialIndex);
    }
    CalBaseItem* fileItem = itemFromIndex(fileIndex);
    const QString absPath = absolutePathOf(fileItem);

    const int r = fileItem->data(CalDataItem::UserRating, Qt::UserRole).toInt();
    const QString d = serialItem->data(1, Qt::UserRole).toString();
    // An unmarked file becomes default only when its serial has none or it is that default
    // already. For example, the first file entered for a new serial always becomes the default in
    // memory.
    if (r < kMarkedFrom) {
        if (d.isEmpty() || d == absPath)
            markDefaultInMemory(fileIndex);
    } else if (d.isEmpty() || d == absPath) {
        // A marked file takes over an empty slot the same way.
        markDefaultInMemory(fileIndex);
    } else if (isProjectCalDir()) {
        // The file marked last wins, and the previous default is unmarked in its file.
        bool written = false;
        try {
            written = setDefaultCal(fileIndex);
        } catch (const std::exception& e) {
            qWarning().noquote() << "Could not rewrite the default marker for" << absPath << ":" << e.what();
        }
        if (!written)
            markDefaultInMemory(fileIndex);
    } else {
        // Viewing a recording's or a site's folder never rewrites its files.
        markDefaultInMemory(fileIndex);
    }

    if (rx) {
        const std::list<std::string> tags = reader.axisOrChannelList();
        int i = 0;
        // Channel rows are reused by position and renamed, and only the extra ones are created.
        for (const std::string& tag : tags) {
            if (!fileItem->child(i))
                appendItem(new CalChanItem(fileItem), fileIndex);
            fileItem->child(i)->setData(0, QString::fromStdString(tag), Qt::EditRole);
            ++i;
        }
        if (fileItem->childCount() > i) {
            // A file replaced by one with fewer channels keeps no stale tags.
            beginRemoveRows(fileIndex, i, fileItem->childCount() - 1);
            while (fileItem->childCount() > i)
                delete fileItem->takeChild(fileItem->childCount() - 1);
            endRemoveRows();
        }
    }
    return true;
}

void CalibrationModel::insertCal(const QString& filePath) {
    insertCals({filePath});
}

void CalibrationModel::insertCals(const QStringList& filePaths) {
    RxSerialList rxSerials;
    for (const QString& path : filePaths) {
        // Other suffixes are dropped silently, which lets the folder signals pass every file
        // through here.
        if (!isEnteredSuffix(path))
            continue;
        try {
            // A fresh reader is made for each file; its constructor reads the file and may throw.
            UniversalCalReader reader(path.toStdString());
            enterCal(path, reader, rxSerials);
        } catch (const std::exception& e) {
            // One unreadable file must not hide the others of the folder.
            qWarning().noquote() << "Skipping calibration file" << path << ":" << e.what();
        }
    }
    // Emitted even when nothing was entered.
    emit calibrationsAdded();
    if (!rxSerials.isEmpty())
        emit rxCalsUpdated(rxSerials);
}

void CalibrationModel::populateModel() {
    // Files are entered one by one in the folder's own order, so among several unmarked files of a
    // new serial, the first listed becomes its default.
    for (const QString& name : m_calDir.entryList({"*.rxcal", "*.scal"}, QDir::Files, QDir::Unsorted))
        insertCal(m_calDir.absoluteFilePath(name));
    // Marks the folder as read, so readFolderNow does not read it again.
    m_folderRead = true;
}

void CalibrationModel::readFolderNow() {
    if (m_folderRead)
        return;
    // Set before the work, so a call made while files are being entered returns at once.
    m_folderRead = true;
    QStringList unlisted;
    // Sorted by name, so here the alphabetically first unmarked file of a serial without a default
    // becomes that default.
    for (const QString& name : m_calDir.entryList(QDir::Files, QDir::Name)) {
        const QString path = m_calDir.absoluteFilePath(name);
        if (isEnteredSuffix(path) && !calInModel(path))
            unlisted << path;
    }
    if (!unlisted.isEmpty())
        insertCals(unlisted);
}

// ---- defaults -----------------------------------------------------------------------------

bool CalibrationModel::setDefaultCal(const QModelIndex& index) {
    // Any column of the file row is accepted.
    const QModelIndex fileIndex = index.sibling(index.row(), 0);
    CalBaseItem* item = itemFromIndex(fileIndex);
    if (!fileIndex.isValid() || item->level() != CalBaseItem::DataLevel)
        return false;
    const QModelIndex serialIndex = fileIndex.parent();
    CalBaseItem* serialItem = itemFromIndex(serialIndex);

    // Asked in the IsDefault column, so the setData below takes the default branch and unmarks the
    // old file's rating byte on disk.
    const QModelIndex old = getDefaultCalIndex(serialIndex, CalDataItem::IsDefault);
    if (old.isValid() && old.row() != fileIndex.row()) {
        // Nothing has changed yet when this write fails, so returning false leaves the tree as it
        // was.
        if (!setData(old, false, Qt::EditRole))
            return false;
    }
    // No default while the new one is not yet written, so memory never claims what the files do not.
    serialItem->setData(1, QString(), Qt::EditRole);
    // If the new file cannot be written, the serial is left with no default, since the old one is
    // already unmarked on disk; listeners still hear of the change.
    if (!setData(fileIndex.sibling(fileIndex.row(), CalDataItem::IsDefault), true, Qt::EditRole)) {
        emit defaultCalChanged();
        return false;
    }
    // Only now does the serial store the path, once the file holds the marker.
    serialItem->setData(1, absolutePathOf(item), Qt::EditRole);
    emit dataChanged(serialIndex.sibling(serialIndex.row(), 0),
                     serialIndex.sibling(serialIndex.row(), CalDataItem::ColumnCount - 1));
    emit defaultCalChanged();
    return true;
}

// ---- removing -----------------------------------------------------------------------------

void CalibrationModel::removeItemRow(const QModelIndex& index) {
    const QModelIndex parent = index.parent();
    CalBaseItem* parentItem = itemFromIndex(parent);
    beginRemoveRows(parent, index.row(), index.row());
    // Takes the child out between the begin and end calls, then deletes it together with its own
    // children.
    delete parentItem->takeChild(index.row());
    endRemoveRows();
}

bool CalibrationModel::removeCalibration(const QModelIndex& index) {
    const QModelIndex fileIndex = index.sibling(index.row(), 0);
    CalBaseItem* item = itemFromIndex(fileIndex);
    if (!fileIndex.isValid() || item->level() != CalBaseItem::DataLevel)
        return false;
    // Type, serial and default flag are read before the row goes, because the item is deleted with
    // it.
    const UniversalCalibrationType type =
        static_cast<UniversalCalibrationType>(item->data(CalDataItem::CalType, Qt::UserRole).toInt());
    const bool rx = isRxCal(type);
    const int rxSerial = item->data(CalDataItem::RxSerial, Qt::UserRole).toString().toInt();
    const bool wasDefault = item->data(CalDataItem::IsDefault, Qt::UserRole).toBool();

    // Kept as a persistent index, so it still points at the serial row after the file row is
    // removed.
    QPersistentModelIndex serialIndex(fileIndex.parent());
    removeItemRow(fileIndex);

    CalBaseItem* serialItem = itemFromIndex(serialIndex);
    if (serialItem->childCount() > 0 && wasDefault) {
        // The promoted file is the one with the highest rating byte, and ties go to the first row.
        // A byte that already carries the marker wins, for example 129 over 3.
        int best = 0;
        for (int r = 1; r < serialItem->childCount(); ++r)
            if (serialItem->child(r)->data(CalDataItem::UserRating, Qt::UserRole).toInt() >
                serialItem->child(best)->data(CalDataItem::UserRating, Qt::UserRole).toInt())
                best = r;
        const QModelIndex promoted = this->index(best, 0, serialIndex);
        bool written = false;
        try {
            written = setDefaultCal(promoted);
        } catch (const std::exception& e) {
            qWarning().noquote() << "Could not mark the new default calibration:" << e.what();
        }
        // If writing the files fails or throws, the promoted file is still shown as default.
        if (!written)
            markDefaultInMemory(promoted);
    } else if (serialItem->childCount() == 0) {
        // An emptied serial row is removed, and so is its type row once that is empty too.
        QPersistentModelIndex typeIndex(serialIndex.parent());
        removeItemRow(serialIndex);
        if (rowCount(typeIndex) == 0)
            removeItemRow(typeIndex);
    }
    emit calibrationsRemoved();
    // Sent for the removed file's receiver serial, whether or not that file was the default.
    if (rx)
        emit rxCalsUpdated({qMakePair(rxSerial, type)});
    return true;
}

bool CalibrationModel::removeCalibration(const QString& filePath) {
    return removeCalibrations({filePath});
}

bool CalibrationModel::removeCalibrations(const QStringList& filePaths) {
    bool ok = true;
    for (const QString& path : filePaths) {
        QModelIndex found;
        // The outer loops stop once a match is found; an unknown path is skipped without changing
        // the result.
        for (int t = 0; t < m_root->childCount() && !found.isValid(); ++t) {
            const QModelIndex typeIndex = index(t, 0);
            for (int s = 0; s < rowCount(typeIndex) && !found.isValid(); ++s) {
                const QModelIndex serialIndex = index(s, 0, typeIndex);
                for (int f = 0; f < rowCount(serialIndex); ++f) {
                    if (absolutePathOf(itemFromIndex(index(f, 0, serialIndex))) == path) {
                        found = index(f, 0, serialIndex);
                        break;
                    }
                }
            }
        }
        // ok stays false once any removal has failed.
        if (found.isValid())
            ok = removeCalibration(found) && ok;
    }
    return ok;
}

bool CalibrationModel::removeCalibrationFile(const QString& filePath) {
    // Deletes only the file; the tree is not changed here.
    QFile file(filePath);
    if (!file.remove()) {
        qWarning().noquote() << "Could not delete the calibration file" << filePath << ":" << file.errorString();
        return false;
    }
    return true;
}

// ---- following the folder -----------------------------------------------------------------

void CalibrationModel::populateCalibrationItems(const QModelIndex& parent, int first, int last) {
    QStringList paths;
    for (int r = first; r <= last; ++r) {
        // Row numbers refer to the mirror, not to this model, so the paths are read through the
        // mirror.
        const QString path = m_fsModel->filePath(m_fsModel->index(r, 0, parent));
        // Files already in the tree are left out.
        if (!calInModel(path))
            paths << path;
    }
    insertCals(paths);
}

void CalibrationModel::removeCalibrationItems(const QModelIndex& parent, int first, int last) {
    QStringList paths;
    for (int r = first; r <= last; ++r)
        paths << m_fsModel->filePath(m_fsModel->index(r, 0, parent));
    // Paths that are not in the tree, such as other kinds of file, are skipped by
    // removeCalibrations.
    removeCalibrations(paths);
}

void CalibrationModel::clearTree() {
    beginResetModel();
    // Uses a reset instead of row removals, since the whole tree goes at once.
    m_root->deleteChildren();
    endResetModel();
}

void CalibrationModel::calDirRemoved(const QString& path) {
    // Only the calibration folder itself matters; other folders under the watched parent are
    // ignored.
    if (path == m_calDir.absolutePath())
        clearTree();
}

void CalibrationModel::calDirRenamed(const QString&, const QString& newPath) {
    // A folder renamed to something without calibration files leaves the tree as it was.
    if (!dirHasCals(newPath))
        return;
    // Entering announces its own rows, so the tree is emptied first and filled afresh.
    clearTree();
    // The tree is refilled only when the new path is the model's own folder path; otherwise it
    // stays empty.
    if (newPath == m_calDir.absolutePath())
        populateModel();
}

void CalibrationModel::calDirAdded(const QString& path) {
    // Treated as a rename to the same path, so the tree is refilled only when the folder has
    // calibration files.
    if (path == m_calDir.absolutePath())
        calDirRenamed(QString(), path);
}

// ---- import -------------------------------------------------------------------------------

bool CalibrationModel::addCalibrationFile(const QString& filePath) {
    return addCalibrationFiles({filePath});
}

bool CalibrationModel::copyReplacing(const QString& source, const QString& target, QString& error) {
    // Copy beside the target first, so a failed copy leaves the old file as it was.
    QTemporaryFile tmp(m_calDir.absoluteFilePath(QStringLiteral(".import-XXXXXX.tmp")));
    if (!tmp.open()) {
        error = tmp.errorString();
        return false;
    }
    const QString tmpPath = tmp.fileName();
    // Closed and removed so the name is free, since QFile::copy does not overwrite an existing
    // file.
    tmp.close();
    tmp.remove();
    QFile in(source);
    if (!in.copy(tmpPath)) {
        error = in.errorString();
        QFile::remove(tmpPath);
        return false;
    }
    // The rename puts the copy in place of the target in one step. On failure the errno text is
    // reported and the copy is removed.
    if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(target).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tmpPath);
        return false;
    }
    return true;
}

bool CalibrationModel::addCalibrationFiles(QStringList filePaths) {
    // Copies into the folder must not reach the mirror's row signals; instead, each copied file is
    // entered directly by insertCal below. The block lasts until return, dialogs included.
    SignalBlock block(m_fsModel);
    MessageBoxPresenter* boxes = VtExceptionHandler::presenter();

    bool kvr4eFound = false;
    QStringList ownFolder;
    QStringList unreadable;
    // Iterates over a copy because filePaths shrinks inside the loop; removeAll also drops any
    // duplicates of a path.
    const QStringList all = filePaths;
    for (const QString& path : all) {
        bool supported = true;
        try {
            supported = isSupportedCalFile(path);
        } catch (const std::exception& e) {
            qWarning().noquote() << "Cannot import the calibration file" << path << ":" << e.what();
            unreadable << QFileInfo(path).fileName();
            filePaths.removeAll(path);
            continue;
        }
        if (!supported) {
            kvr4eFound = true;
            filePaths.removeAll(path);
        }
        // A file that is both unsupported and inside the folder is counted in both lists.
        if (QFileInfo(path).absoluteDir() == QDir(m_calDir.absolutePath())) {
            ownFolder << path;
            filePaths.removeAll(path);
        }
    }

    if (!ownFolder.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Invalid calibration files"),
                        tr("One or more calibrations were not added. Cannot import calibrations from the "
                           "project's own calibration directory.\n"),
                        QMessageBox::Ok);
        QString details = QStringLiteral("Failed to import the following calibrations:\n\n");
        for (const QString& p : ownFolder)
            details += QFileInfo(p).fileName() + "\n";
        box.setDetailedText(details);
        boxes->execBox(box);
    }
    if (kvr4eFound) {
        QString text = tr("Orvanta does not support adding KVR-4E calibrations");
        // The count is of the files left after filtering, before the overwrite question is asked.
        if (!filePaths.isEmpty())
            text += tr(".\n\nAttempted to copy %1 valid files.").arg(filePaths.size());
        QMessageBox box(QMessageBox::Information, QStringLiteral("KVR-4E calibration found"), text, QMessageBox::Ok);
        boxes->execBox(box);
    }

    // Paths whose names already exist in the folder are held back here unless the user agrees to
    // overwrite them.
    checkToOverwrite(filePaths);

    bool result = true;
    QStringList imported;
    for (const QString& path : filePaths) {
        // The target keeps the source's file name, so the copy replaces any same-named file in the
        // folder.
        const QString target = m_calDir.absoluteFilePath(QFileInfo(path).fileName());
        QString error;
        if (copyReplacing(path, target, error)) {
            imported << QFileInfo(target).fileName();
            insertCal(target);
        } else {
            qWarning().noquote() << "Could not import" << path << ":" << error;
            // Only a failed copy makes the result false; skipped, unsupported or declined files do
            // not.
            result = false;
        }
    }

    // A single file is named in the tray message, while several are only counted.
    if (imported.size() == 1)
        TrayMessageHook::push(tr("Finished"), tr("Imported %1").arg(imported.first()));
    else if (imported.size() > 1)
        TrayMessageHook::push(tr("Finished"), tr("Imported %1 calibration files").arg(imported.size()));

    if (!unreadable.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Unreadable calibration files"),
                        tr("%n calibration file(s) could not be read and were not imported.", "", unreadable.size()),
                        QMessageBox::Ok);
        box.setDetailedText(unreadable.join("\n"));
        boxes->execBox(box);
    }
    return result;
}

void CalibrationModel::checkToOverwrite(QStringList& filePaths) {
    QStringList pending;
    // Names already in the folder are moved from filePaths into pending, and the user is asked
    // about them one at a time.
    const QStringList all = filePaths;
    for (const QString& path : all) {
        if (m_calDir.exists(QFileInfo(path).fileName()) && filePaths.contains(path)) {
            filePaths.removeOne(path);
            pending << path;
        }
    }
    MessageBoxPresenter* boxes = VtExceptionHandler::presenter();
    while (!pending.isEmpty()) {
        const QString path = pending.first();
        const QString suffix = QFileInfo(path).suffix().toLower();
        // The suffix adds a kind word to the question; other suffixes add nothing.
        const QString kind = suffix == "scal" ? QStringLiteral(" sensor")
                             : suffix == "rxcal" ? QStringLiteral(" receiver")
                                                 : QString();
        const bool several = pending.size() > 1;
        QString text = tr("The following%1 calibration already exists in the project. Would you like to "
                          "overwrite it?\n\n%2")
                           .arg(kind, path);
        QMessageBox box;
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(tr("Calibration Exists"));
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        // The to-all buttons appear only while more than one file is pending.
        if (several)
            buttons |= QMessageBox::YesToAll | QMessageBox::NoToAll;
        box.setStandardButtons(buttons);
        if (several) {
            // Each to-all button shows how many files it would cover, for example Yes to All (3).
            for (QMessageBox::StandardButton b : {QMessageBox::YesToAll, QMessageBox::NoToAll})
                box.button(b)->setText(box.button(b)->text() + QStringLiteral(" (%1)").arg(pending.size()));
            QString details = QStringLiteral("The following %1 calibrations already exist in the project (%2):\n\n")
                                  .arg(pending.size())
                                  .arg(m_calDir.absolutePath());
            for (const QString& p : pending)
                details += QFileInfo(p).fileName() + "\n";
            box.setDetailedText(details);
            text += QStringLiteral("\n\nSee details for the list of pending calibrations.");
        }
        box.setText(text);
        const int answer = boxes->execBox(box);
        // Yes moves the first pending path back to filePaths and Yes to All moves them all. No to
        // All drops them all, and any other answer drops only the first.
        if (answer == QMessageBox::Yes) {
            filePaths << pending.takeFirst();
        } else if (answer == QMessageBox::YesToAll) {
            filePaths << pending;
            pending.clear();
        } else if (answer == QMessageBox::NoToAll) {
            pending.clear();
        } else {
            pending.removeFirst();
        }
    }
}
