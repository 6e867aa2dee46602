/*
 * Helper functions shared across the application. They give titles and messages for exception
 * codes and file errors, and texts for durations, coordinates, byte sizes, gains and enum values.
 * They also build time-zone labels, check and copy folders and files, look up sensorArray, handle
 * screen and plane geometry, convert lists, and cipher credential texts. No state is kept between
 * calls except a compiled folder-name pattern. The cipher reads its key from QSettings on every
 * call, and the Qt file-error message maps to an exception code and reuses the code-based message.
 */
#include "common/VeltropUtil.h"

#include "common/TimeMaskRange.h"

#include "vtlib/base/SensorType.h"
#include "vtlib/base/VtEncryption.h"
#include "vtlib/base/VtException.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QTemporaryFile>
#include <QTransform>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// strnlen stops the read at the field width, so a field with no terminating NUL is read only up to
// that width.
QString sensorText(const char* field, size_t width) {
    return QString::fromLatin1(field, int(strnlen(field, width)));
}

// The key from the settings; one of the wrong length would be read past its end by the
// library, so it falls back to the library's default.
QByteArray cipherKey() {
    const QByteArray key =
        QSettings()
            .value(VeltropUtil::CIPHER_KEY_SETTING, QString::fromLatin1(VT_DEFAULT_ENCRYPTION_KEY))
            .toString()
            .toLatin1();
    // The key is read fresh from the settings on every encrypt or decrypt call, and its length is
    // counted in Latin-1 bytes.
    if (key.size() != VT_ENCRYPTION_KEY_LENGTH) {
        qWarning() << "The cipher key setting" << VeltropUtil::CIPHER_KEY_SETTING << "does not hold"
                   << VT_ENCRYPTION_KEY_LENGTH << "characters; the default key is used.";
        return QByteArray(VT_DEFAULT_ENCRYPTION_KEY);
    }
    return key;
}

QColor statusColor(ItemStatus status) {
    // Statuses above ITEM_REJECTED take the ITEM_UNAPPROVED colour from STATUS_COLOR_NAMES.
    return QColor(VeltropUtil::STATUS_COLOR_NAMES[status <= ITEM_REJECTED ? status : ITEM_UNAPPROVED]);
}
} // namespace

// ---------------------------------------------------------------------------
// Error titles and file-error messages

QString VeltropUtil::getVtExceptionErrorFromCode(VtExceptionType type) {
    // Maps the numeric exception code to a translated title. Any code without a case, such as
    // anything above 34, gets the untranslated "Error".
    switch (static_cast<unsigned>(type)) {
    case 0:
        return QObject::tr("Logic Error");
    case 1:
        return QObject::tr("Domain Error");
    case 2:
        return QObject::tr("Invalid Argument Error");
    case 3:
        return QObject::tr("Invalid Length Error");
    case 4:
        return QObject::tr("Index Out Of Range");
    case 5:
        return QObject::tr("Runtime Error");
    case 6:
        return QObject::tr("Overflow Error");
    case 7:
        return QObject::tr("Underflow Error");
    case 8:
        return QObject::tr("Range Error");
    case 9:
        return QObject::tr("Channel Not Found");
    case 10:
        return QObject::tr("Invalid JSON tag");
    case 11:
        return QObject::tr("Invalid recmeta.json");
    case 12:
        return QObject::tr("Invalid Prameter");
    case 13:
        return QObject::tr("Invalid Data");
    case 14:
        return QObject::tr("Cannot Read/Write");
    case 15:
        return QObject::tr("Writing Failed");
    case 16:
        return QObject::tr("Reading Failed");
    case 17:
        return QObject::tr("Copy Failed");
    case 18:
        return QObject::tr("File Exists");
    case 19:
        return QObject::tr("Files Exist");
    case 20:
        return QObject::tr("Failed To Remove File");
    case 21:
        return QObject::tr("Failed to open file");
    case 22:
        return QObject::tr("Invalid Data File");
    case 23:
        return QObject::tr("Reading Failed");
    case 24:
        return QObject::tr("Writing Failed");
    case 25:
        return QObject::tr("Invalid directory");
    case 26:
        return QObject::tr("Open Orvanta Project Failed");
    case 27:
        return QObject::tr("UNKNOWN ERROR");
    case 29:
        return QObject::tr("Unidentified Sensor Type");
    case 30:
        return QObject::tr("Invalid Input");
    case 31:
        return QObject::tr("Sensor serial is not supported");
    case 32:
        return QObject::tr("Connection Failed");
    case 33:
        return QObject::tr("Unsupported Receiver");
    case 34:
        return QObject::tr("Processing Incomplete");
    default:
        return QStringLiteral("Error");
    }
}

std::string VeltropUtil::getExceptionFileErrorMsg(VtExceptionType type, QString path) {
    QString text;
    // Codes without a file message fall to the default and return the support text at once,
    // without the path; the others put path in place of %1. Some codes share one text: 15 with 24,
    // and 16 with 23.
    switch (static_cast<unsigned>(type)) {
    case 14:
        text =
            QObject::tr("An error occurred.\n\nEither you don't have permission to read/write to %1 or the "
                        "location is not accessible.");
        break;
    case 15:
    case 24:
        text = QObject::tr("An error occurred.\n\nEither you don't have permission to write to %1 or the "
                           "location is not writable.");
        break;
    case 16:
    case 23:
        text = QObject::tr("An error occurred.\n\nEither you don't have permission to read from %1 or the "
                           "location is not readable.");
        break;
    case 17:
        text = QObject::tr("An error occurred.\n\nEither you don't have permission to copy to %1 or the "
                           "location is not writable.");
        break;
    case 18:
        text = QObject::tr("An error occurred.\n\nThe file %1 already exists.");
        break;
    case 19:
        text = QObject::tr("An error occurred.\n\nThe following files already exist in the project:\n%1");
        break;
    case 20:
        text = QObject::tr("The file %1 could not be removed.\n\nEither you don't have permission to remove "
                           "this file, or the location is not accessible.");
        break;
    case 21:
        text = QObject::tr("An error occurred.\n\nThe file %1 does not exist.");
        break;
    case 22:
        text = QObject::tr("Failed to parse data in the file %1.\n\nThe file may be damaged or corrupted.");
        break;
    case 25:
        text = QObject::tr("An error occurred.\n\nThe directory %1 does not exist.");
        break;
    case 26:
        text = QObject::tr("This folder %1 is not a valid Orvanta project");
        break;
    default:
        return QObject::tr("An unknown error has occurred. Please contact Veltrop support").toStdString();
    }
    return text.arg(path).toStdString();
}

std::string VeltropUtil::getExceptionFileErrorMsg(QFileDevice::FileError error, QString path) {
    // The remove and file-exists branches pass an empty QString, so their texts carry no name
    // where %1 stood.
    switch (error) {
    case QFileDevice::ReadError:
        return getExceptionFileErrorMsg(VT_READING_FAILED, path);
    case QFileDevice::WriteError:
        return getExceptionFileErrorMsg(VT_WRITING_FAILED, path);
    case QFileDevice::RemoveError:
        return getExceptionFileErrorMsg(VT_FAILED_TO_REMOVE_FILE, QString());
    case QFileDevice::PermissionsError:
        return getExceptionFileErrorMsg(VT_CANNOT_READ_WRITE, path);
    case QFileDevice::CopyError:
        return getExceptionFileErrorMsg(VT_COPY_FAILED, path);
    default:
        // FILE_EXISTS_ERROR is tested only after the listed errors fail to match; every other
        // error gives the unknown-error text with the path.
        if (error == FILE_EXISTS_ERROR)
            return getExceptionFileErrorMsg(VT_FILE_EXISTS, QString());
        return getExceptionFileErrorMsg(VT_UNKNOWN_ERROR, path);
    }
}

VtExceptionType VeltropUtil::getExceptionTypeFromFileError(QFileDevice::FileError error) {
    // Groups errors as the message overload does, but ReadError and WriteError map to
    // VT_FILE_READING_FAILED and VT_FILE_WRITING_FAILED rather than VT_READING_FAILED and
    // VT_WRITING_FAILED.
    switch (error) {
    case QFileDevice::ReadError:
        return VT_FILE_READING_FAILED;
    case QFileDevice::WriteError:
        return VT_FILE_WRITING_FAILED;
    case QFileDevice::RemoveError:
        return VT_FAILED_TO_REMOVE_FILE;
    case QFileDevice::PermissionsError:
        return VT_CANNOT_READ_WRITE;
    case QFileDevice::CopyError:
        return VT_COPY_FAILED;
    default:
        return error == FILE_EXISTS_ERROR ? VT_FILE_EXISTS : VT_UNKNOWN_ERROR;
    }
}

QString VeltropUtil::getErrMsgFromCode(SaveJsonCode code) {
    // Codes 0 to 4 have their own texts; any other code reads "Unknown".
    switch (static_cast<unsigned>(code)) {
    case 0:
        return QObject::tr("Success");
    case 1:
        return QObject::tr("Recording not found");
    case 2:
        return QObject::tr("Read only");
    case 3:
        return QObject::tr("Write error");
    case 4:
        return QObject::tr("Invalid Index");
    default:
        return QObject::tr("Unknown");
    }
}

// ---------------------------------------------------------------------------
// Durations, coordinates, numbers

QString VeltropUtil::getDurationStr(qint64 seconds, bool withLabel) {
    // Picks units by size, prints only the nonzero parts and trims the trailing space. Examples:
    // 45 gives "45s", 125 gives "2m 5s", 3725 gives "1h 2m 5s" and 90061 gives "1d 1h 1m 1s".
    QString text;
    if (withLabel)
        text = QStringLiteral("Duration: ");

    qint64 days = 0, hours = 0, minutes = 0, secs = 0;
    // Each bound sits one minute or one hour above its unit, so 60 gives "60s", 3600 gives "60m"
    // and 86400 gives "24h". Zero or negative input gives an empty text, or with the label just
    // "Duration:".
    if (seconds < 61) {
        secs = seconds;
    } else if (seconds < 3660) {
        minutes = seconds / 60;
        secs = seconds % 60;
    } else if (seconds < 90000) {
        hours = seconds / 3600;
        minutes = (seconds / 60) % 60;
        secs = seconds % 60;
    } else {
        days = seconds / 86400;
        hours = (seconds / 3600) % 24;
        minutes = (seconds / 60) % 60;
        secs = seconds % 60;
    }
    if (days >= 1)
        text += QStringLiteral("%1d ").arg(days);
    if (hours >= 1)
        text += QStringLiteral("%1h ").arg(hours);
    if (minutes >= 1)
        text += QStringLiteral("%1m ").arg(minutes);
    if (secs >= 1)
        text += QStringLiteral("%1s").arg(secs);
    return text.trimmed();
}

QString VeltropUtil::getFormattedLatitudeCoord(double latitude) {
    // Zero is not positive and so prints as "0.000°S". Example: -33.8688 gives "33.869°S".
    return QString::number(std::fabs(latitude), 'f', 3) + QChar(0x00B0) +
           (latitude > 0 ? QStringLiteral("N") : QStringLiteral("S"));
}

QString VeltropUtil::getFormattedLongitudeCoord(double longitude) {
    // Same rule as for latitude: 0 prints with "W", and 151.2093 gives "151.209°E".
    return QString::number(std::fabs(longitude), 'f', 3) + QChar(0x00B0) +
           (longitude > 0 ? QStringLiteral("E") : QStringLiteral("W"));
}

QString VeltropUtil::geoCoordToTimeFormat(const QString& coordinate) {
    const QChar degree(0x00B0);
    // All three marks must be present, or the text comes back unchanged. Example: 12° 34' 56"
    // becomes 12:34:56, because the degree and minute marks are replaced only where a space
    // follows them.
    if (!coordinate.contains(degree) || !coordinate.contains('\'') || !coordinate.contains('"')) {
        qDebug() << "Wrong format passed in for geoCoordToTimeFormat, returning as is";
        return coordinate;
    }
    QString text = coordinate;
    text.replace(QString(degree) + ' ', QStringLiteral(":"));
    text.replace(QStringLiteral("' "), QStringLiteral(":"));
    text.remove('"');
    return text;
}

void VeltropUtil::convertBytesToHumanReadable(const qint64& bytes, double* value, QChar* unit) {
    constexpr qint64 kilo = 1024;
    constexpr qint64 mega = kilo * 1024;
    constexpr qint64 giga = mega * 1024;
    // Thresholds are powers of 1024. Below 1024 bytes neither *value nor *unit is written, so
    // callers keep whatever they preset. Example: 1536 gives 1.5 and 'k'.
    if (bytes > giga - 1) {
        *value = static_cast<double>(bytes) / giga;
        *unit = 'G';
    } else if (bytes > mega - 1) {
        *value = static_cast<double>(bytes) / mega;
        *unit = 'M';
    } else if (bytes >= kilo) {
        *value = static_cast<double>(bytes) / kilo;
        *unit = 'k';
    }
}

QString VeltropUtil::formatNumberWithDecimals(double value, int maxDecimals) {
    int decimals = 0;
    // Adds decimals until the value times 10^decimals reaches 1, up to maxDecimals. With
    // maxDecimals 3, 0.096 needs two (9.6) and 2.7 needs none, printing "3". Negative values never
    // reach 1, so they always get maxDecimals.
    while (decimals < maxDecimals && value * std::pow(10.0, decimals) < 1.0)
        ++decimals;
    QString text = QString::number(value, 'f', decimals);
    // Rounding up can end in a zero (0.096 -> 0.10); one decimal less says the same.
    if (decimals > 0 && text.endsWith('0'))
        text.chop(1);
    return text;
}

// ---------------------------------------------------------------------------
// Gains

int VeltropUtil::getGainFromIdx(const ChanGain& gain) {
    // Only the three enumerators have a gain; any other value logs a warning and returns -1.
    switch (gain) {
    case CHAN_GAIN_X1:
        return 1;
    case CHAN_GAIN_X4:
        return 4;
    case CHAN_GAIN_X16:
        return 16;
    }
    qWarning() << "An invalid gain index was passed..";
    return -1;
}

QString VeltropUtil::formatGainText(int gain, double attenuator, double preamp) {
    if (gain == 0)
        return QObject::tr("Not Available");
    // An attenuator below 1 or a preamp above 1 counts as on and joins the product. Example: gain
    // 4 with attenuator 0.1 and preamp 10 gives "0.1 x 10 x 4 = x4".
    const bool attOn = attenuator < 1.0;
    const bool preOn = preamp > 1.0;
    const QString g = QString::number(gain);
    if (attOn && preOn)
        return QStringLiteral("%1 x %2 x %3 = x%4")
            .arg(QString::number(attenuator), QString::number(preamp), g,
                 QString::number(gain * attenuator * preamp));
    if (attOn)
        return QStringLiteral("%1 x %2 = x%3")
            .arg(QString::number(attenuator), g, QString::number(gain * attenuator));
    if (preOn)
        return QStringLiteral("%1 x %2 = x%3")
            .arg(QString::number(preamp), g, QString::number(gain * preamp));
    return QStringLiteral("x%1").arg(gain);
}

QString VeltropUtil::formatGainTooltip(double attenuator, double preamp) {
    // NaN in either factor gives an empty tooltip; otherwise the on/off thresholds match
    // formatGainText.
    if (std::isnan(attenuator) || std::isnan(preamp))
        return QString();
    return QStringLiteral("Attenuator: %1, Preamp: %2")
        .arg(attenuator < 1.0 ? QStringLiteral("ON") : QStringLiteral("OFF"),
             preamp > 1.0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

// ---------------------------------------------------------------------------
// Names of types and states

QString VeltropUtil::getProcessTypeStringFromType(ProcessType type) {
    switch (type) {
    case PROCESS_ORTHOGONAL:
        return QObject::tr("Orthogonal");
    case PROCESS_PARALLEL:
        return QObject::tr("Parallel");
    case PROCESS_WHITE_NOISE:
        return QObject::tr("White Noise");
    case PROCESS_PARALLEL_WHITE_NOISE:
        return QObject::tr("Parallel White Noise");
    default:
        return QObject::tr("Unknown");
    }
}

QString VeltropUtil::getRobustAlgorithmNameFromType(RobustAlgorithm algorithm) {
    // This switch has no default, so values outside the four enumerators leave it and read
    // "Unknown".
    switch (algorithm) {
    case ROBUST_MULTIPLE_COHERENCE:
        return QObject::tr("Multiple Coherence");
    case ROBUST_RESISTIVITY_VARIANCE:
        return QObject::tr("Resistivity Variance");
    case ROBUST_PARTIAL_COHERENCE:
        return QObject::tr("Partial Coherence");
    case ROBUST_ORDINARY_COHERENCE:
        return QObject::tr("Ordinary Coherence");
    }
    return QObject::tr("Unknown");
}

QString VeltropUtil::recordingTypeToString(RecordingType type) {
    switch (type) {
    case REC_TYPE_MT:
        return QObject::tr("MT");
    case REC_TYPE_CSAMT:
        return QObject::tr("CSAMT");
    case REC_TYPE_JEX:
        return QObject::tr("JEX");
    case REC_TYPE_TDEM:
        return QObject::tr("TDEM");
    default:
        return QObject::tr("Unknown");
    }
}

QString VeltropUtil::getHzSourceType(HzType type) {
    switch (type) {
    case HZ_NONE:
        return QObject::tr("None");
    case HZ_PRIMARY_STATION:
        return QObject::tr("Primary Station");
    case HZ_MAGNETIC_STATION:
        return QObject::tr("Magnetic Station");
    }
    qWarning() << "attempted to parse invalid HzType";
    return QObject::tr("Unknown");
}

QStringList VeltropUtil::getLayoutGeometries(RecordingType type) {
    // TDEM and CSAMT have one geometry each; every other type, MT and JEX included, gets all
    // three.
    if (type == REC_TYPE_TDEM)
        return {QStringLiteral("TDEM")};
    if (type == REC_TYPE_CSAMT)
        return {QStringLiteral("Scalar CSAMT")};
    return {QStringLiteral("Orthogonal"), QStringLiteral("Parallel"), QStringLiteral("White Noise")};
}

QVariant VeltropUtil::statusData(int role, ItemStatus status) {
    // Background gets the colour and display gets the text. Other roles get an invalid QVariant,
    // so the view uses its defaults.
    if (role == Qt::BackgroundRole)
        return statusColor(status);
    if (role == Qt::DisplayRole) {
        switch (status) {
        case ITEM_APPROVED:
            return QObject::tr("Approved");
        case ITEM_REJECTED:
            return QObject::tr("Rejected");
        default:
            return QObject::tr("Unapproved");
        }
    }
    return QVariant();
}

QBrush VeltropUtil::getBrushFromStatus(ItemStatus status) {
    return QBrush(statusColor(status), Qt::SolidPattern);
}

ItemStatus VeltropUtil::getItemStatusFromName(QString name) {
    // The comparison ignores case; any other name, the empty one included, is unapproved.
    const QString lower = name.toLower();
    if (lower == QLatin1String("approved"))
        return ITEM_APPROVED;
    if (lower == QLatin1String("rejected"))
        return ITEM_REJECTED;
    return ITEM_UNAPPROVED;
}

// ---------------------------------------------------------------------------
// Setting codes of the legacy receiver

QString VeltropUtil::getKVR4EGainStr(int code) {
    // Only codes 0 to 2 are known; others log a warning and return "Err.".
    switch (code) {
    case 0:
        return QObject::tr("Low");
    case 1:
        return QObject::tr("Normal");
    case 2:
        return QObject::tr("High");
    }
    qWarning() << "error - invalid gain code:" << code;
    return QStringLiteral("Err.");
}

QString VeltropUtil::getKVR4ECouplingStr(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("DC");
    case 1:
        return QStringLiteral("AC");
    }
    qWarning() << "error - invalid AC/DC coupling code:" << code;
    return QStringLiteral("Err.");
}

QString VeltropUtil::getKVR4ELPFStr(int code) {
    // LPF codes run from 16 to 20; others return "Err.", logged only at debug level.
    switch (code) {
    case 16:
        return QObject::tr("Weakest");
    case 17:
        return QObject::tr("Weak");
    case 18:
        return QObject::tr("Medium");
    case 19:
        return QObject::tr("Strong");
    case 20:
        return QObject::tr("Strongest");
    }
    qDebug() << "error - invalid LPF code:" << code;
    return QStringLiteral("Err.");
}

QString VeltropUtil::getKVR4EPWLFilterStr(int code) {
    // Any nonzero code is taken as a frequency, so 50 gives "50Hz".
    if (code == 0)
        return QObject::tr("None");
    return QString::number(code) + QStringLiteral("Hz");
}

// ---------------------------------------------------------------------------
// Time zones

QString VeltropUtil::validateTimeZone(const QString& name) {
    // The name is checked as a Latin-1 zone id; an unknown id logs a warning and yields "UTC".
    if (QTimeZone::isTimeZoneIdAvailable(name.toLatin1()))
        return name;
    qWarning() << "GeonamesCity got an incompatible time zone name, fall back to UTC.";
    return QStringLiteral("UTC");
}

QString VeltropUtil::getLocalTimezoneName(QTimeZone zone, QString name, QDateTime when) {
    // The offset is taken at the given instant, so daylight saving counts. Example: 19800 s gives
    // "+05:30" and -12600 gives "-03:30". Minutes come from the remainder after whole hours, so
    // leftover seconds are dropped.
    const int offset = zone.offsetFromUtc(when);
    const int absOffset = std::abs(offset);
    return QStringLiteral("%1 (GMT %2%3:%4)")
        .arg(name, offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(absOffset / 3600, 2, 10, QChar('0'))
        .arg((absOffset % 3600) / 60, 2, 10, QChar('0'));
}

void VeltropUtil::qDebugShowDouble(const double& value) {
    // Prints 15 significant digits instead of the default 6.
    qDebug() << QString::number(value, 'g', 15);
}

QDebug operator<<(QDebug debug, const TimingModule_Status_t& status) {
    QDebugStateSaver saver(debug);
    // satCount is cast so that the quint8 prints as a number rather than a character.
    debug.nospace() << "TimingModule_Status_t("
                    << " StabilityIdx " << status.stabilityIdx << " SatCount "
                    << static_cast<unsigned>(status.satCount) << ")";
    return debug;
}

// ---------------------------------------------------------------------------
// Folders and files

bool VeltropUtil::isOrvantaDirectory(const QString& folder) {
    // A folder counts as a project when the marker file sits directly inside it.
    return QFile::exists(folder + QDir::separator() + PROJECT_MARKER_NAME);
}

bool VeltropUtil::isRecInOrvProject(const QString& recordingFolder) {
    QDir dir(recordingFolder);
    // The recording's parent must be the project folder; a path with no parent gives false.
    if (!dir.cdUp())
        return false;
    return QFile::exists(dir.absolutePath() + QDir::separator() + PROJECT_MARKER_NAME);
}

bool VeltropUtil::isDirNameRecordingFormat(QString name) {
    // The pattern is compiled once, on the first call, and shared by later calls.
    static const QRegularExpression pattern(QString::fromLatin1(RECORDING_FOLDER_PATTERN));
    return pattern.match(name).hasMatch();
}

bool VeltropUtil::isFileWritable(const QString& file) {
    QFile f(file);
    // Opening for read and write creates the file when it does not exist, and that file is left in
    // place afterwards.
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const bool writable = QFileInfo(file).isWritable();
    f.close();
    return writable;
}

bool VeltropUtil::isPathWritable(const QString& folder) {
    // A uniquely named probe: a user's own file is never opened, truncated or removed.
    QTemporaryFile probe(folder + QDir::separator() + QStringLiteral("orv_probe_XXXXXX.tmp"));
    // QTemporaryFile replaces XXXXXX with a unique part and deletes the probe when it goes out of
    // scope.
    if (!probe.open())
        return false;
    return QFileInfo(probe.fileName()).isWritable();
}

QString VeltropUtil::freePath(const QString& base) {
    QString path = base;
    // Suffixes start at 2 and are attached with no separator: if "run" exists the result is
    // "run2", then "run3", and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QString::number(n);
    return path;
}

bool VeltropUtil::copyFileToDirectory(QString file, QString folder, bool overwrite) {
    // Without overwrite, an existing target makes QFile::copy return false, since QFile::copy does
    // not replace files.
    if (file.isEmpty() || !QFile::exists(file))
        return false;
    const QString name = QFileInfo(file).fileName();
    const QString target = folder + QDir::separator() + name;
    if (overwrite && QFile::exists(target)) {
        // A target that cannot be removed throws rather than returning false.
        if (!QDir(folder).remove(name))
            throw VtException(getExceptionFileErrorMsg(VT_COPY_FAILED, QString()),
                              VT_LOCATION("common/VeltropUtil.cpp"), VT_COPY_FAILED);
    }
    return QFile::copy(file, target);
}

void VeltropUtil::removeForbiddenCharacters(QString& text) {
    // Every occurrence of each of the nine characters is removed, in place.
    for (const QChar c : {QChar('\\'), QChar('/'), QChar('*'), QChar(':'), QChar('<'), QChar('>'), QChar('?'),
                          QChar('|'), QChar('"')})
        text.remove(c);
}

QString VeltropUtil::stripWhiteSpace(const QString& text) {
    // simplified turns every whitespace run into one space, so removing spaces drops all
    // whitespace: " a\tb c " gives "abc".
    return text.simplified().remove(' ');
}

// ---------------------------------------------------------------------------
// Sensors

bool VeltropUtil::isSensorTypeIndexSupported(int index) {
    // Index 0 is excluded, as are SENSOR_TYPE_COUNT and anything above it.
    return index >= 1 && index < SENSOR_TYPE_COUNT;
}

int VeltropUtil::getSensorTypeFromName(const QString& name) {
    // Matches the commercial name exactly and case-sensitively; the first matching row wins,
    // otherwise SENSOR_UNKNOWN.
    for (const SensorInfo_S& row : sensorArray) {
        if (sensorText(row.commercialName, sizeof row.commercialName) == name)
            return row.id;
    }
    return SENSOR_UNKNOWN;
}

int VeltropUtil::getSensorTypeFromModel(const QString& model) {
    // A model text is the row's model number, possibly followed by a revision.
    for (const SensorInfo_S& row : sensorArray) {
        // Matches the trimmed model number as a prefix, and the first row in array order wins. A
        // model number that is a prefix of a longer one therefore claims it if it is listed first.
        if (model.startsWith(sensorText(row.modelNumber, sizeof row.modelNumber).trimmed()))
            return row.id;
    }
    return SENSOR_UNKNOWN;
}

bool VeltropUtil::digitalComEnabled(const QString& name) {
    // Unknown names give false.
    for (const SensorInfo_S& row : sensorArray) {
        if (sensorText(row.commercialName, sizeof row.commercialName) == name)
            return row.commsType == SENSOR_COMMS_DIGITAL;
    }
    return false;
}

QString VeltropUtil::deduceDetectedSensor(const QJsonObject& channel) {
    // Without a digital detection field, the recorded type name is returned as is. With one, a
    // missing analog reading takes precedence; otherwise the digital model picks the sensor, and
    // an unrecognised model falls back to the analog text.
    if (!channel.contains(QStringLiteral("model_detected_digital")))
        return channel.value(QStringLiteral("type_name_detected")).toString();
    const QString analog = channel.value(QStringLiteral("model_detected_analog")).toString();
    if (analog.isEmpty() || analog == QLatin1String(NOT_PRESENT_TEXT))
        return QString::fromLatin1(NOT_PRESENT_TEXT);
    const int type =
        getSensorTypeFromModel(channel.value(QStringLiteral("model_detected_digital")).toString());
    if (type == SENSOR_UNKNOWN)
        return analog;
    // The id from getSensorTypeFromModel is used directly as the sensorArray index.
    return sensorText(sensorArray[type].commercialName, sizeof sensorArray[type].commercialName);
}

// ---------------------------------------------------------------------------
// Screens and plane geometry

bool VeltropUtil::pointExistsInScreenGeometry(const QPoint& point) {
    QRect all;
    // The union is the bounding rectangle of all screens, so a point in a gap between screens of
    // different sizes also counts.
    for (const QScreen* screen : QGuiApplication::screens())
        all = all.united(screen->geometry());
    return all.contains(point);
}

void VeltropUtil::putWidgetToCenter(QWidget* widget, bool useSizeHint) {
    // A null or full-screen widget is left in place, as is one with no screen.
    if (!widget || widget->isFullScreen())
        return;
    const QSize size = useSizeHint ? widget->sizeHint() : widget->geometry().size();
    const QScreen* screen = widget->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Centres on the full screen geometry, taskbars included. Example: an 800x600 widget on a
    // 1920x1080 screen at 0,0 moves to 560,240.
    widget->move(area.left() + area.width() / 2 - size.width() / 2,
                 area.top() + area.height() / 2 - size.height() / 2);
}

QPointF VeltropUtil::translatePos(QPointF point, double angle, double distance) {
    const double radians = angle * M_PI / 180.0;
    // The angle works as a bearing: 0 steps along +y and 90 along +x. Example: from (0,0), angle
    // 90 and distance 10 give (10, about 0).
    return QPointF(point.x() + distance * std::sin(radians), point.y() + distance * std::cos(radians));
}

QPointF VeltropUtil::rotatePointAroundOrig(const QPointF& point, double angle) {
    QTransform transform;
    // Rotates about the origin in degrees. In Qt's y-down coordinates a positive angle turns
    // clockwise on screen, so (1,0) rotated by 90 becomes (0,1).
    transform.rotate(angle, Qt::ZAxis);
    return transform.map(point);
}

// ---------------------------------------------------------------------------
// Lists

QList<QVariant> VeltropUtil::getVariantListFromStringList(const QStringList& list) {
    QList<QVariant> result;
    result.reserve(list.size());
    for (const QString& s : list)
        result.append(QVariant(s));
    return result;
}

QStringList VeltropUtil::getStringListFromVariantList(const QList<QVariant>& list) {
    QStringList result;
    result.reserve(list.size());
    for (const QVariant& v : list)
        result.append(v.toString());
    return result;
}

void VeltropUtil::removeFromStringList(QStringList& list, const QStringList& toRemove) {
    // Every occurrence of each listed string is removed.
    for (const QString& s : toRemove)
        list.removeAll(s);
}

QList<QPersistentModelIndex> VeltropUtil::persistModelIndexList(const QList<QModelIndex>& indexes) {
    // Persistent indexes follow their rows through model changes, which the plain indexes passed
    // in do not.
    QList<QPersistentModelIndex> result;
    result.reserve(indexes.size());
    for (const QModelIndex& index : indexes)
        result.append(QPersistentModelIndex(index));
    return result;
}

int VeltropUtil::getNumCommonElements(const QStringList& a, const QStringList& b) {
    // Duplicates count once: {"a","a","b"} and {"a"} have 1 element in common.
    QSet<QString> sa(a.begin(), a.end());
    const QSet<QString> sb(b.begin(), b.end());
    return sa.intersect(sb).size();
}

bool VeltropUtil::duplicateSerialExist(const QList<int>& serials) {
    QSet<int> seen;
    // Zero serials are skipped, so several zeros never count as duplicates.
    for (int serial : serials) {
        if (serial == 0)
            continue;
        if (seen.contains(serial))
            return true;
        seen.insert(serial);
    }
    return false;
}

bool VeltropUtil::compareTimeMaskRange(const TimeMaskRange& a, const TimeMaskRange& b) {
    // Orders by start time only, as a less-than for sorting; curve and end time are ignored.
    return a.startTime < b.startTime;
}

// ---------------------------------------------------------------------------
// Cipher of credential texts and keys

const QString VeltropUtil::CIPHER_KEY_SETTING = QStringLiteral("Global/credentialCipherKey");

QString VeltropUtil::orv_vt_encrypt(QByteArray data) {
    // Empty input returns at once, before the key is read.
    if (data.isEmpty())
        return QString();
    const QByteArray key = cipherKey();
    // Sized for the whole input, however long: a key file is kept whole. constData() ends in
    // a NUL; an embedded zero byte ends the text earlier.
    std::vector<char> out(vt_encrypted_text_size(static_cast<size_t>(data.size())), 0);
    vt_encrypt(data.constData(), out.data(), key.constData());
    out.back() = '\0';
    // The result is read as UTF-8 up to the first NUL in out.
    return QString::fromUtf8(out.data());
}

QString VeltropUtil::orv_vt_decrypt(QString text) {
    const QByteArray in = text.toUtf8();
    const QByteArray key = cipherKey();
    // The plain text is shorter than the cipher text's Base64 form, so this holds any of it.
    std::vector<char> out(static_cast<size_t>(in.size()) + 1, 0);
    // out is one byte longer than the size passed, and that byte, zero from the fill, ends the
    // text.
    vt_decrypt(in.constData(), out.data(), out.size() - 1, key.constData());
    return QString::fromUtf8(out.data());
}
