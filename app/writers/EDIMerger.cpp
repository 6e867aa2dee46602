#include "writers/EDIMerger.h"

#include "plots/ResultRotation.h"
#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {
// The spectra line gives the rotation to two decimals ("%.2f").
constexpr double ROTSPEC_ROUNDING = 0.005 + 1e-9;

// Error blocks in the order of EDIWriter::Errors: Z variances, resistivity errors, phase errors.
const char* const ERROR_BLOCKS[12] = {">ZXX.VAR",   ">ZXY.VAR",   ">ZYX.VAR",   ">ZYY.VAR",
                                      ">RHOXY.ERR", ">RHOYX.ERR", ">RHOXX.ERR", ">RHOYY.ERR",
                                      ">PHSXY.ERR", ">PHSYX.ERR", ">PHSXX.ERR", ">PHSYY.ERR"};

const char* const TIPPER_BLOCKS[6] = {">TXR.EXP", ">TXI.EXP", ">TXVAR.EXP",
                                      ">TYR.EXP", ">TYI.EXP", ">TYVAR.EXP"};

template <typename Errors> auto& errorAt(Errors& e, size_t block) {
    auto& group = block < 4 ? e.zVar : (block < 8 ? e.rhoErr : e.phsErr);
    return group[block % 4];
}

// The values of a numeric block of the MT section, by its name (">RHOXY.ERR"); empty when absent.
std::vector<double> blockValues(const QStringList& lines, const QString& name) {
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].section(' ', 0, 0) != name)
            continue;
        const int n = lines[i].section("//", 1).trimmed().toInt();
        std::vector<double> values;
        for (int j = i + 1; j < lines.size() && int(values.size()) < n && !lines[j].startsWith('>'); ++j)
            for (const QString& token : lines[j].split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                values.push_back(token.toDouble());
        return int(values.size()) == n ? values : std::vector<double>();
    }
    return {};
}

// A file's MT section: its frequencies, rotations and error blocks, each block empty when the
// file lacks it or it does not hold one value per frequency.
struct MTSection {
    std::vector<double> freq, zrot;
    std::vector<double> errors[12];
    std::vector<double> tipper[6];

    // The frequency's rotation agrees with that of the spectrum: the section's values belong to
    // the tensor the merged file computes from it. A section without ZROT is unrotated.
    bool atRotationOf(size_t k, const CrossPowerAvgOut& spectrum) const {
        const double z = zrot.empty() ? 0.0 : zrot[k];
        return std::fabs(z - radianToDegrees(spectrum.rotationAngle)) <= 1e-6 * std::max(1.0, std::fabs(z));
    }
};

MTSection sectionOf(const EDIParser& file) {
    // The reader keeps the MT section with the block before it: the measurement lines in a
    // file of this writer, whatever came last in one without them.
    const QStringList lines =
        QString::fromStdString(file.headText + file.infoText + file.defineMeasText + file.measText)
            .split('\n');
    MTSection s;
    s.freq = blockValues(lines, ">FREQ");
    s.zrot = blockValues(lines, ">ZROT");
    if (s.zrot.size() != s.freq.size())
        s.zrot.clear();
    for (size_t b = 0; b < 12; ++b) {
        s.errors[b] = blockValues(lines, ERROR_BLOCKS[b]);
        if (s.errors[b].size() != s.freq.size())
            s.errors[b].clear();
    }
    for (size_t b = 0; b < 6; ++b) {
        s.tipper[b] = blockValues(lines, TIPPER_BLOCKS[b]);
        if (s.tipper[b].size() != s.freq.size())
            s.tipper[b].clear();
    }
    return s;
}

// The spectrum a frequency of the section stands for: the section's frequencies have six
// digits, the spectra's twelve.
template <typename Map> auto spectrumAt(Map& spectra, double f) {
    const auto near = spectra.lower_bound(f * (1 - 1e-5));
    return near != spectra.end() && std::fabs(near->first - f) <= 1e-5 * std::fabs(f) ? near : spectra.end();
}
// One entry per frequency of the file's spectra; `take` fills it from position k of the section
// where the section holds that frequency at the spectrum's rotation: values at another rotation
// than the merged file's would be another tensor's.
template <typename Values, typename Take>
std::map<double, Values> heldValues(const EDIParser& file, const MTSection& section, Take take) {
    std::map<double, Values> out;
    for (const auto& entry : file.crossPowers)
        out[entry.first];
    for (size_t k = 0; k < section.freq.size(); ++k) {
        const auto at = spectrumAt(file.crossPowers, section.freq[k]);
        if (at != file.crossPowers.end() && section.atRotationOf(k, at->second))
            take(out[at->first], k);
    }
    return out;
}
} // namespace

QString EDIMerger::load(const QString& path, EDIParser& parser) {
    const QString name = QFileInfo(path).fileName();
    try {
        parser.parse(path.toStdString());
    } catch (const VtException& e) {
        return QString::fromStdString(e.message);
    } catch (const std::exception&) {
        // The reader stops with a library error on a damaged data line or version text.
        parser.crossPowers.clear();
        return QObject::tr("The file %1 is damaged and could not be read.").arg(name);
    }
    if (parser.crossPowers.empty())
        return QObject::tr("The file %1 holds no spectra.").arg(name);
    // Our MT section has the rotation to six digits, the spectra line to two: a strike angle
    // taken from the spectra alone would rotate the merged impedances off the source's.
    if (parser.spectraVersion != 0) {
        const MTSection section = sectionOf(parser);
        for (size_t k = 0; k < section.zrot.size(); ++k) {
            const auto at = spectrumAt(parser.crossPowers, section.freq[k]);
            if (at != parser.crossPowers.end() &&
                std::fabs(section.zrot[k] - radianToDegrees(at->second.rotationAngle)) <= ROTSPEC_ROUNDING)
                at->second.rotationAngle = degreeToRadians(section.zrot[k]);
        }
    }
    return QString();
}

EDIWriter EDIMerger::writerFor(const EDIParser& a, const std::map<double, CrossPowerAvgOut>& merged,
                               const QStringList& notes) {
    EDIWriter w;
    QString dataId;
    for (const QString& raw : QString::fromStdString(a.headText).split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        w.headLines << line;
        if (line.startsWith("DATAID="))
            dataId = line.mid(7).remove('"');
    }

    const QString info = QString::fromStdString(a.infoText);
    if (!info.trimmed().isEmpty())
        w.infoBlock = ">INFO MAXINFO=" + QString::number(info.count('\n')) + "\n" + info;
    // What A lacks is not what the merged file lacks: the writer names that again.
    w.infoBlock =
        EDIWriter::withoutInfoNotes(w.infoBlock, {QStringLiteral("LEFT OUT"), QStringLiteral("NO TIPPER")});
    w.infoBlock = EDIWriter::withInfoLines(w.infoBlock, notes);

    // The reader keeps everything after the first HMEAS/EMEAS line up to the spectra section,
    // A's MT section included: only the measurement lines are taken over.
    QString meas;
    for (const QString& line : QString::fromStdString(a.measText).split('\n')) {
        if (line.startsWith(">=") || line.startsWith(">FREQ"))
            break;
        meas += line + "\n";
    }
    w.measurement = ">=DEFINEMEAS\n" + QString::fromStdString(a.defineMeasText) + meas.trimmed() + "\n\n";

    w.sectionId = dataId;
    for (const QString& line : QString::fromStdString(a.spectraSectText).split('\n'))
        if (line.trimmed().startsWith("SECTID="))
            w.sectionId = line.trimmed().mid(7).remove('"');
    for (const auto& e : merged)
        if (e.second.matrix(Hz, Hz).real() != 0.0)
            w.hasHz = true;
    w.spectra = merged;
    return w;
}

std::map<double, EDIWriter::Errors> EDIMerger::errorsOf(const EDIParser& file) {
    const MTSection section = sectionOf(file);
    return heldValues<EDIWriter::Errors>(file, section, [&section](EDIWriter::Errors& e, size_t k) {
        for (size_t b = 0; b < 12; ++b)
            if (!section.errors[b].empty())
                errorAt(e, b) = section.errors[b][k];
    });
}

std::map<double, EDIWriter::Tipper> EDIMerger::tipperOf(const EDIParser& file) {
    const MTSection section = sectionOf(file);
    return heldValues<EDIWriter::Tipper>(file, section, [&section](EDIWriter::Tipper& t, size_t k) {
        for (size_t b = 0; b < 6; ++b)
            // The EMPTY value holds none.
            if (!section.tipper[b].empty() && std::fabs(section.tipper[b][k]) < EDIWriter::EMPTY * 0.99)
                t.values[b] = section.tipper[b][k];
        // Earlier files wrote a tipper of exactly 0 without a variance where the vertical channel
        // recorded nothing: no tipper was measured there.
        for (size_t axis = 0; axis < 2; ++axis) {
            double* v = &t.values[3 * axis];
            if (v[0] == 0.0 && v[1] == 0.0 && std::isnan(v[2]))
                v[0] = v[1] = EDIWriter::Errors::NONE;
        }
    });
}

QStringList EDIMerger::warningsOf(const EDIParser& file) {
    const QString info = QString::fromStdString(file.infoText);
    QStringList out;
    QJsonObject json;
    if (EDIWriter::infoObject(info, json)) {
        const QString warning = json.value(QStringLiteral("warning")).toString();
        if (!warning.isEmpty())
            out << warning;
    }
    for (const QString& note : EDIWriter::infoNotes(info))
        if (note.startsWith(QStringLiteral("WARNING:")))
            out << note.mid(8).trimmed();
    return out;
}

std::vector<double> EDIMerger::leftOutOf(const EDIParser& file) {
    std::vector<double> out;
    static const QRegularExpression named(QStringLiteral("^LEFT OUT: (.*) Hz,"));
    for (const QString& note : EDIWriter::infoNotes(QString::fromStdString(file.infoText))) {
        const QRegularExpressionMatch m = named.match(note);
        if (m.hasMatch())
            for (const QString& f : m.captured(1).split(','))
                out.push_back(f.trimmed().toDouble());
    }
    return out;
}

QString EDIMerger::rotationChange(const std::map<double, CrossPowerAvgOut>& a, const QString& nameA,
                                  const std::map<double, CrossPowerAvgOut>& b, const QString& nameB,
                                  double split) {
    const std::map<double, CrossPowerAvgOut> none;
    const auto anglesOf = [](const std::map<double, CrossPowerAvgOut>& taken) {
        std::vector<double> radians;
        for (const auto& entry : taken)
            radians.push_back(entry.second.rotationAngle);
        return ResultRotation::degrees(radians);
    };
    const QString above = anglesOf(merge(a, none, split)), below = anglesOf(merge(none, b, split));
    if (above.isEmpty() || below.isEmpty() || above == below)
        return QString();
    return QObject::tr("The rotation changes at %1 Hz: the frequencies from %2 are at %3 degrees, those from "
                       "%4 at %5 degrees.")
        .arg(split, 0, 'g', 6)
        .arg(nameA, above, nameB, below);
}

QStringList EDIMerger::recomputedBlocks(const std::map<double, EDIWriter::Errors>& errors,
                                        size_t* frequencies) {
    bool missing[12] = {};
    size_t count = 0;
    for (const auto& entry : errors) {
        bool any = false;
        for (size_t b = 0; b < 12; ++b)
            if (std::isnan(errorAt(entry.second, b)))
                missing[b] = any = true;
        count += any ? 1 : 0;
    }
    QStringList names;
    for (size_t b = 0; b < 12; ++b)
        if (missing[b])
            names << QString(ERROR_BLOCKS[b]).mid(1);
    if (frequencies)
        *frequencies = count;
    return names;
}
