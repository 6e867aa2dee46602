/*
 * Tests can read a file's bytes, read it as a JSON array, or overwrite it. An unreadable file
 * reads as "<missing>", which is not JSON, so readArray then gives an empty array.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

inline QJsonArray readArray(const QString& path) { return QJsonDocument::fromJson(readBytes(path)).array(); }
