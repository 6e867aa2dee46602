#pragma once

#include <QJsonArray>
#include <QString>

#include <string>

// A project file that holds one JSON array: read leniently, written strictly. A file that exists
// but does not parse as an array reads as empty and is copied beside itself (name + ".bak")
// before the first write replaces it, so a damaged file is never lost silently.
class JsonListFile {
public:
    // location: the source location reported by a failed write.
    JsonListFile(const QString& path, const std::string& location);

    const QString& path() const { return m_path; }

    // False when the file cannot be opened (missing or unreadable); array is then empty.
    // A damaged file logs a warning and gives an empty array.
    bool read(QJsonArray& array);

    // Writes through a temporary file and a rename: on any failure the old file stays as it was
    // and VtException type 15 (Writing Failed) is thrown with the file's path.
    void write(const QJsonArray& array);

    bool hasDamagedFile() const { return m_backupPending; }

private:
    void keepDamagedFile();
    [[noreturn]] void throwWriteFailed() const;

    QString m_path;
    std::string m_location;
    bool m_backupPending = false;
};
