#pragma once

#include "vtlib/results/EDIParser.h"
#include "writers/EDIWriter.h"

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// The work behind the EDI merger: reading the two files, joining their spectra at a split
// frequency and laying out the merged file from file A's texts.
class EDIMerger {
public:
    EDIMerger() = delete;

    // Reads a file into the parser; the message for the user when it cannot be used, else empty.
    // A file of ours gets the rotation of each spectrum to the digits of its MT section.
    static QString load(const QString& path, EDIParser& parser);
    // A's frequencies at or above the split, B's below it (spectra, or the errors carried with them).
    template <typename T>
    static std::map<double, T> merge(const std::map<double, T>& a, const std::map<double, T>& b,
                                     double split) {
        std::map<double, T> out(a.lower_bound(split), a.end());
        out.insert(b.begin(), b.lower_bound(split));
        return out;
    }
    // A's HEAD, information and measurement texts over the merged spectra; this writer's own
    // PROGVERS, FILEDATE and spectra section, so the file reads back in its own layout.
    // `notes` are lines added to A's information block.
    static EDIWriter writerFor(const EDIParser& a, const std::map<double, CrossPowerAvgOut>& merged,
                               const QStringList& notes = {});
    // The error values the file holds, for every frequency of its spectra. NaN (recomputed from
    // the spectra when written) where it holds none that belong to the impedances the spectra
    // give at their rotation: a block missing, a frequency absent, the section at another ZROT.
    static std::map<double, EDIWriter::Errors> errorsOf(const EDIParser& file);
    // The tipper values the file holds, for the frequencies of its spectra whose section is at
    // their rotation (as errorsOf); NaN where it holds none, or a tipper of exactly 0 without a
    // variance.
    static std::map<double, EDIWriter::Tipper> tipperOf(const EDIParser& file);
    // The warnings of the file's information block ("WARNING: ..." notes, or the "warning" of a
    // JSON block), without their label.
    static QStringList warningsOf(const EDIParser& file);
    // The frequencies the file names as left out for want of an error.
    static std::vector<double> leftOutOf(const EDIParser& file);
    // The sentence that says how the rotation changes at the split, from A's frequencies to B's;
    // empty when both are at one rotation or one of them gives no frequency.
    static QString rotationChange(const std::map<double, CrossPowerAvgOut>& a, const QString& nameA,
                                  const std::map<double, CrossPowerAvgOut>& b, const QString& nameB,
                                  double split);
    // The blocks (without ">") that some of these errors lack, in the file's order; the number of
    // frequencies lacking one in frequencies.
    static QStringList recomputedBlocks(const std::map<double, EDIWriter::Errors>& errors,
                                        size_t* frequencies);
};
