#pragma once

#include <QApplication>

// Shows the wait cursor for the life of a scope, whatever way the scope ends (also by an
// exception on its way to the error barrier). `showNow` lets the cursor appear before a
// long call that does not return to the event loop.
class WaitCursor {
public:
    explicit WaitCursor(bool showNow = false) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (showNow)
            QApplication::processEvents();
    }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
