/*
 * Turns keyboard input into frequency steps and mask copies for the editor. The constructor binds
 * six window shortcuts on the parent widget to copy slots, and eventFilter turns plain Left and
 * Right presses from watched widgets into step signals. Each step records its time.
 * frequencyUpdated then learns how long the editor took and sets the block interval to that plus
 * MARGIN_MS, and blocked() drops steps and copies arriving within it. The clock is injectable,
 * defaulting to a QElapsedTimer started here.
 */
#include "xpeditor/CrosspowerController.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QWidget>

CrosspowerController::CrosspowerController(QObject* parent) : QObject(parent) {
    // Registration lets CopyDirection travel through queued connections.
    qRegisterMetaType<CopyDirection>("CopyDirection");
    m_base.start();
    m_clock = [this] { return m_base.elapsed(); };
    initShortCut(m_copyMpNext, QKeySequence(Qt::CTRL + Qt::Key_Right), &CrosspowerController::copyPolarFreqMasksToNext);
    initShortCut(m_copyMpPrev, QKeySequence(Qt::CTRL + Qt::Key_Left), &CrosspowerController::copyPolarFreqMaskToPrev);
    initShortCut(m_copyTimeNext, QKeySequence(Qt::SHIFT + Qt::Key_Right), &CrosspowerController::copyTimeFreqMaskToNext);
    initShortCut(m_copyTimePrev, QKeySequence(Qt::SHIFT + Qt::Key_Left), &CrosspowerController::copyTimeFreqMaskToPrev);
    initShortCut(m_copyAllNext, QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Right), &CrosspowerController::copyAllFreqMaskToNext);
    initShortCut(m_copyAllPrev, QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Left), &CrosspowerController::copyAllFreqMaskToPrev);
}

void CrosspowerController::initShortCut(QShortcut*& out, const QKeySequence& keys,
                                        void (CrosspowerController::*slot)()) {
    // Shortcuts need a widget parent; without one the pointers stay null and only the event filter
    // acts.
    auto* widget = qobject_cast<QWidget*>(parent());
    if (!widget) {
        out = nullptr;
        return;
    }
    out = new QShortcut(keys, widget);
    // Active whenever the parent's window has focus, not only the parent itself.
    out->setContext(Qt::WindowShortcut);
    connect(out, &QShortcut::activated, this, slot);
}

bool CrosspowerController::blocked() const {
    // Nothing is blocked before the first step. Example: a step at 1000 ms with an interval of 185
    // blocks presses until 1185 ms.
    return m_stepped && m_clock() - m_lastStep < m_blockInterval;
}

bool CrosspowerController::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // The editor's shortcuts win over a focused spin box's or table's own use of the keys.
        event->ignore();
        // Ignoring the override tells the focused widget not to claim the key, so Qt hands it to
        // the shortcut.
        return true;
    }
    if (event->type() == QEvent::KeyRelease)
        m_lastKey = nullptr; // the next press is a new one, wherever it is allocated
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only bare arrows step; the keypad modifier is masked out, so keypad arrows count as well.
    if ((key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    // The same event object with the same timestamp is the same press arriving through another
    // watched widget.
    if (event == m_lastKey && key->timestamp() == m_lastKeyTime)
        return false;
    m_lastKey = event;
    m_lastKeyTime = key->timestamp();
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(watched)) {
        if (auto* edit = spin->findChild<QLineEdit*>()) {
            const int cursor = edit->cursorPosition();
            // In a spin box the arrow moves the text cursor first; a step happens only from the
            // edge. Example: Left steps only with the cursor at 0.
            if (key->key() == Qt::Key_Left ? cursor != 0 : cursor != edit->text().size())
                return false;
        }
    }
    if (blocked())
        return false;
    if (key->key() == Qt::Key_Left)
        emit prevFreqRequested();
    else
        emit nextFreqRequested();
    m_stepped = true;
    m_lastStep = m_clock();
    return false;
}

void CrosspowerController::frequencyUpdated() {
    // Without a step there is no redraw time to learn from; the interval stays.
    if (m_stepped)
        m_blockInterval = int(m_clock() - m_lastStep) + MARGIN_MS;
}

void CrosspowerController::copy(void (CrosspowerController::*signal)(CopyDirection), CopyDirection direction) {
    if (blocked())
        return;
    emit(this->*signal)(direction);
    // The interval is widened to span from the last step to the end of the copy's synchronous
    // handling.
    if (m_stepped)
        m_blockInterval = int(m_clock() - m_lastStep) + MARGIN_MS;
}

void CrosspowerController::copyPolarFreqMasksToNext() {
    copy(&CrosspowerController::copyMpFreqMaskToAdjacent, CopyNext);
}
void CrosspowerController::copyPolarFreqMaskToPrev() {
    copy(&CrosspowerController::copyMpFreqMaskToAdjacent, CopyPrevious);
}
void CrosspowerController::copyTimeFreqMaskToNext() {
    copy(&CrosspowerController::copyTimeFreqMaskToAdjacent, CopyNext);
}
void CrosspowerController::copyTimeFreqMaskToPrev() {
    copy(&CrosspowerController::copyTimeFreqMaskToAdjacent, CopyPrevious);
}
void CrosspowerController::copyAllFreqMaskToNext() {
    copy(&CrosspowerController::copyAllFreqMaskToAdjacent, CopyNext);
}
void CrosspowerController::copyAllFreqMaskToPrev() {
    copy(&CrosspowerController::copyAllFreqMaskToAdjacent, CopyPrevious);
}
