#pragma once

#include "writers/USFSounding.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Writes TDEM soundings as a Universal Sounding Format text file.
class USFWriter {
public:
    USFWriter() = delete;

    static QByteArray text(const QList<USFSounding>& soundings);
    // Throws VtException (type 15) when the file cannot be written.
    static void save(const QString& path, const QList<USFSounding>& soundings);
};
