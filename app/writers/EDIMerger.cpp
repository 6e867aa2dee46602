#include "writers/EDIMerger.h"

#include "vtlib/base/ProcessingComponents.h"
#include "vtlib/base/VtException.h"

#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <stdexcept>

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
