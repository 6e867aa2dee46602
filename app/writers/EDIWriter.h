#pragma once

#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/MTOutParams.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <limits>
#include <map>
#include <vector>

// Lays out one EDI file from its texts and the averaged cross-power matrices: HEAD, the
// information block, the measurement definitions, the MT section computed from the matrices by
// the engine, the spectra section and END. The site exporter and the merger both write through it.
class EDIWriter {
public:
    static constexpr double EMPTY = 1.0E32;

    // HEAD lines as "KEY=value", without indentation; PROGVERS and FILEDATE are always written
    // by this writer (the reader decides the spectra layout from PROGVERS).
    QStringList headLines;
    QString infoBlock;   // written unchanged after HEAD; nothing when empty
    QString measurement; // ">=DEFINEMEAS" section with its HMEAS/EMEAS lines
    QString sectionId;
    bool hasHz = false;
    // Entries whose matrix holds no finite non-zero value are left out of both sections.
    std::map<double, CrossPowerAvgOut> spectra;
    // Per frequency, the overlap inflation of the windows counted in the spectra's AVGT; a
    // frequency without one counts them as independent.
    std::map<double, double> overlapInflations;

    // Error values an EDI file already holds for one frequency, as written: the Z variances
    // XX XY YX YY, the resistivity and phase errors XY YX XX YY. NaN where it holds none.
    struct Errors {
        static constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
        std::array<double, 4> zVar{NONE, NONE, NONE, NONE}, rhoErr{NONE, NONE, NONE, NONE},
            phsErr{NONE, NONE, NONE, NONE};
    };
    // Per frequency (a key of spectra), errors written in place of those the matrix would give:
    // an EDI file does not hold how its windows overlapped, so errors read from one are carried.
    // A NaN value is computed from the matrix.
    std::map<double, Errors> carriedErrors;
    // Tipper values an EDI file already holds for one frequency, as written: TXR TXI TXVAR TYR
    // TYI TYVAR. NaN where it holds none.
    struct Tipper {
        std::array<double, 6> values{Errors::NONE, Errors::NONE, Errors::NONE,
                                     Errors::NONE, Errors::NONE, Errors::NONE};
    };
    // Per frequency, tipper values written in place of those the matrix would give (a source
    // whose spectra hold no vertical field may still hold a tipper). A NaN value is computed.
    std::map<double, Tipper> carriedTipper;
    // Frequencies (as named, "%g" of six digits) a source of these spectra left out already: the
    // information block names them with those this writer leaves out.
    QStringList leftOut;

    QByteArray text() const;
    // The frequencies the MT section holds, and those left out of it for want of an error (as
    // named, highest first).
    std::vector<double> writtenFrequencies(QStringList* leftOut = nullptr) const;
    // With a vertical field, the written frequencies whose tipper cannot be formed and is not
    // carried: their tipper blocks hold the EMPTY value. Highest first.
    std::vector<double> withoutTipper() const;
    // Throws VtException (type 15) when the file cannot be written.
    void save(const QString& path) const;

    // "v<version> Orvanta": the reader takes the major version after the first "v".
    static QString programVersion();
    static QString withEdiSuffix(const QString& path);
    // One spectra value in 13 characters: blank, sign or blank, mantissa, exponent of two
    // digits. Values too small for two exponent digits are 0; non-finite or too large, EMPTY.
    static QString spectraValue(double value);
    // The ">SPECTRA" line and seven rows of one matrix in the layout of the current release.
    static QString spectraBlock(double frequency, const CrossPowerAvgOut& average);
    // The information block with lines added at its end (before its closing empty line); a block
    // of those lines alone when it is empty. MAXINFO counts them. A JSON document gets them in
    // its list "processing_notes" (the user's "notes" stay as they are) and MAXINFO counts its
    // characters.
    static QString withInfoLines(const QString& block, const QStringList& lines);
    // The information line that names frequencies left out for want of an error; none without them.
    static QStringList leftOutLines(const QStringList& frequencies);
    // The information line that names frequencies without a tipper; none without them.
    static QStringList noTipperLines(const std::vector<double>& frequencies);
    // The notes of an information block as added by withInfoLines ("LEFT OUT: ...", trimmed), from
    // its lines or from the "processing_notes" of a JSON block.
    static QStringList infoNotes(const QString& infoText);
    // The object of an information text that is a JSON document, the program's lines of earlier
    // files (after the document, or listed under "notes") moved into its "processing_notes";
    // false when the text is none.
    static bool infoObject(const QString& infoText, QJsonObject& object);
    // The block without its notes of the given labels ("LEFT OUT"), MAXINFO counted again.
    static QString withoutInfoNotes(const QString& block, const QStringList& labels);
    // Whether the matrix holds the vertical field a tipper is formed from.
    static bool holdsVerticalField(const CrossPowerAvgOut& average);

private:
    // The values of one frequency of the MT section.
    struct Row {
        double rotation = 0.0;     // degrees
        std::array<double, 8> z{}; // ZXXR ZXXI ZXYR ZXYI ZYXR ZYXI ZYYR ZYYI
        Errors errors;
        std::array<double, 4> rho{}, phs{}; // XY YX XX YY
        std::array<double, 6> tipper{};     // as Tipper
        // An impedance whose errors cannot be formed (impedanceWithoutError) and are not carried:
        // left out, as a reader would take an EMPTY error for 0.
        bool unsure = false;
    };

    QString headSection() const;
    std::map<double, CrossPowerAvgOut> writtenSpectra() const;
    // The rows of the MT section with their spectra; the frequencies left out, highest first.
    void writtenRows(std::map<double, Row>& rows, std::map<double, CrossPowerAvgOut>& written,
                     QStringList& leftOut) const;
    std::vector<double> withoutTipper(const std::map<double, Row>& rows) const;
    Row rowOf(double frequency, const CrossPowerAvgOut& average) const;
    QString mtSection(const std::map<double, Row>& rows) const;
    QString spectraSection(const std::map<double, CrossPowerAvgOut>& written) const;
};
