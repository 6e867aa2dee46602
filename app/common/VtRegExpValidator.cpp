/*
 * Runs the usual regular-expression check, then emits the state before returning it.
 */
#include "common/VtRegExpValidator.h"

QValidator::State VtRegExpValidator::validate(QString& input, int& pos) const {
    const State state = QRegExpValidator::validate(input, pos);
    emit inputStateChanged(state);
    return state;
}
