/*
 * Collects the text of every Qt warning logged while a WarningLog exists by installing its own
 * message handler. Each message is still passed on to the handler it replaced, which is restored
 * on destruction. The static s_current means only the most recently built instance collects.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the warnings logged while it lives (and still prints them).
class WarningLog {
public:
    WarningLog() : m_previous(qInstallMessageHandler(&WarningLog::handle)) { s_current = this; }
    ~WarningLog() {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    int count(const QString& part) const {
        int n = 0;
        for (const QString& line : lines)
            n += line.contains(part) ? 1 : 0;
        return n;
    }

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (s_current && type == QtWarningMsg)
            s_current->lines.append(text);
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, text);
    }

    QtMessageHandler m_previous;
    static inline WarningLog* s_current = nullptr;
};
