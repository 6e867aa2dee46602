#pragma once

#include "core/VtExceptionHandler.h"

#include <QApplication>
#include <QSystemTrayIcon>

class QWindow;

// The application object: the last barrier for exceptions that escape an event handler, the owner
// of the tray icon (copy-queue tooltip, balloons) and the guard that keeps context-help buttons off.
class VtApplication : public QApplication {
    Q_OBJECT

public:
    VtApplication(int& argc, char** argv);
    ~VtApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // A tray balloon with the information icon, shown for 10 s.
    static void pushMessage(const QString& title, const QString& text);
    // A finished save or export: the balloon where the desktop shows one; elsewhere (no system
    // tray) an information box through the presenter, so the user still learns where the file went.
    static void pushSavedMessage(const QString& title, const QString& text);
    static void updateStatusTooltip(const QString& text);

    static QSystemTrayIcon* orvantaTaskBarIcon;

signals:
    void exceptionCaught(QString what, QString location, VtExceptionType type);

public slots:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void windowFocusChanged(QWindow* window);
};
