/*
 * Lays out parallel-noise-test results as plot series per ordered channel pair. Seven channel
 * configurations come from the run's metadata. Results come from a stored result file or from
 * averaged cross-power matrices run through PNTCalculator, and populatePlottableData rebuilds
 * every series from the result handler. Configurations must exist before loadFromCrossPowers and
 * populatePlottableData; loadFromFile sets them itself. Saving and CSV export read the handler,
 * not the series.
 */
#include "sites/PNTProcessOutput.h"

#include "procmeta/ProcmetaData.h"
#include "vtlib/dsp/ProcessType.h"
#include "vtlib/engine/MTShared.h"
#include "vtlib/results/PNTCalculator.h"

#include <QDebug>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>

void PNTProcessOutput::setupChannelConfigurations(const ProcmetaData& metadata) {
    // Cleared first so a repeated call rebuilds the configurations instead of appending to them.
    m_configs.clear();
    // White-noise tests keep magnetic data in volts; the others in field units (nT).
    const bool fieldUnits =
        metadata.processType != PROCESS_WHITE_NOISE && metadata.processType != PROCESS_PARALLEL_WHITE_NOISE;
    for (int i = 0; i < CHANNELS; ++i) {
        const auto it = metadata.channels.find(ProcessingComponents(i));
        // A component the metadata lacks is configured as a magnetic channel.
        const int type =
            it != metadata.channels.end() ? int(it->channelInfo.channelType) : CHANNEL_TYPE_MAGNETIC;
        m_configs.emplace_back(i, type, fieldUnits);
    }
    m_results.setSiteUUID(metadata.uuid.toUtf8().toStdString());
}

bool PNTProcessOutput::loadFromFile(const QString& path, const ProcmetaData& metadata) {
    if (!m_results.loadFromFile(path.toStdString())) {
        qWarning() << "Failed to load PNT output at" << path;
        return false;
    }
    // Set after the load, so the handler then holds the metadata's UUID.
    setupChannelConfigurations(metadata);
    populatePlottableData();
    return true;
}

void PNTProcessOutput::loadFromCrossPowers(
    const std::map<double, MatrixMT>& averages,
    const std::map<double, std::shared_ptr<EstimatorParams_S>>& estimatorParams,
    Estimator::SpectraType spectraType) {
    // Without configurations nothing is computed, and the previous results and series stay.
    if (m_configs.empty()) {
        qWarning()
            << "Channel configurations not initialized, cannot loadFromCrossPowers in PNTProcessOutput";
        return;
    }
    PNTCalculator calculator(m_configs);
    // Estimator parameters are handed over only for RMS-amplitude spectra.
    if (spectraType == Estimator::RmsAmplitude)
        calculator.estimatorParams() = estimatorParams;
    calculator.processAvgPowerDump(averages);
    calculator.processPNT(spectraType);
    m_results.setResultData(calculator.results());
    populatePlottableData();
}

void PNTProcessOutput::populatePlottableData() {
    // Series are emptied in place, then refilled; units and labels are overwritten below.
    m_frequencies.clear();
    for (PNTChannelPairData& pair : m_pairs) {
        pair.magnitude1.clear();
        pair.magnitude2.clear();
        pair.noiseLevel.clear();
        pair.coherence.clear();
        pair.ratio.clear();
    }
    // With nothing loaded the loop runs over an empty map, leaving every series empty while units
    // and labels are still set.
    const std::map<double, PNTResultMatrix> empty;
    const auto& results = m_results.isLoaded() ? m_results.getResultData() : empty;
    for (const auto& [frequency, matrix] : results) {
        m_frequencies.append(frequency);
        for (int i = 0; i < CHANNELS; ++i) {
            for (int j = 0; j < CHANNELS; ++j) {
                const PNTPairRecord& r = matrix.at(unsigned(i), unsigned(j));
                // Pairs are stored row by row: channel i against channel j sits at i*7+j, so i=2,
                // j=3 is entry 17.
                PNTChannelPairData& pair = m_pairs[size_t(i * CHANNELS + j)];
                pair.magnitude1.append(r.magnitudeChan1);
                pair.magnitude2.append(r.magnitudeChan2);
                pair.noiseLevel.append(r.noiseLevel);
                pair.coherence.append(r.coherence);
                pair.ratio.append(r.ratio);
            }
        }
    }
    for (int i = 0; i < CHANNELS; ++i) {
        for (int j = 0; j < CHANNELS; ++j) {
            PNTChannelPairData& pair = m_pairs[size_t(i * CHANNELS + j)];
            pair.units = QString::fromStdString(
                PNTCalculator::getSignalUnits(m_configs.at(size_t(i)), m_configs.at(size_t(j))));
            pair.label1 = QString::fromStdString(
                MTLabelToString(ProcessingComponents(m_configs.at(size_t(i)).component)));
            pair.label2 = QString::fromStdString(
                MTLabelToString(ProcessingComponents(m_configs.at(size_t(j)).component)));
        }
    }
}

bool PNTProcessOutput::saveResultsToFile(const QString& path) {
    return m_results.saveToFile(path.toStdString());
}

bool PNTProcessOutput::dumpToCSV(const QString& path, const QString& header, int i, int j) const {
    const QString units = getPairData(i, j).units;
    QString text;
    QTextStream out(&text);
    // The C locale writes '.' as the decimal separator whatever the user's locale, and 20
    // significant digits keep the doubles' full precision.
    out.setLocale(QLocale::c());
    out.setRealNumberPrecision(20);
    out << header << '\n';
    out << "Frequency[Hz];" << QString("Magnitude Chan1[%1];").arg(units)
        << QString("Magnitude Chan2[%1];").arg(units) << QString("Noise Level[%1];").arg(units)
        << "Coherence;"
        << "Ratio;" << '\n';
    // With no results loaded the file holds only the header and the column line.
    if (m_results.isLoaded()) {
        for (const auto& [frequency, matrix] : m_results.getResultData()) {
            const PNTPairRecord& r = matrix.at(unsigned(i), unsigned(j));
            // Every value, the last one too, is followed by ';'.
            for (double v :
                 {frequency, r.magnitudeChan1, r.magnitudeChan2, r.noiseLevel, r.coherence, r.ratio})
                out << v << ';';
            out << '\n';
        }
    }
    out.flush();

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failure leaves any existing file untouched.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered) &&
        file.write(bytes) == bytes.size() && file.commit())
        return true;
    qWarning() << "Failed to write the PNT CSV file" << path << file.errorString();
    return false;
}

QString PNTProcessOutput::getprocessedSiteUUID() const {
    return QString::fromUtf8(m_results.getSiteUUID().c_str());
}

int PNTProcessOutput::getNumberOfFrequencies() const {
    return m_results.isLoaded() ? int(m_results.header().numRecords) : 0;
}
