/*
 * Reports the text once typing pauses: each user edit restarts one timer, and its timeout stops it
 * and emits the text. A validator made by setRegExpValidator drives a hint tooltip while the input
 * is invalid.
 */
#include "common/VtLineEdit.h"

#include "common/VtRegExpValidator.h"

#include <QDebug>
#include <QTimer>
#include <QToolTip>

VtLineEdit::VtLineEdit(QWidget* parent) : QLineEdit(parent) {
    typingTimer = new QTimer(this);
    // Until setTextTimeout sets a delay, setTimerActive(true) alone gives a report on the next
    // event-loop turn.
    typingTimer->setInterval(0);
    connect(this, &QLineEdit::textEdited, this, &VtLineEdit::startTimer);
    connect(typingTimer, &QTimer::timeout, this, &VtLineEdit::processTimeout);
}

void VtLineEdit::setTextTimeout(int ms) {
    timerActive = true;
    typingTimer->setInterval(ms);
}

void VtLineEdit::setTimerActive(bool active) {
    timerActive = active;
}

// Each edit restarts the delay: with 300 ms, edits at 0, 100 and 200 ms give one report at 500 ms.
void VtLineEdit::startTimer() {
    if (timerActive)
        typingTimer->start();
}

void VtLineEdit::processTimeout() {
    typingTimer->stop();
    emit timeoutTextChanged(text());
}

void VtLineEdit::setRegExpValidator(QRegExp pattern) {
    auto* validator = new VtRegExpValidator(pattern, this);
    setValidator(validator);
    connect(validator, &VtRegExpValidator::inputStateChanged, this, &VtLineEdit::inputStateChanged);
}

void VtLineEdit::inputStateChanged(QValidator::State state) {
    if (state == QValidator::Invalid)
        QToolTip::showText(mapToGlobal(QPoint(15, 15)), validatorToolTip, this);
    else
        QToolTip::showText(QPoint(), QString());
}

bool VtLineEdit::currentTextValid() const {
    const auto* validator = qobject_cast<const VtRegExpValidator*>(this->validator());
    if (!validator) {
        qDebug() << "text always valid";
        return true;
    }
    // The whole text must match; any other validator, or none, counts as valid.
    return validator->regExp().exactMatch(text());
}
