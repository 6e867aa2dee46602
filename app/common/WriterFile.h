#pragma once

#include <QByteArray>
#include <QString>

// Final step of every writer of a whole file (results, receiver configurations): the text goes to a temporary file beside the target,
// which replaces the target only once everything was written. A failed open, write or commit
// throws VtException (type 15) with the standard write-error message and leaves an earlier file
// of that name as it was.
class WriterFile {
public:
    WriterFile() = delete;

    static void save(const QString& path, const QByteArray& bytes, const char* location);
};
