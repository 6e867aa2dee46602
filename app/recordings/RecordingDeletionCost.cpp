/*
 * Turns recording types into the text a user reads about what a deletion removes. of() maps one
 * type to its translated paragraph. ofTypes() gathers the paragraphs for a set of types by calling
 * of() for each known type that the set contains.
 */
#include "recordings/RecordingDeletionCost.h"

#include "common/RecordingType.h"

#include <QStringList>

QString RecordingDeletionCost::of(int recordingType) {
    // The recording's folder in the project goes whole, the files attached to it there with it; the
    // receiver's own folder stays, so an import brings the recording back, but without what the
    // folder held besides the data.
    switch (recordingType) {
    case REC_TYPE_MT:
        return tr(
            "Deleting an MT recording removes its copy in the project with the files in its attachments folder, "
            "and the edits made to it in the layout pane (sensors, serial numbers, positions, notes). MT and PNT "
            "results already processed from it stay in the project.");
    case REC_TYPE_CSAMT:
        return tr(
            "Deleting a CSAMT recording removes its copy in the project with the files in its attachments "
            "folder, the edits made to it in the layout pane (dipoles, sensors, magnetic source, notes), all its "
            "processed CSAMT sites with their stack masks, and the processed CSAMT sites of the other CSAMT "
            "recordings that take their magnetic channel from it; those recordings stay in the project, with "
            "their stack masks.");
    case REC_TYPE_TDEM:
        return tr(
            "Deleting a TDEM recording removes its copy in the project with the files in its attachments folder, "
            "the edits made to it in the layout pane (sensors, stations, loop, notes) and the stack masks of its "
            "TDEM sites.");
    case REC_TYPE_JEX:
        return tr(
            "Deleting a transmitter recording removes its copy in the project with the files in its attachments "
            "folder, the edits made to it in the layout pane (current sensor, loop, notes) and its transmitter "
            "site with its stack masks; the TDEM sites that took their transmitter from it are built again "
            "without it.");
    // Any type outside the four cases yields an empty string; ofTypes never asks for one, since it
    // only walks those four.
    default:
        return QString();
    }
}

QString RecordingDeletionCost::ofTypes(const QList<int>& recordingTypes) {
    QStringList sentences;
    // The fixed list drives the loop, not the input, so duplicates give one paragraph, input order
    // is ignored and unknown types are dropped. E.g. {TDEM, MT, TDEM} yields the MT paragraph, a
    // blank line, then the TDEM paragraph.
    for (int type : {REC_TYPE_MT, REC_TYPE_CSAMT, REC_TYPE_TDEM, REC_TYPE_JEX})
        if (recordingTypes.contains(type))
            sentences << of(type);
    // Input with none of the four types gives an empty string, since joining no parts is empty.
    return sentences.join(QStringLiteral("\n\n"));
}
