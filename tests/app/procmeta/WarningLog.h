/*
 * Installs a Qt message handler for as long as the object lives. The handler appends the text of
 * each warning to messages while an instance is current. The destructor puts back the handler that
 * was installed before.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the Qt warnings logged while it lives.
class WarningLog {
public:
    WarningLog() { previous = qInstallMessageHandler(&WarningLog::handle); current() = this; }
    ~WarningLog() {
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    QStringList messages;

private:
    static WarningLog*& current() {
        static WarningLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (current() && type == QtWarningMsg)
            current()->messages << text;
    }
    QtMessageHandler previous = nullptr;
};
