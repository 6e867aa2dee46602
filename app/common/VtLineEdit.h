#pragma once

#include <QLineEdit>
#include <QRegExp>
#include <QValidator>

class QTimer;

// A line edit that reports its text once the user has paused typing, and shows a hint
// while the typed text does not match its pattern.
class VtLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit VtLineEdit(QWidget* parent = nullptr);

    // Turns the pause report on: timeoutTextChanged comes ms after the last edit.
    void setTextTimeout(int ms);
    void setTimerActive(bool active);
    void setValidatorToolTip(const QString& text) { validatorToolTip = text; }
    QString getValidatorToolTip() const { return validatorToolTip; }

    void setRegExpValidator(QRegExp pattern);
    bool currentTextValid() const;

signals:
    void timeoutTextChanged(QString text);

public slots:
    void startTimer();
    void processTimeout();

private:
    void inputStateChanged(QValidator::State state);

    QTimer* typingTimer = nullptr;
    QString validatorToolTip;
    bool timerActive = false;
};
