#include "writers/EDIWriter.h"

#include "common/WriterFile.h"
#include "plots/MTProcessOutput.h"
#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/results/EDIParser.h"
#include "writers/ValueBlockWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

#include <cmath>
#include <vector>

namespace {
constexpr double DEGREES = 57.29577951308232;
constexpr int CHANNELS = 7;
constexpr int PRECISION = 5;

// A value the file can hold: missing and non-finite values become EMPTY.
double filled(double v) {
    return std::isfinite(v) ? v : EDIWriter::EMPTY;
}

double stdError(double variance, double scale = 1.0) {
    return filled(std::sqrt(variance) * scale);
}

// A matrix without one finite, non-zero value holds nothing that was measured.
bool measured(const CrossPowerAvgOut& a) {
    for (Eigen::Index i = 0; i < a.matrix.size(); ++i) {
        const std::complex<double> v = a.matrix(i);
        if (std::isfinite(v.real()) && std::isfinite(v.imag()) && v != 0.0)
            return true;
    }
    return false;
}

void keepCarried(double& value, double carried) {
    if (!std::isnan(carried))
        value = carried;
}

// Variances of tzx and tzy over `estimates` independent estimates. The tipper is the regression
// of the impedance's first row with Hz in place of Ex and the local field as reference, so the
// impedance's variances serve it, with the same correction for the two unknowns fitted.
std::array<double, 2> tipperVariances(const MatrixMT& S, std::complex<double> tzx, std::complex<double> tzy,
                                      double estimates) {
    const int from[CHANNELS] = {Hz, Ey, Hx, Hy, Hz, Hx, Hy};
    MatrixMT T;
    for (int i = 0; i < CHANNELS; ++i)
        for (int j = 0; j < CHANNELS; ++j)
            T(i, j) = S(from[i], from[j]);
    TensorResults t;
    t.zxx = tzx;
    t.zxy = tzy;
    t.zyx = t.zyy = 0.0;
    ComputeImpedanceVariances(T, estimates, t);
    const double dof = estimates > 2.0 ? estimates / (estimates - 2.0) : MTOutParams::nan;
    return {t.varZxx > 0.0 ? t.varZxx * dof : MTOutParams::nan,
            t.varZxy > 0.0 ? t.varZxy * dof : MTOutParams::nan};
}

bool holds(double v) {
    return std::isfinite(v) && std::fabs(v) < EDIWriter::EMPTY;
}

const QRegularExpression& infoHeader() {
    static const QRegularExpression header(QStringLiteral("^>INFO( +)MAXINFO=(\\d+)[^\n]*\n"));
    return header;
}

// The user's notes of a site's metadata object, and the key of the program's own lines beside them.
const QString NOTES = QStringLiteral("notes");
const QString PROGRAM_NOTES = QStringLiteral("processing_notes");

// The index of the brace that closes the object opening `text`, skipping strings; -1 when none.
int objectEnd(const QString& text) {
    int depth = 0;
    bool inString = false;
    for (int i = text.indexOf('{'); i >= 0 && i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// The object of an information text that is a JSON document, and what follows the document;
// false when it is none. The program's lines end up in the object's PROGRAM_NOTES wherever an
// earlier file put them: on lines after the document, or in a list under the user's key.
bool jsonOf(const QString& body, QJsonObject& object, QString* rest = nullptr) {
    const int end = objectEnd(body);
    if (!body.trimmed().startsWith('{') || end < 0)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.left(end + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    object = document.object();
    QJsonArray notes = object.value(PROGRAM_NOTES).toArray();
    // A user's notes are text.
    if (object.value(NOTES).isArray()) {
        for (const QJsonValue& note : object.value(NOTES).toArray())
            notes.append(note.toString().trimmed());
        object.remove(NOTES);
    }
    QString after = body.mid(end + 1);
    bool moved = false;
    for (const QString& line : after.split('\n'))
        if (!line.trimmed().isEmpty()) {
            notes.append(line.trimmed());
            moved = true;
        }
    if (!notes.isEmpty())
        object.insert(PROGRAM_NOTES, notes);
    if (rest) {
        // The document is written again with its own line end.
        *rest = moved ? QStringLiteral("\n") : after;
        if (!moved && rest->startsWith('\n'))
            rest->remove(0, 1);
    }
    return true;
}

QString jsonBlock(const QString& spaces, const QJsonObject& object, const QString& rest) {
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    // MAXINFO of a JSON block counts its characters.
    return ">INFO" + spaces + "MAXINFO=" + QString::number(text.size()) + "\n" + text + rest;
}

QString block(const QString& label, const std::vector<double>& values) {
    std::vector<double> out;
    out.reserve(values.size());
    for (double v : values) {
        // Three-digit exponents would widen the column; they are out of any sensible range.
        const double f = filled(v);
        out.push_back(std::fabs(f) < 1e-99 ? 0.0 : (std::fabs(f) >= 1e100 ? EDIWriter::EMPTY : f));
    }
    return ValueBlockWriter::write(label, out, PRECISION);
}
} // namespace

QString EDIWriter::programVersion() {
    QString version = QCoreApplication::applicationVersion();
    if (!version.startsWith('v'))
        version = "v" + version;
    // Without a version number the text would hand the reader the "v" of the product name.
    if (version.size() < 2 || !version.at(1).isDigit())
        version = "v2.0";
    return version + " Orvanta";
}

QString EDIWriter::withEdiSuffix(const QString& path) {
    return path.endsWith("edi") ? path : path + ".edi";
}

QString EDIWriter::spectraValue(double value) {
    double v = value;
    if (!std::isfinite(v))
        v = EMPTY;
    QString text = QString::number(v, 'E', PRECISION);
    if (text.size() > (v < 0 ? 12 : 11)) // a three-digit exponent
        text = std::fabs(v) < 1.0 ? QString::number(0.0, 'E', PRECISION)
                                  : QString::number(EMPTY, 'E', PRECISION);
    return (text.startsWith('-') ? " " : "  ") + text;
}

QString EDIWriter::spectraBlock(double frequency, const CrossPowerAvgOut& a) {
    // EDI position of each component (Ex Ey Hx Hy Hz Rx Ry) and back.
    int componentAt[CHANNELS];
    for (unsigned c = 0; c < CHANNELS; ++c)
        componentAt[EDIParser::findCorrectPos(c)] = int(c);
    double e[CHANNELS][CHANNELS];
    for (int u = 0; u < CHANNELS; ++u) {
        e[u][u] = a.matrix(componentAt[u], componentAt[u]).real();
        for (int v = u + 1; v < CHANNELS; ++v) {
            const std::complex<double> s = a.matrix(componentAt[u], componentAt[v]);
            e[v][u] = s.real();  // lower triangle: real parts
            e[u][v] = -s.imag(); // upper triangle: imaginary parts, negated
        }
    }
    // AVGT is the number of estimates averaged, as readers take it; where a robust filter's
    // trimming left the errors fewer, the MT section's error blocks carry that.
    const uint64_t averaged = a.windowsAveraged != 0 ? a.windowsAveraged : a.numEstimates;
    QString text = ">SPECTRA FREQ=" + QString::number(frequency, 'g', 12) +
                   " ROTSPEC=" + QString::number(a.rotationAngle * DEGREES, 'f', 2) +
                   " AVGT=" + QString::number(averaged) + " // 49\n";
    for (int r = 0; r < CHANNELS; ++r) {
        for (int c = 0; c < CHANNELS; ++c)
            text += spectraValue(e[r][c]);
        text += "\n";
    }
    return text;
}

QString EDIWriter::headSection() const {
    QString text = ">HEAD\n\n";
    for (const QString& line : headLines) {
        if (line.startsWith("PROGVERS=") || line.startsWith("FILEDATE="))
            continue;
        text += "    " + line + "\n";
        if (line.startsWith("ACQDATE="))
            text += "    FILEDATE=" + QDate::currentDate().toString("MM/dd/yy") + "\n";
        if (line.startsWith("STDVERS="))
            text += "    PROGVERS=\"" + programVersion() + "\"\n";
    }
    if (!text.contains("\n    FILEDATE="))
        text += "    FILEDATE=" + QDate::currentDate().toString("MM/dd/yy") + "\n";
    if (!text.contains("\n    PROGVERS="))
        text += "    PROGVERS=\"" + programVersion() + "\"\n";
    return text + "\n";
}

std::map<double, CrossPowerAvgOut> EDIWriter::writtenSpectra() const {
    std::map<double, CrossPowerAvgOut> out;
    for (const auto& entry : spectra)
        if (measured(entry.second))
            out.insert(entry);
    return out;
}

EDIWriter::Row EDIWriter::rowOf(double frequency, const CrossPowerAvgOut& a) const {
    const double independent =
        independentEstimates(double(a.numEstimates), overlapInflationAt(overlapInflations, frequency));
    MTOutParams p;
    ComputeMtParamsFromXpower(frequency, hasHz ? PROC_CHAN_LOCAL : PROC_CHAN_NONE, a.matrix, independent,
                              MT_ROTATION_ANGLE, a.rotationAngle * DEGREES, p);
    // Without a magnetic reference the engine leaves zeros in place of the impedance.
    const MatrixMT& S = a.matrix;
    const std::complex<double> det = S(Hx, Rx) * S(Hy, Ry) - S(Hx, Ry) * S(Hy, Rx);
    const bool referenced = det != 0.0 && std::isfinite(det.real()) && std::isfinite(det.imag());
    if (!referenced) {
        p = MTOutParams();
        const std::complex<double> none(MTOutParams::nan, MTOutParams::nan);
        p.tensor.zxx = p.tensor.zxy = p.tensor.zyx = p.tensor.zyy = none;
        p.tipper.tzx = p.tipper.tzy = none;
    }
    const TensorResults& t = p.tensor;
    Row row;
    row.rotation = a.rotationAngle * DEGREES;
    Errors& e = row.errors;
    e.zVar = {t.varZxx, t.varZxy, t.varZyx, t.varZyy};
    const double rv[4] = {t.varRhoXY, t.varRhoYX, p.varRhoXX, p.varRhoYY};
    const double pv[4] = {t.varPhsXY, t.varPhsYX, p.varPhsXX, p.varPhsYY};
    for (size_t i = 0; i < 4; ++i) {
        e.rhoErr[i] = stdError(rv[i]);
        e.phsErr[i] = stdError(pv[i], DEGREES);
    }
    const auto carried = carriedErrors.find(frequency);
    if (carried != carriedErrors.end())
        for (size_t i = 0; i < 4; ++i) {
            keepCarried(e.zVar[i], carried->second.zVar[i]);
            keepCarried(e.rhoErr[i], carried->second.rhoErr[i]);
            keepCarried(e.phsErr[i], carried->second.phsErr[i]);
        }
    const std::complex<double> zs[4] = {t.zxx, t.zxy, t.zyx, t.zyy};
    bool impedance = false, everyError = true;
    for (size_t i = 0; i < 4; ++i) {
        row.z[2 * i] = zs[i].real();
        row.z[2 * i + 1] = zs[i].imag();
        impedance = impedance || (std::isfinite(zs[i].real()) && std::isfinite(zs[i].imag()));
        everyError = everyError && std::isfinite(e.zVar[i]) && e.zVar[i] < EMPTY;
    }
    // Spectra without a count of their estimates (another program's file without AVGT) do not rest
    // on too few windows: their count is unknown, and their errors are what the file carried.
    row.unsure =
        impedance && !everyError && a.numEstimates != 0 && impedanceWithoutError(a.matrix, independent);
    // Order XY, YX, XX, YY.
    row.rho = {t.rhoXY, t.rhoYX, t.rhoXX, t.rhoYY};
    row.phs = {t.phsXY * DEGREES, t.phsYX * DEGREES, t.phsXX * DEGREES, t.phsYY * DEGREES};
    // From a zero Hz row the engine forms a tipper of 0, which a reader would take for measured.
    const double none = Errors::NONE;
    row.tipper = {none, none, none, none, none, none};
    if (hasHz && holdsVerticalField(a)) {
        const std::complex<double> tzx = p.tipper.tzx, tzy = p.tipper.tzy;
        const std::array<double, 2> var = tipperVariances(S, tzx, tzy, independent);
        row.tipper = {tzx.real(), tzx.imag(), var[0], tzy.real(), tzy.imag(), var[1]};
    }
    const auto tipper = carriedTipper.find(frequency);
    if (tipper != carriedTipper.end())
        for (size_t i = 0; i < row.tipper.size(); ++i)
            keepCarried(row.tipper[i], tipper->second.values[i]);
    return row;
}

QString EDIWriter::mtSection(const std::map<double, Row>& rows) const {
    const int n = int(rows.size());
    QString text = ">=MTSECT\n    SECTID=\"" + sectionId + "\"\n    NFREQ=" + QString::number(n) + "\n";
    text += "    HX=1.000\n    HY=2.000\n    HZ=3.000\n    EX=4.000\n    EY=5.000\n    RX=6.000\n    "
            "RY=7.000\n\n";

    std::vector<double> freq, zrot, z[4][3], rho[4][2], phs[4][2], tip[2][3];
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const Row& r = it->second;
        freq.push_back(it->first);
        zrot.push_back(r.rotation);
        for (size_t i = 0; i < 4; ++i) {
            z[i][0].push_back(r.z[2 * i]);
            z[i][1].push_back(r.z[2 * i + 1]);
            z[i][2].push_back(r.errors.zVar[i]);
            rho[i][0].push_back(r.rho[i]);
            rho[i][1].push_back(r.errors.rhoErr[i]);
            phs[i][0].push_back(r.phs[i]);
            phs[i][1].push_back(r.errors.phsErr[i]);
        }
        for (size_t i = 0; i < 2; ++i)
            for (size_t k = 0; k < 3; ++k)
                tip[i][k].push_back(r.tipper[3 * i + k]);
    }

    text += block(">FREQ // ", freq);
    text += block(">ZROT // ", zrot);
    const char* zNames[4] = {"ZXX", "ZXY", "ZYX", "ZYY"};
    for (int i = 0; i < 4; ++i) {
        text += block(QString(">%1R ROT=ZROT // ").arg(zNames[i]), z[i][0]);
        text += block(QString(">%1I ROT=ZROT // ").arg(zNames[i]), z[i][1]);
        text += block(QString(">%1.VAR ROT=ZROT // ").arg(zNames[i]), z[i][2]);
    }
    if (hasHz) {
        const char* tNames[2] = {"TX", "TY"};
        for (int i = 0; i < 2; ++i) {
            text += block(QString(">%1R.EXP // ").arg(tNames[i]), tip[i][0]);
            text += block(QString(">%1I.EXP // ").arg(tNames[i]), tip[i][1]);
            text += block(QString(">%1VAR.EXP // ").arg(tNames[i]), tip[i][2]);
        }
    }
    const char* pairs[4] = {"XY", "YX", "XX", "YY"};
    for (int i = 0; i < 4; ++i) {
        text += block(QString(">RHO%1 ROT=ZROT // ").arg(pairs[i]), rho[i][0]);
        text += block(QString(">RHO%1.ERR ROT=ZROT // ").arg(pairs[i]), rho[i][1]);
        text += block(QString(">PHS%1 ROT=ZROT // ").arg(pairs[i]), phs[i][0]);
        text += block(QString(">PHS%1.ERR ROT=ZROT // ").arg(pairs[i]), phs[i][1]);
    }
    return text + "\n";
}

QString EDIWriter::spectraSection(const std::map<double, CrossPowerAvgOut>& written) const {
    QString text = ">=SPECTRASECT\n    SECTID=\"" + sectionId +
                   "\"\n    NCHAN=7\n    NFREQ=" + QString::number(written.size()) + "\n    MAXBLKS=999\n";
    text += "//7\n    1.000    2.000    3.000    4.000    5.000    6.000    7.000\n\n";
    // No line between the blocks: the reader takes the line after seven rows as the next header.
    for (auto it = written.rbegin(); it != written.rend(); ++it)
        text += spectraBlock(it->first, it->second);
    return text;
}

QStringList EDIWriter::leftOutLines(const QStringList& frequencies) {
    if (frequencies.isEmpty())
        return {};
    return {"    LEFT OUT: " + MTProcessOutput::withoutErrorsText(frequencies)};
}

QStringList EDIWriter::noTipperLines(const std::vector<double>& frequencies) {
    if (frequencies.empty())
        return {};
    QStringList names;
    for (double f : frequencies)
        names << MTProcessOutput::frequencyName(f);
    return {"    NO TIPPER: " + names.join(", ") + " Hz, whose spectra hold no vertical field"};
}

bool EDIWriter::holdsVerticalField(const CrossPowerAvgOut& a) {
    return ::holdsVerticalField(a.matrix);
}

QString EDIWriter::withInfoLines(const QString& block, const QStringList& lines) {
    if (lines.isEmpty())
        return block;
    const QString added = lines.join('\n') + "\n";
    const QRegularExpressionMatch m = infoHeader().match(block);
    if (block.trimmed().isEmpty() || !m.hasMatch())
        return block.trimmed().isEmpty()
                   ? ">INFO MAXINFO=" + QString::number(lines.size() + 1) + "\n" + added + "\n"
                   : block + (block.endsWith('\n') ? "" : "\n") + added;
    QString body = block.mid(m.capturedLength());
    QJsonObject object;
    QString rest;
    if (jsonOf(body, object, &rest)) {
        // Inside the object, so that the block stays JSON.
        QJsonArray notes = object.value(PROGRAM_NOTES).toArray();
        for (const QString& line : lines)
            notes.append(line.trimmed());
        object.insert(PROGRAM_NOTES, notes);
        return jsonBlock(m.captured(1), object, rest);
    }
    const bool closingLine = body.endsWith("\n\n");
    if (!body.isEmpty() && !body.endsWith('\n'))
        body += "\n";
    body = closingLine ? body.left(body.size() - 1) + added + "\n" : body + added;
    return ">INFO" + m.captured(1) + "MAXINFO=" + QString::number(m.captured(2).toInt() + int(lines.size())) +
           "\n" + body;
}

bool EDIWriter::infoObject(const QString& infoText, QJsonObject& object) {
    return jsonOf(infoText, object);
}

QStringList EDIWriter::infoNotes(const QString& infoText) {
    QStringList out;
    QJsonObject object;
    if (jsonOf(infoText, object)) {
        for (const QJsonValue& note : object.value(PROGRAM_NOTES).toArray())
            out << note.toString().trimmed();
        return out;
    }
    for (const QString& line : infoText.split('\n'))
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
}

QString EDIWriter::withoutInfoNotes(const QString& block, const QStringList& labels) {
    const auto isNote = [&labels](const QString& text) {
        return std::any_of(labels.begin(), labels.end(),
                           [&text](const QString& label) { return text.trimmed().startsWith(label + ":"); });
    };
    const QRegularExpressionMatch m = infoHeader().match(block);
    if (!m.hasMatch())
        return block;
    const QString body = block.mid(m.capturedLength());
    QJsonObject object;
    QString rest;
    if (jsonOf(body, object, &rest)) {
        QJsonArray kept;
        for (const QJsonValue& note : object.value(PROGRAM_NOTES).toArray())
            if (!isNote(note.toString()))
                kept.append(note);
        if (kept.isEmpty())
            object.remove(PROGRAM_NOTES);
        else
            object.insert(PROGRAM_NOTES, kept);
        return jsonBlock(m.captured(1), object, rest);
    }
    QStringList lines = body.split('\n');
    const int before = int(lines.size());
    lines.erase(std::remove_if(lines.begin(), lines.end(), isNote), lines.end());
    const QString kept = lines.join('\n');
    if (kept.trimmed().isEmpty())
        return QString();
    const int count = std::max(0, m.captured(2).toInt() - (before - int(lines.size())));
    return ">INFO" + m.captured(1) + "MAXINFO=" + QString::number(count) + "\n" + kept;
}

void EDIWriter::writtenRows(std::map<double, Row>& rows, std::map<double, CrossPowerAvgOut>& written,
                            QStringList& leftOut) const {
    // An impedance whose errors cannot be formed is left out of both sections and named.
    for (const auto& entry : writtenSpectra()) {
        const Row row = rowOf(entry.first, entry.second);
        if (row.unsure) {
            leftOut.prepend(MTProcessOutput::frequencyName(entry.first));
            continue;
        }
        rows.emplace(entry.first, row);
        written.insert(entry);
    }
}

std::vector<double> EDIWriter::writtenFrequencies(QStringList* leftOut) const {
    std::map<double, Row> rows;
    std::map<double, CrossPowerAvgOut> written;
    QStringList out;
    writtenRows(rows, written, out);
    if (leftOut)
        *leftOut = out;
    std::vector<double> frequencies;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        frequencies.push_back(it->first);
    return frequencies;
}

std::vector<double> EDIWriter::withoutTipper() const {
    std::map<double, Row> rows;
    std::map<double, CrossPowerAvgOut> written;
    QStringList leftOut;
    writtenRows(rows, written, leftOut);
    return withoutTipper(rows);
}

std::vector<double> EDIWriter::withoutTipper(const std::map<double, Row>& rows) const {
    std::vector<double> out;
    if (!hasHz)
        return out;
    // Of the frequencies with an impedance: one without has no result to miss a tipper beside.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::array<double, 6>& t = it->second.tipper;
        const std::array<double, 8>& z = it->second.z;
        const bool impedance = std::any_of(z.begin(), z.end(), holds);
        if (impedance && (!holds(t[0]) || !holds(t[1]) || !holds(t[3]) || !holds(t[4])))
            out.push_back(it->first);
    }
    return out;
}

QByteArray EDIWriter::text() const {
    std::map<double, CrossPowerAvgOut> written;
    std::map<double, Row> rows;
    QStringList named;
    writtenRows(rows, written, named);
    // With those a source left out, highest first, each once.
    for (const QString& f : leftOut)
        if (!named.contains(f))
            named << f;
    std::sort(named.begin(), named.end(),
              [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    const QString info = withInfoLines(infoBlock, leftOutLines(named) + noTipperLines(withoutTipper(rows)));
    QString text = headSection();
    if (!info.isEmpty()) {
        text += info;
        if (!info.endsWith('\n'))
            text += "\n";
    }
    text += measurement;
    text += mtSection(rows);
    text += spectraSection(written);
    text += ">END\n";
    return text.toUtf8();
}

void EDIWriter::save(const QString& path) const {
    WriterFile::save(withEdiSuffix(path), text(), VT_LOCATION("writers/EDIWriter").c_str());
}
