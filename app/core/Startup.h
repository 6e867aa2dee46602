#pragma once

#include <QString>
#include <QtGlobal>

class QApplication;

// The Qt message handler: every message to standard error; warnings, criticals and fatals also to
// the session log. A fatal message aborts.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg);

// Applies "stylesheet.qss" from the program's folder, or the built-in sheet when it cannot be read.
void loadStyleSheet(QApplication& app);

// The sheet used when no style-sheet file is beside the program.
QString builtInStyleSheet();
