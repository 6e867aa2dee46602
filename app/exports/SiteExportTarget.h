#pragma once

#include <QString>

class QWidget;

// What the MT, CSAMT and TDEM site export dialogs share: the count title of their site list and
// the question for the target file, asked under one remembered folder.
namespace SiteExportTarget {

// Context key under which the file chooser remembers the folder of all site exports.
extern const char* const contextKey;

// "Target Sites - (1 item to export)", "Target Sites - (3 items to export)".
QString countTitle(int count);
// "CSV Files (*.csv)".
QString fileFilter(const QString& fileTypeName, const QString& suffix);
// Asks for the target file; never asks before overwriting (the writers replace a file only when
// the new one is complete). Empty when the question was cancelled.
QString askFile(QWidget* parent, const QString& fileTypeName, const QString& startName, const QString& filter,
                const QString& suffix);

} // namespace SiteExportTarget
