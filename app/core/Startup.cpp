/*
 * Routes Qt's log messages to standard error and, from warnings up, also to the session log
 * through the exception handler. It also picks the application style sheet: the file beside the
 * program when it opens, or the built-in sheet otherwise.
 */
#include "core/Startup.h"

#include "core/VtExceptionHandler.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    const QByteArray local = msg.toLocal8Bit();
    // context.file can be null, and the empty string keeps both the printf formats and the log
    // line valid.
    const char* file = context.file ? context.file : "";
    // The log line reads "file:line message", for example "view.cpp:42 text", with the severity
    // word put in front by each case.
    const QString logLine = QString::fromUtf8(file) + ':' + QString::number(context.line) + ' ' + msg;
    switch (type) {
    case QtDebugMsg:
        fprintf(stderr, "Debug: %s\n", local.constData());
        break;
    case QtWarningMsg:
        fprintf(stderr, "Warning: %s:%u %s\n", file, context.line, local.constData());
        VtExceptionHandler::getInstance()->writeError("Warning: " + logLine);
        break;
    case QtCriticalMsg:
        fprintf(stderr, "Critical: %s:%u %s\n", file, context.line, local.constData());
        VtExceptionHandler::getInstance()->writeError("Critical: " + logLine);
        break;
    case QtFatalMsg:
        fprintf(stderr, "Fatal: %s:%u %s\n", file, context.line, local.constData());
        // The log entry is written first, because nothing runs after abort.
        VtExceptionHandler::getInstance()->writeError("FATAL: " + logLine);
        // qDebug re-enters this handler as a debug message, so "Before abort" goes to standard
        // error only.
        qDebug("Before abort");
        // abort() does not promise to flush stdio streams, so standard error is flushed by hand.
        fflush(stderr);
        abort();
    // QtInfoMsg and any other type land here, on standard error only.
    default:
        fprintf(stderr, "Message: %s\n", local.constData());
        break;
    }
    fflush(stderr);
}

QString builtInStyleSheet() {
    return QStringLiteral(
        "QTabWidget::tab-bar { alignment: center; }"
        "QSplitter::handle:horizontal { width: 7px; }"
        "QSplitter::handle:vertical { height: 7px; }"
        "QSplitterHandle:hover {} QSplitter::handle:horizontal:hover { background-color: #aaaaaa; }"
        "QSplitterHandle:hover {} QSplitter::handle:vertical:hover { background-color: #aaaaaa; }");
}

void loadStyleSheet(QApplication& app) {
    QFile file(QCoreApplication::applicationDirPath() + QDir::separator() + "stylesheet.qss");
    if (!file.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(builtInStyleSheet());
        return;
    }
    QByteArray bytes = file.readAll();
    // Everything from the first NUL byte on is dropped before decoding, so "a{}\0xyz" applies as
    // "a{}".
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    app.setStyleSheet(QString::fromUtf8(bytes));
}
