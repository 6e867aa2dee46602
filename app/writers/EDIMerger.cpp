#include "writers/EDIMerger.h"

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/base/VtException.h"

#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {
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
    return QString();
}

std::map<double, CrossPowerAvgOut> EDIMerger::merge(const std::map<double, CrossPowerAvgOut>& a,
                                                    const std::map<double, CrossPowerAvgOut>& b, double split) {
    std::map<double, CrossPowerAvgOut> out(a.lower_bound(split), a.end());
    out.insert(b.begin(), b.lower_bound(split));
    return out;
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
    // The reader keeps the MT section with the block before it: the measurement lines in a
    // file of this writer, whatever came last in one without them.
    const QStringList lines =
        QString::fromStdString(file.headText + file.infoText + file.defineMeasText + file.measText).split('\n');
    const std::vector<double> freq = blockValues(lines, ">FREQ");
    const char* const z[4] = {"ZXX", "ZXY", "ZYX", "ZYY"};
    const char* const pairs[4] = {"XY", "YX", "XX", "YY"};
    std::vector<double> blocks[12];
    for (int i = 0; i < 4; ++i) {
        blocks[i] = blockValues(lines, QString(">%1.VAR").arg(z[i]));
        blocks[4 + i] = blockValues(lines, QString(">RHO%1.ERR").arg(pairs[i]));
        blocks[8 + i] = blockValues(lines, QString(">PHS%1.ERR").arg(pairs[i]));
    }
    std::map<double, EDIWriter::Errors> out;
    for (const std::vector<double>& b : blocks)
        if (freq.empty() || b.size() != freq.size())
            return out;
    for (size_t k = 0; k < freq.size(); ++k) {
        // The section's frequencies have six digits, the spectra's twelve.
        const double f = freq[k];
        const auto near = file.crossPowers.lower_bound(f * (1 - 1e-5));
        if (near == file.crossPowers.end() || std::fabs(near->first - f) > 1e-5 * std::fabs(f))
            return {};
        EDIWriter::Errors& e = out[near->first];
        for (size_t i = 0; i < 4; ++i) {
            e.zVar[i] = blocks[i][k];
            e.rhoErr[i] = blocks[4 + i][k];
            e.phsErr[i] = blocks[8 + i][k];
        }
    }
    return out;
}

std::map<double, EDIWriter::Errors> EDIMerger::mergeErrors(const EDIParser& a, const EDIParser& b, double split) {
    const std::map<double, EDIWriter::Errors> fromA = errorsOf(a), fromB = errorsOf(b);
    std::map<double, EDIWriter::Errors> out(fromA.lower_bound(split), fromA.end());
    out.insert(fromB.begin(), fromB.lower_bound(split));
    return out;
}
