/*
 * Runs one RecmetaRecovery, whose constructor does the whole rebuild, and reports the outcome as
 * finished() or as error() carrying the exception's text.
 */
#include "RecoveryWorker.h"

#include "RecmetaRecovery.h"

#include "vtlib/base/VtException.h"

#include <exception>

RecoveryWorker::RecoveryWorker(QObject* parent) : QObject(parent) {}

void RecoveryWorker::setPath(QString path) {
    m_path = std::move(path);
}

void RecoveryWorker::process() {
    if (m_path.isEmpty())
        return;
    try {
        RecmetaRecovery recovery(m_path);
    } catch (const VtException& e) {
        emit error(QString::fromStdString(e.message));
        return;
    } catch (const std::exception& e) {
        // Exceptions other than VtException give their what() text, read as local 8-bit.
        emit error(QString::fromLocal8Bit(e.what()));
        return;
    }
    emit finished();
}
