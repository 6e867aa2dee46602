#include "writers/EDIMerger.h"

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"

#include <QFileInfo>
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
    return s;
}

// The spectrum a frequency of the section stands for: the section's frequencies have six
// digits, the spectra's twelve.
template <typename Map> auto spectrumAt(Map& spectra, double f) {
    const auto near = spectra.lower_bound(f * (1 - 1e-5));
    return near != spectra.end() && std::fabs(near->first - f) <= 1e-5 * std::fabs(f) ? near : spectra.end();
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

EDIWriter EDIMerger::writerFor(const EDIParser& a, const std::map<double, CrossPowerAvgOut>& merged) {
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
    std::map<double, EDIWriter::Errors> out;
    for (const auto& entry : file.crossPowers)
        out[entry.first];
    const MTSection section = sectionOf(file);
    for (size_t k = 0; k < section.freq.size(); ++k) {
        const auto at = spectrumAt(file.crossPowers, section.freq[k]);
        if (at == file.crossPowers.end())
            continue;
        // Errors of impedances at another rotation than the merged file's would be another
        // tensor's: a section without ZROT is unrotated.
        const double zrot = section.zrot.empty() ? 0.0 : section.zrot[k];
        if (std::fabs(zrot - radianToDegrees(at->second.rotationAngle)) > 1e-6 * std::max(1.0, std::fabs(zrot)))
            continue;
        EDIWriter::Errors& e = out[at->first];
        for (size_t b = 0; b < 12; ++b)
            if (!section.errors[b].empty())
                errorAt(e, b) = section.errors[b][k];
    }
    return out;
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
