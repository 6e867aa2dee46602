#pragma once

#include "common/ChanGain.h"
#include "common/HzType.h"
#include "common/ItemStatus.h"
#include "common/RecordingType.h"
#include "common/SaveJsonCode.h"
#include "common/TimingModule_Status_t.h"

#include "vtlib/base/VtExceptionType.h"
#include "vtlib/dsp/ProcessType.h"
#include "vtlib/engine/RobustAlgorithm.h"

#include <QBrush>
#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QDebug>
#include <QFileDevice>
#include <QJsonObject>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>

#include <string>

class QWidget;
struct TimeMaskRange;

// The application's static helpers: error texts, formatting, files and folders,
// sensors, screens, lists and the text wrapper of the library's cipher.
// The text and file functions keep no state and may run on any thread; the screen
// and widget functions belong to the GUI thread.
class VeltropUtil {
public:
    VeltropUtil() = delete;

    // Not a Qt code: a file that already exists. Within the range of Qt's enumeration (its
    // codes end at 14), since a value outside it cannot be held by one.
    static constexpr QFileDevice::FileError FILE_EXISTS_ERROR = static_cast<QFileDevice::FileError>(15);

    // Names, pattern and colours the whole application shares; the core's constants are made from these.
    static constexpr char PROJECT_MARKER_NAME[] = ".project";
    // Five-digit receiver serial, underscore, UTC start "yyyy-MM-dd-hhmmss".
    static constexpr char RECORDING_FOLDER_PATTERN[] =
        "^[0-9]{5,5}\\_[0-9]{4,4}\\-[0-9]{2,2}\\-[0-9]{2,2}\\-[0-9]{6,6}$";
    static constexpr char NOT_PRESENT_TEXT[] = "Not Present";
    // Indexed by ItemStatus: unapproved, approved, rejected.
    static constexpr const char* STATUS_COLOR_NAMES[3] = {"#FFE600", "#9ACD32", "#FF3D0D"};

    // --- Error titles and file-error messages ---
    static QString getVtExceptionErrorFromCode(VtExceptionType type);
    static std::string getExceptionFileErrorMsg(VtExceptionType type, QString path);
    static std::string getExceptionFileErrorMsg(QFileDevice::FileError error, QString path);
    static VtExceptionType getExceptionTypeFromFileError(QFileDevice::FileError error);
    static QString getErrMsgFromCode(SaveJsonCode code);

    // --- Durations, coordinates, numbers ---
    static QString getDurationStr(qint64 seconds, bool withLabel);
    static QString getFormattedLatitudeCoord(double latitude);
    static QString getFormattedLongitudeCoord(double longitude);
    static QString geoCoordToTimeFormat(const QString& coordinate);
    static void convertBytesToHumanReadable(const qint64& bytes, double* value, QChar* unit);
    static QString formatNumberWithDecimals(double value, int maxDecimals);

    // --- Gains ---
    static int getGainFromIdx(const ChanGain& gain);
    static QString formatGainText(int gain, double attenuator, double preamp);
    static QString formatGainTooltip(double attenuator, double preamp);

    // --- Names of types and states ---
    static QString getProcessTypeStringFromType(ProcessType type);
    static QString getRobustAlgorithmNameFromType(RobustAlgorithm algorithm);
    static QString recordingTypeToString(RecordingType type);
    static QString getHzSourceType(HzType type);
    static QStringList getLayoutGeometries(RecordingType type);
    static QVariant statusData(int role, ItemStatus status);
    static QBrush getBrushFromStatus(ItemStatus status);
    static ItemStatus getItemStatusFromName(QString name);

    // --- Setting codes of the legacy receiver ---
    static QString getKVR4EGainStr(int code);
    static QString getKVR4ECouplingStr(int code);
    static QString getKVR4ELPFStr(int code);
    static QString getKVR4EPWLFilterStr(int code);

    // --- Time zones ---
    static QString validateTimeZone(const QString& name);
    static QString getLocalTimezoneName(QTimeZone zone, QString name, QDateTime when);

    static void qDebugShowDouble(const double& value);

    // --- Folders and files ---
    static bool isOrvantaDirectory(const QString& folder);
    static bool isRecInOrvProject(const QString& recordingFolder);
    static bool isDirNameRecordingFormat(QString name);
    static bool isFileWritable(const QString& file);
    static bool isPathWritable(const QString& folder);
    // `base` itself, or `base` with 2, 3, ... appended: the first that names nothing yet.
    static QString freePath(const QString& base);
    static bool copyFileToDirectory(QString file, QString folder, bool overwrite);
    static void removeForbiddenCharacters(QString& text);
    static QString stripWhiteSpace(const QString& text);

    // --- Sensors (the library's built-in sensor table) ---
    static bool isSensorTypeIndexSupported(int index);
    static int getSensorTypeFromName(const QString& name);
    static int getSensorTypeFromModel(const QString& model);
    static bool digitalComEnabled(const QString& name);
    static QString deduceDetectedSensor(const QJsonObject& channel);

    // --- Screens and plane geometry ---
    static bool pointExistsInScreenGeometry(const QPoint& point);
    static void putWidgetToCenter(QWidget* widget, bool useSizeHint);
    static QPointF translatePos(QPointF point, double angle, double distance);
    static QPointF rotatePointAroundOrig(const QPointF& point, double angle);

    // --- Lists ---
    static QList<QVariant> getVariantListFromStringList(const QStringList& list);
    static QStringList getStringListFromVariantList(const QList<QVariant>& list);
    static void removeFromStringList(QStringList& list, const QStringList& toRemove);
    static QList<QPersistentModelIndex> persistModelIndexList(const QList<QModelIndex>& indexes);
    static int getNumCommonElements(const QStringList& a, const QStringList& b);
    static bool duplicateSerialExist(const QList<int>& serials);

    // Sort predicate of time masks: by start time.
    static bool compareTimeMaskRange(const TimeMaskRange& a, const TimeMaskRange& b);

    // --- Cipher of short credential texts (receiver configuration files) ---
    // The key is the setting CIPHER_KEY_SETTING (32 characters), by default the library's.
    static QString orv_vt_encrypt(QByteArray data);
    static QString orv_vt_decrypt(QString text);
    static const QString CIPHER_KEY_SETTING;
};

QDebug operator<<(QDebug debug, const TimingModule_Status_t& status);
