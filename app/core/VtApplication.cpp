/*
 * Sets up the application object. It creates the tray icon and then the queue manager and
 * exception handler singletons. Exceptions that escape event delivery are sent to the handler's
 * error display, tray clicks open the copy-queue window, and each focused window loses its
 * context-help button. The static helpers post balloons and tooltips through the one tray icon;
 * pushMessage and updateStatusTooltip do nothing once the icon is gone.
 */
#include "core/VtApplication.h"

#include "core/MessageBoxPresenter.h"
#include "core/ThreadQueueManager.h"
#include "vtlib/base/VtException.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QWindow>

#include <exception>

QSystemTrayIcon* VtApplication::orvantaTaskBarIcon = nullptr;

VtApplication::VtApplication(int& argc, char** argv) : QApplication(argc, argv) {
    orvantaTaskBarIcon = new QSystemTrayIcon();
    orvantaTaskBarIcon->setIcon(QIcon(":/icons/icon_128.png"));
    // The icon is shown only where a system tray exists; pushSavedMessage checks this visibility
    // to choose between a balloon and a message box.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        orvantaTaskBarIcon->setVisible(true);

    // The tray icon exists before the queue: the queue's constructor writes the first tooltip.
    ThreadQueueManager* queue = ThreadQueueManager::getInstance();
    VtExceptionHandler* handler = VtExceptionHandler::getInstance();

    connect(this, &VtApplication::exceptionCaught, handler, &VtExceptionHandler::showError);
    connect(this, &QObject::destroyed, queue, &QObject::deleteLater);
    connect(this, &QObject::destroyed, handler, &QObject::deleteLater);
    connect(orvantaTaskBarIcon, &QSystemTrayIcon::activated, this, &VtApplication::iconActivated);
    // Clicking a balloon acts like a single click on the icon: it opens the queue window, or
    // reports that nothing is running.
    connect(orvantaTaskBarIcon, &QSystemTrayIcon::messageClicked, this,
            [this] { iconActivated(QSystemTrayIcon::Trigger); });
    connect(this, &QGuiApplication::focusWindowChanged, this, &VtApplication::windowFocusChanged);
}

VtApplication::~VtApplication() {
    delete orvantaTaskBarIcon;
    orvantaTaskBarIcon = nullptr;
}

bool VtApplication::notify(QObject* receiver, QEvent* event) {
    try {
        // An exception thrown by a receiver's event handler is caught here and reported through
        // exceptionCaught. A VtException keeps its own location and type, while any other
        // exception is labelled "Unknown Error".
        return QApplication::notify(receiver, event);
    } catch (const VtException& e) {
        emit exceptionCaught(QString::fromUtf8(e.what()), QString::fromUtf8(e.location.c_str()), e.type);
    } catch (const std::exception& e) {
        emit exceptionCaught(QString::fromUtf8(e.what()), tr("Unknown Error"), VT_UNKNOWN_ERROR);
    } catch (...) {
        emit exceptionCaught(tr("Unknown Error"), tr("Unknown Error"), VT_UNKNOWN_ERROR);
    }
    // Reached only after a catch; the event then counts as handled.
    return true;
}

void VtApplication::pushMessage(const QString& title, const QString& text) {
    if (orvantaTaskBarIcon)
        orvantaTaskBarIcon->showMessage(title, text, QSystemTrayIcon::Information, 10000);
}

void VtApplication::pushSavedMessage(const QString& title, const QString& text) {
    if (orvantaTaskBarIcon && orvantaTaskBarIcon->isVisible() && QSystemTrayIcon::supportsMessages()) {
        pushMessage(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    // Qt leaves a box 50 pixels beside its title; a desktop's title bar sets the title in bold beside
    // its icon and buttons, and cut a short box's "Data export successful" to "Data export …ul".
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        QFont font = QApplication::font("QMdiSubWindowTitleBar");
        font.setBold(true);
        const QFontMetrics metrics(font);
        // For example, a title 150 px wide with a line height of 16 px gives 150 + 8 × 16 = 278
        // px.
        const int width = metrics.horizontalAdvance(title) + 8 * metrics.height();
        // The spacer fills a new bottom row across every column, which forces the box to be at
        // least that wide.
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    VtExceptionHandler::presenter()->execBox(box);
}

void VtApplication::updateStatusTooltip(const QString& text) {
    if (orvantaTaskBarIcon)
        orvantaTaskBarIcon->setToolTip(text);
}

void VtApplication::iconActivated(QSystemTrayIcon::ActivationReason reason) {
    // Only these three clicks open anything; a context-menu request or an unknown reason returns
    // at once.
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::MiddleClick:
        break;
    default:
        return;
    }
    if (ThreadQueueManager::getInstance()->getNumTasks() > 0)
        ThreadQueueManager::getInstance()->showDialog();
    else
        pushMessage(tr("No operations in progress"), QString());
}

void VtApplication::windowFocusChanged(QWindow* window) {
    // The flags are rewritten only when the help button is actually set.
    if (window && (window->flags() & Qt::WindowContextHelpButtonHint))
        window->setFlags(window->flags() & ~Qt::WindowContextHelpButtonHint);
}
