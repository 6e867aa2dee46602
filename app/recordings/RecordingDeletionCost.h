#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

// What deleting a recording from the library takes with it, by recording type: the user reads it
// before confirming a delete, and where a refused re-import advises one.
class RecordingDeletionCost {
    Q_DECLARE_TR_FUNCTIONS(RecordingDeletionCost)
public:
    // One sentence for a recording of that `RecordingType`; empty for an unknown type.
    static QString of(int recordingType);
    // The sentences for these types, each once, in a fixed order, separated by a blank line.
    static QString ofTypes(const QList<int>& recordingTypes);
};
