/*
 * Keeps one process-wide handler, made on first use. push passes title and text to it, or logs
 * them as "title - text" when no handler is set.
 */
#include "plots/TrayMessageHook.h"

#include <QDebug>

TrayMessageHook::Handler& TrayMessageHook::handler() {
    static Handler h;
    return h;
}

void TrayMessageHook::setHandler(Handler h) {
    handler() = std::move(h);
}

void TrayMessageHook::push(const QString& title, const QString& text) {
    if (handler())
        handler()(title, text);
    else
        qInfo().noquote() << title << "-" << text;
}
