#pragma once

#include <QString>

#include <string>

struct ChannelProcessInfo;
class QObject;
class StackRejectionModel;

// What the CSAMT, transmitter-current and TDEM sites share about a channel's stacked data: its
// folder in the recording, its one stacked file and the stack-mask model over its stack headers.
class StackedChannel {
public:
    // The channel row's folder ("File Path" / "File Index"); empty when the row is missing or
    // carries another tag.
    static QString channelFolder(const ChannelProcessInfo& channel, const QString& recordingFolder);
    // The one "*.stacked" file of the folder (files only, no links); empty when there are none or
    // several, logged with `warning` (by default the one the sites report through their flags).
    static QString singleStackedFile(const QString& folder, const char* warning = nullptr);
    // A stack-mask model over the stack headers of the file, with "mask.bin" in the folder. The
    // reader's VtException passes; an unreadable mask file leaves its text in the model.
    static StackRejectionModel* openMaskModel(const std::string& stackedFile, const QString& folder,
                                              const QString& tag, QObject* parent);
    // Adds to the model the stacks of the file after those it holds; the number added. The
    // reader's VtException passes.
    static int appendNewStacks(const std::string& stackedFile, StackRejectionModel& model);
};
