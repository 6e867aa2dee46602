#pragma once

#include <QRegExpValidator>

// A regular-expression validator that reports every result it gives.
class VtRegExpValidator : public QRegExpValidator {
    Q_OBJECT
public:
    using QRegExpValidator::QRegExpValidator;

    State validate(QString& input, int& pos) const override;

signals:
    void inputStateChanged(QValidator::State state) const;
};
