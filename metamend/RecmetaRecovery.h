#pragma once

#include <QString>

// Rebuilds the "recmeta.json" of a recording folder whose metadata is missing or
// damaged, from the folder's name (serial number and start), channel 0's first
// time-series file and file count, and the folder's "config.json". What none of them
// holds is written as a fixed placeholder. The whole rebuild runs in the constructor.
//
// A rebuild either writes the file completely or throws VtException and leaves the
// folder as it was: the new document goes to a temporary file that is renamed over
// "recmeta.json" once complete, and a "recmeta.json" already there is first copied to
// "recmeta.json.bak" (or the first free "recmeta.json.bakN").
class RecmetaRecovery {
public:
    explicit RecmetaRecovery(QString path);

    // The note put in front of the layout's "Notes".
    static const QString WARNING_NOTE;

    // The path of the backup made before "recmeta.json" was replaced; empty when there
    // was nothing to keep.
    const QString& backupPath() const { return m_backupPath; }

private:
    void rebuild();

    QString m_path;
    QString m_backupPath;
};
