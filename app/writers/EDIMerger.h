#pragma once

#include "vtlib/results/EDIParser.h"
#include "writers/EDIWriter.h"

#include <QString>

#include <map>

// The work behind the EDI merger: reading the two files, joining their spectra at a split
// frequency and laying out the merged file from file A's texts.
class EDIMerger {
public:
    EDIMerger() = delete;

    // Reads a file into the parser; the message for the user when it cannot be used, else empty.
    static QString load(const QString& path, EDIParser& parser);
    // A's frequencies at or above the split, B's below it.
    static std::map<double, CrossPowerAvgOut> merge(const std::map<double, CrossPowerAvgOut>& a,
                                                    const std::map<double, CrossPowerAvgOut>& b, double split);
    // A's HEAD, information and measurement texts over the merged spectra; this writer's own
    // PROGVERS, FILEDATE and spectra section, so the file reads back in its own layout.
    static EDIWriter writerFor(const EDIParser& a, const std::map<double, CrossPowerAvgOut>& merged);
    // The error blocks a file holds, per frequency of its spectra; empty when it lacks one of
    // them or their frequencies do not match its spectra.
    static std::map<double, EDIWriter::Errors> errorsOf(const EDIParser& file);
    // A's errors at or above the split, B's below it, as merge takes their spectra.
    static std::map<double, EDIWriter::Errors> mergeErrors(const EDIParser& a, const EDIParser& b, double split);
};
