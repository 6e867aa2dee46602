/*
 * Capture collects Qt log messages, and tray balloons as "title: text", for as long as it exists.
 * The constructor installs both handlers and the destructor removes them, so only the most
 * recently built Capture receives anything.
 */
#include "MaskFixtures.h"

#include "plots/TrayMessageHook.h"

namespace maskfx {
namespace {
Capture* active = nullptr;
void handler(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (active)
        active->messages.append(text);
}
} // namespace

Capture::Capture() {
    active = this;
    qInstallMessageHandler(handler);
    TrayMessageHook::setHandler([this](const QString& title, const QString& text) { balloons.append(title + ": " + text); });
}

Capture::~Capture() {
    TrayMessageHook::setHandler(nullptr);
    qInstallMessageHandler(nullptr);
    active = nullptr;
}

// Matches substrings in the log messages only; balloons are not searched.
bool Capture::saw(const QString& part) const {
    for (const QString& m : messages)
        if (m.contains(part))
            return true;
    return false;
}
} // namespace maskfx
