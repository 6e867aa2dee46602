/*
 * Supplies EDI writer test data: a seven-channel cross-power matrix built from a known response,
 * site metadata with every channel, written EDI text altered as if another program had made it,
 * and a relative distance for comparing matrices read back with those written.
 */
#include "WriterFixtures.h"

#include "writers/EDIWriter.h"

#include <QRegularExpression>

#include <Eigen/Core>

namespace writertest {

CrossPowerAvgOut matrixOf(const Response& r, bool withHz, double scale, uint64_t estimates) {
    // The columns are the two source fields; the Ex and Ey rows hold the impedance, the Hx/Hy and
    // Rx/Ry rows are unit, and the Hz row stays zero unless withHz.
    Eigen::Matrix<cd, 7, 2> a = Eigen::Matrix<cd, 7, 2>::Zero();
    a(0, 0) = r.zxx; // Ex
    a(0, 1) = r.zxy;
    a(1, 0) = r.zyx; // Ey
    a(1, 1) = r.zyy;
    a(2, 0) = 1.0; // Hx
    a(3, 1) = 1.0; // Hy
    if (withHz) {
        a(4, 0) = r.tzx;
        a(4, 1) = r.tzy;
    }
    a(5, 0) = 1.0; // Rx
    a(6, 1) = 1.0; // Ry
    Eigen::Matrix<cd, 2, 2> shh;
    shh << cd(4.0, 0.0), cd(0.3, 0.7), cd(0.3, -0.7), cd(2.5, 0.0);
    CrossPowerAvgOut out;
    // scale times A S A-adjoint with a Hermitian S gives a 7x7 Hermitian cross-power matrix.
    out.matrix = scale * a * shh * a.adjoint();
    out.numEstimates = estimates;
    out.numUsed = 10;
    out.numTotal = 10;
    return out;
}

ProcmetaData siteMetadata(bool withHz) {
    ProcmetaData m;
    m.processedSiteName = "Site A";
    m.location = QGeoCoordinate(-27.4675, 153.0281, 42.0);
    m.processStart = QDateTime(QDate(2024, 5, 6), QTime(22, 30), Qt::UTC);
    m.processStop = m.processStart.addSecs(3600);
    m.hzType = withHz ? HZ_PRIMARY_STATION : HZ_NONE;
    m.referenceType = REFERENCE_MAGNETIC;
    m.hasRemote = true;
    for (ProcessingComponents c : {Ex, Ey, Hx, Hy, Hz, Rx, Ry}) {
        ChannelProcessInfo info;
        info.azimuth = (c == Ey || c == Hy || c == Ry) ? 90.0 : 0.0;
        info.channelInfo.dipoleLengthPositive = 50.0;
        info.channelInfo.dipoleLengthNegative = 45.0;
        m.channels.insert(c, info);
    }
    m.loadFailed = false;
    return m;
}

QByteArray asOtherProgram(const QByteArray& ours) {
    QString text = QString::fromUtf8(ours);
    text.replace(QRegularExpression("    PROGVERS=[^\n]*\n"), "    PROGVERS=\"OtherProgram 5.1\"\n");
    QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(">SPECTRA "))
            continue;
        // Each SPECTRA line is followed by seven rows of 13-character fields, and every value
        // right of the diagonal is negated in place.
        for (int r = 0; r < 7; ++r) {
            QString& row = lines[i + 1 + r];
            for (int c = r + 1; c < 7; ++c) {
                const double v = -row.mid(c * 13, 13).trimmed().toDouble();
                row.replace(c * 13, 13, EDIWriter::spectraValue(v));
            }
        }
    }
    return lines.join('\n').toUtf8();
}

double matrixDifference(const CrossPowerAvgOut& a, const CrossPowerAvgOut& b) {
    const double scale = a.matrix.cwiseAbs().maxCoeff();
    // The largest entry difference is divided by the largest entry of a, making the result
    // relative.
    return (a.matrix - b.matrix).cwiseAbs().maxCoeff() / scale;
}

} // namespace writertest
