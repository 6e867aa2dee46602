#pragma once

#include <QString>
#include <QStringList>

// Outcome of writing the batch editor's pending values.
struct CommitResult {
    enum Status {
        NothingToSave = 0,
        AllSaved = 1,
        PartlySaved = 2,
        UnexpectedModels = 3,
    };
    int status = NothingToSave;
    QString message;
    QStringList failures; // one line per recording whose save failed
};
