/*
 * Defines the shared constant strings declared in the header. Several of them copy their values
 * from the common utility header so that both share one spelling.
 */
#include "core/VtConstants.h"

#include "common/VeltropUtil.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

// The folder is created by the first log write, not here.
const QString LOG_DIR =
    QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + QDir::separator() + ".orv_log";
// LOG_DIR is defined above in this same file, and definitions within one file initialise in order,
// so it is ready here. The start time is read once, so every write in a session goes to one file.
const QString LOG_FILE_PATH =
    LOG_DIR + QDir::separator() +
    QStringLiteral("orvanta_log_%1.txt").arg(QDateTime::currentDateTime().toString("yyyy_MM_dd_hhmmss"));

const QString PROJECT_MARKER_FILE = VeltropUtil::PROJECT_MARKER_NAME;
const QString RECORDING_DIR_REGEX = VeltropUtil::RECORDING_FOLDER_PATTERN;
const QString RECMETA_FILE = "recmeta.json";
const QString ORV_RECMETA_FILE = "orvanta_recmeta.json";
const QString PROCESS_SITES_DIR = "_process_sites";
const QString CALIBRATION_DIR = "_calibration_1";
const QString GROUPS_FILE = "groups";
const QString REC_FILTERS_FILE = "RecFilters";
const QString PROJECT_SETTINGS_FILE = "projectSettings.json";
const QString NOT_PRESENT = VeltropUtil::NOT_PRESENT_TEXT;

const QString ICON_TICK = ":/icons/fugue/tick.png";
const QString ICON_CROSS = ":/icons/fugue/cross.png";
const QString ICON_EXCLAMATION = ":/icons/fugue/exclamation.png";
const QString ICON_EXCLAMATION_RED = ":/icons/fugue/exclamation-red.png";
const QString ICON_BATTERY_FULL = ":/icons/fugue/battery-full.png";
const QString ICON_BATTERY = ":/icons/fugue/battery.png";
const QString ICON_BATTERY_LOW = ":/icons/fugue/battery-low.png";
const QString ICON_GROUP_SELECT = ":/icons/fugue/category-group-select.png";

const QString VALID_NAME_REGEX = "^[^/\\\\*:<>|?\"]+$";
const QString VALID_NAME_MESSAGE = "Cannot contain any of the characters: \n \\ / : * ? < > | \"";

// The three entries follow ItemStatus order: unapproved, approved, rejected.
const QString STATUS_COLORS[3] = {VeltropUtil::STATUS_COLOR_NAMES[0], VeltropUtil::STATUS_COLOR_NAMES[1],
                                  VeltropUtil::STATUS_COLOR_NAMES[2]};

const QString XP_FILE = "xp.bin";
const QString PROCMETA_FILE = "procmeta.json";
const QString PLOT_CACHE_PREFIX = "plot_cache_";
const QString PNT_RESULT_PREFIX = "pnt_result";
const QString BIN_EXTENSION = ".bin";
const QString MASK_FILE = "mask";
// Spelled out in full, it equals MASK_FILE followed by BIN_EXTENSION.
const QString STACK_MASK_FILE = "mask.bin";
const QString SITE_FILE_EXTENSION = ".vtsite";
const QString SITE_ARCHIVE_EXTENSION = ".vtzip";
const QString EDI_EXTENSION = ".edi";
const QString PLT_EXTENSION = ".plt";
const QString ODF_EXTENSION = ".odf";
const QString PDF_EXTENSION = ".pdf";
const QString CSV_EXTENSION = ".csv";
const QString KML_EXTENSION = ".kml";
const QString USF_EXTENSION = ".usf";
