#pragma once

#include "vtlib/base/TimeSeriesConstants.h"

#include <QString>

// File and folder names, extensions, patterns, icons and colours shared by the whole application.
// Built once during static initialisation and never changed afterwards.

// The time-series extensions and the sample scale come from the processing library's header above.

// Session log: one file per program start, named by the local start time.
extern const QString LOG_DIR;
extern const QString LOG_FILE_PATH;

extern const QString PROJECT_MARKER_FILE;
// Five-digit receiver serial, underscore, UTC start "yyyy-MM-dd-hhmmss".
extern const QString RECORDING_DIR_REGEX;
extern const QString RECMETA_FILE;
extern const QString ORV_RECMETA_FILE;
extern const QString PROCESS_SITES_DIR;
extern const QString CALIBRATION_DIR;
extern const QString GROUPS_FILE;
extern const QString REC_FILTERS_FILE;
extern const QString PROJECT_SETTINGS_FILE;
extern const QString NOT_PRESENT;

extern const QString ICON_TICK;
extern const QString ICON_CROSS;
extern const QString ICON_EXCLAMATION;
extern const QString ICON_EXCLAMATION_RED;
extern const QString ICON_BATTERY_FULL;
extern const QString ICON_BATTERY;
extern const QString ICON_BATTERY_LOW;
extern const QString ICON_GROUP_SELECT;

// A site, workbench, configuration or file name: none of / \ * : < > | ? "
extern const QString VALID_NAME_REGEX;
extern const QString VALID_NAME_MESSAGE;

// Indexed by ItemStatus: 0 unapproved, 1 approved, 2 rejected.
extern const QString STATUS_COLORS[3];

extern const QString XP_FILE;
extern const QString PROCMETA_FILE;
extern const QString PLOT_CACHE_PREFIX;
extern const QString PNT_RESULT_PREFIX;
extern const QString BIN_EXTENSION;
extern const QString MASK_FILE;
extern const QString STACK_MASK_FILE;
extern const QString SITE_FILE_EXTENSION;
extern const QString SITE_ARCHIVE_EXTENSION;
extern const QString EDI_EXTENSION;
extern const QString PLT_EXTENSION;
extern const QString ODF_EXTENSION;
extern const QString PDF_EXTENSION;
extern const QString CSV_EXTENSION;
extern const QString KML_EXTENSION;
extern const QString USF_EXTENSION;
