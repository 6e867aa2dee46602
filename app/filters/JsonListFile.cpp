/*
 * Reads and writes one JSON-array file. read() opens it leniently and flags a file that opens but
 * does not parse as an array. write() copies a flagged file to a free backup name, then writes the
 * whole array through a QSaveFile and throws on any failure. The flag m_backupPending carries a
 * damaged read over to the next write.
 */
#include "filters/JsonListFile.h"

#include "common/VeltropUtil.h"
#include "vtlib/base/VtException.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

JsonListFile::JsonListFile(const QString& path, const std::string& location) : m_path(path), m_location(location) {}

bool JsonListFile::read(QJsonArray& array) {
    // Cleared first, so the array is empty on every early return.
    array = QJsonArray();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray text = file.readAll();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        qWarning() << "The file" << m_path << "does not hold a JSON array and is ignored;"
                   << "it is kept as" << (m_path + ".bak") << "when the list is next saved.";
        m_backupPending = true;
        // True because the file did open, so callers see an empty list rather than an open
        // failure.
        return true;
    }
    array = document.array();
    return true;
}

void JsonListFile::throwWriteFailed() const {
    throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, QFileInfo(m_path).absoluteFilePath()),
                      m_location, VT_WRITING_FAILED);
}

void JsonListFile::keepDamagedFile() {
    // A file removed since the read needs no copy, so the flag is dropped.
    if (!QFile::exists(m_path)) {
        m_backupPending = false;
        return;
    }
    // Never overwrite an earlier copy: take the first free name.
    QString backup = m_path + ".bak";
    // Example: with name.bak and name.bak.1 present, the loop stops at name.bak.2.
    for (int n = 1; QFile::exists(backup); ++n)
        backup = m_path + ".bak." + QString::number(n);
    if (!QFile::copy(m_path, backup)) {
        qWarning() << "Could not keep the unreadable file" << m_path << "as" << backup;
        // The flag stays set, so a later write tries the copy again before replacing anything.
        throwWriteFailed();
    }
    m_backupPending = false;
}

void JsonListFile::write(const QJsonArray& array) {
    if (m_backupPending)
        keepDamagedFile();

    QSaveFile file(m_path);
    // Unbuffered, so a short write (a full disk, a file-size limit) shows in write()'s result;
    // a buffered flush would let commit() rename a truncated file into place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered)) {
        qWarning() << "Could not open file" << m_path << "for writing!";
        throwWriteFailed();
    }
    const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Indented);
    if (file.write(text) != text.size() || !file.commit()) {
        qWarning() << "Could not write file" << m_path << ":" << file.errorString();
        file.cancelWriting();
        throwWriteFailed();
    }
}
