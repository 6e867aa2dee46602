#pragma once

#include "core/VtCopyThread.h"

#include <QStringList>

// Copies one receiver recording folder (top-level metadata files and one folder per channel with its
// time-series files) into a project folder. A new recording goes into a hidden working folder that
// takes the recording's name at the end; an existing one is updated in place, resuming at the last
// file of each channel, with every replaced file kept as a backup until the copy has succeeded.
class VtCopyK712Thread : public VtCopyThread {
    Q_OBJECT

public:
    VtCopyK712Thread(QString sourcePath, QString destinationPath, QString id, VtThreadType type,
                     QStringList nameFilters, QObject* parent = nullptr);

    // Lists what to copy and counts it, from the current state of source and destination.
    void initFileCount();

protected:
    void run() override;

private:
    void copyEntries();
    // Backups of the files the copy will replace, made when the thread starts.
    bool makeBackups();

    QStringList m_nameFilters;
    // Destination files that the copy is about to replace.
    QStringList m_plannedBackups;
};
