#include "writers/PLTExporter.h"

#include "common/WriterFile.h"
#include "plots/ResultRotation.h"
#include "vtlib/base/VtException.h"
#include "writers/EDIWriter.h"
#include "writers/PLTHeader.h"
#include "writers/ResultHeaderFields.h"

#include <cmath>
#include <complex>

namespace {
constexpr double DEGREES = 57.29577951308232;
constexpr int WIDTH = 14;

QString cell(double v) {
    return QString::number(v, 'E', 5).rightJustified(WIDTH, ' ');
}

QString title(const QString& t) {
    return t.rightJustified(WIDTH, ' ');
}
} // namespace

PLTExporter::PLTExporter(const MTProcessOutput& output, const ProcmetaData& metadata, QString infoBlock)
    : m_results(output.resultHandler.getMTResults()), m_metadata(metadata), m_infoBlock(std::move(infoBlock)) {
    // A frequency whose estimates are all masked was not measured: it gets no row. One whose
    // impedance has no error gets none either (it is named instead).
    if (!output.resultHandler.isLegacy())
        for (const auto& entry : output.resultHandler.results)
            if (entry.second.numEstimates == 0)
                m_results.erase(entry.first);
    m_leftOut = output.withoutErrors();
}

QString PLTExporter::text() const {
    const bool tipper = m_metadata.hzType != HZ_NONE;
    // A reader would take the EMPTY value in place of an error for 0.
    const QString info = EDIWriter::withInfoLines(m_infoBlock, EDIWriter::leftOutLines(m_leftOut));
    QString text = PLTHeader::write(ResultHeaderFields::from(m_metadata));
    text += info;
    if (!info.isEmpty() && !info.endsWith('\n'))
        text += "\n";

    text += ">!****MT RESULTS****!\n";
    // The table has no rotation column: without this line XY and YX of a file rotated by 90
    // degrees read as each other.
    const QString rotation = ResultRotation::degrees(m_results).toUpper();
    // An unrotated table keeps the plain layout, as the page's CSV does.
    if (!rotation.isEmpty() && rotation != QLatin1String("0"))
        text += ">!RESISTIVITIES AND PHASES ROTATED BY " + rotation + " DEGREES!\n";
    QStringList titles{"FREQ",   "PERIOD",    "RHOXY",  "RHOXY.ERR", "PHSXY",   "PHSXY.ERR",
                       "RHOYX",  "RHOYX.ERR", "PHSYX",  "PHSYX.ERR"};
    if (tipper)
        titles << "TZXR" << "TZXI" << "TZYR" << "TZYI";
    text += "!";
    for (int i = 0; i < titles.size(); ++i)
        text += i == 0 ? title(titles[i]).mid(1) : title(titles[i]);
    text += "\n";
    for (auto it = m_results.rbegin(); it != m_results.rend(); ++it) {
        const MTOutParams& p = it->second;
        const TensorResults& t = p.tensor;
        // Nor does one without resistivities or phases.
        const bool noRho = !std::isfinite(t.rhoXY) && !std::isfinite(t.rhoYX);
        const bool noPhase = !std::isfinite(t.phsXY) && !std::isfinite(t.phsYX);
        if (noRho || noPhase || m_leftOut.contains(MTProcessOutput::frequencyName(it->first)))
            continue;
        const double f = it->first;
        QList<double> row{f,
                          1.0 / f,
                          t.rhoXY,
                          std::sqrt(t.varRhoXY),
                          t.phsXY * DEGREES,
                          std::sqrt(t.varPhsXY) * DEGREES,
                          t.rhoYX,
                          std::sqrt(t.varRhoYX),
                          t.phsYX * DEGREES,
                          std::sqrt(t.varPhsYX) * DEGREES};
        // A tipper without a vertical field has no real part: its imaginary 0 is no value either.
        if (tipper)
            for (const std::complex<double>& t : {p.tipper.tzx, p.tipper.tzy}) {
                const bool held = std::isfinite(t.real()) && std::isfinite(t.imag());
                row << (held ? t.real() : std::nan("")) << (held ? t.imag() : std::nan(""));
            }
        for (double v : row)
            text += cell(std::isfinite(v) ? v : 1.0E32);
        text += "\n";
    }
    text += ">END\n";
    return text;
}

void PLTExporter::save(QString path) {
    WriterFile::save(path, text().toUtf8(), VT_LOCATION("writers/PLTExporter").c_str());
}
