/*
 * Builds an EDI file for a processed MT site from its metadata and the averaged cross-power
 * spectra given to the constructor. saveEDI gathers header fields, the DEFINEMEAS text from
 * measurementSection and the DATAID from stationId into an EDIWriter. It passes on only
 * frequencies with estimates and lets the writer lay out and save the file.
 */
#include "writers/EDIExporter.h"

#include "common/RecordingDataCol.h"
#include "procmeta/ProcmetaData.h"
#include "sites/MTProcessSite.h"
#include "writers/EDIWriter.h"
#include "writers/ResultHeaderFields.h"

#include <QRegularExpression>

#include <cmath>

namespace {
// Coordinates get one decimal, so 50 is written as 50.0.
QString num(double v) {
    return QString::number(v, 'f', 1);
}

QString quoted(const QString& text) {
    return "\"" + text + "\"";
}

// One HMEAS or EMEAS line; an electric channel's ends lie on its axis at -length2 and +length1.
QString measLine(int id, const QString& type, const ChannelProcessInfo& info) {
    // The channel type alone decides the layout: a leading E makes the channel electric, and a
    // trailing Y puts it on the Y axis.
    const bool electric = type.startsWith('E');
    const bool alongY = type.endsWith('Y');
    QString line = QString(electric ? ">EMEAS" : ">HMEAS") + " ID=" + QString::number(id) + ".000 CHTYPE=" + type;
    if (electric) {
        const double l1 = info.channelInfo.dipoleLengthPositive;
        const double l2 = info.channelInfo.dipoleLengthNegative;
        // Example: EY with a positive length of 50 and a negative length of 40 gives X=0.0 Y=-40.0
        // Z=0.0 X2=0.0 Y2=50.0 Z2=0.0.
        line += alongY ? " X=0.0 Y=" + num(-l2) + " Z=0.0 X2=0.0 Y2=" + num(l1)
                       : " X=" + num(-l2) + " Y=0.0 Z=0.0 X2=" + num(l1) + " Y2=0.0";
        line += " Z2=0.0";
    } else {
        // Magnetic channels sit at the origin.
        line += " X=0.0 Y=0.0 Z=0.0";
    }
    // The azimuth keeps up to six significant digits.
    return line + " AZM=" + QString::number(info.azimuth, 'g', 6) + "\n";
}
} // namespace

EDIExporter::EDIExporter(const QSharedPointer<MTProcessSite>& site, const std::map<double, CrossPowerAvgOut>& averages,
                         QString infoBlock, QObject* parent)
    : QObject(parent), m_site(site), m_averages(averages), m_infoBlock(std::move(infoBlock)) {}

QString EDIExporter::measurementSection(const ProcmetaData& m, const QString& refLat, const QString& refLong,
                                        const QString& refElev) {
    QString text = ">=DEFINEMEAS\n    MAXCHAN=7\n    MAXRUN=999\n    MAXMEAS=7\n    UNITS=M\n    REFTYPE=CART\n";
    text += "    REFLAT=" + refLat + "\n    REFLONG=" + refLong + "\n    REFELEV=" + refElev + "\n\n";
    // Only reference type 1 labels the remote pair RX/RY; any other type writes them as EX/EY.
    const bool magneticRemote = m.referenceType == 1;
    struct Entry {
        int id;
        ProcessingComponents component;
        QString type;
    };
    // IDs stay fixed when channels are skipped, matching the HX=1.000 to RY=7.000 numbering that
    // EDIWriter puts in the MT section.
    const Entry entries[] = {{1, Hx, "HX"},
                             {2, Hy, "HY"},
                             {3, Hz, "HZ"},
                             {4, Ex, "EX"},
                             {5, Ey, "EY"},
                             {6, Rx, magneticRemote ? "RX" : "EX"},
                             {7, Ry, magneticRemote ? "RY" : "EY"}};
    for (const Entry& e : entries) {
        if (!m.channels.contains(e.component))
            continue;
        // Remote channels are written only when the metadata has a remote, and Hz only when an Hz
        // type is set.
        if ((e.component == Rx || e.component == Ry) && !m.hasRemote)
            continue;
        if (e.component == Hz && m.hzType == HZ_NONE)
            continue;
        text += measLine(e.id, e.type, m.channels.value(e.component));
    }
    return text + "\n";
}

QString EDIExporter::stationId(const ProcmetaData& metadata) {
    // Example: " Site 12-A." becomes "_Site_12_A_", then "Site_12_A" once the edge underscores are
    // stripped.
    const auto reduced = [](QString text) {
        static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_]+"));
        text.replace(other, QStringLiteral("_"));
        while (text.startsWith('_'))
            text.remove(0, 1);
        while (text.endsWith('_'))
            text.chop(1);
        return text;
    };
    const QString station =
        reduced(metadata.getRecData(Ex, RecordingDataCol::StationName, Qt::DisplayRole).toString());
    // A station name that reduces to nothing falls back to the reduced site name, which can itself
    // come out empty.
    return station.isEmpty() ? reduced(metadata.processedSiteName) : station;
}

void EDIExporter::saveEDI(const QString& path) {
    const ProcmetaData& m = m_site->procmetaHandler().getData();
    const ResultHeaderFields f = ResultHeaderFields::from(m);

    EDIWriter writer;
    // EDIWriter drops any PROGVERS or FILEDATE given here and inserts its own after STDVERS and
    // ACQDATE.
    writer.headLines = QStringList{"DATAID=" + quoted(stationId(m)),
                                   "ACQBY=" + quoted(f.company),
                                   "FILEBY=" + quoted(f.fileBy),
                                   "ACQDATE=" + f.acqDate,
                                   "LAT=" + f.latitude,
                                   "LONG=" + f.longitude,
                                   "ELEV=" + f.elevation,
                                   "STDVERS=" + quoted("SEG 1.0"),
                                   "PROGDATE=" + quoted(QString()),
                                   "MAXSECT=999",
                                   "EMPTY=1.0E32"};
    writer.infoBlock = m_infoBlock;
    // The same latitude, longitude and elevation texts serve as HEAD values and as the measurement
    // reference point.
    writer.measurement = measurementSection(m, f.latitude, f.longitude, f.elevation);
    writer.sectionId = f.siteName;
    writer.hasHz = m.hzType != HZ_NONE;
    // The writer uses these with each spectrum's estimate count to get the independent estimates
    // behind its error values.
    writer.overlapInflations = m_site->overlapInflations();
    // A frequency whose estimates are all masked has nothing measured: it is left out rather than
    // written as a zero spectrum.
    for (const auto& entry : m_averages)
        if (entry.second.numEstimates > 0)
            writer.spectra.insert(entry);
    // save adds the .edi suffix where needed and writes the text built from these fields.
    writer.save(path);
}
