/*
 * Loads two EDI files, A and B, plots which frequencies each holds on a log axis with a dashed
 * split line, and writes one EDI file merged from both at the chosen split frequency. Each slot
 * keeps its parsed file, its carried errors and tipper, its name and whether it loaded. Any load
 * or change of the split calls refresh, which rebuilds the plot and labels and, once both slots
 * are loaded, the merged writer. The writer's written frequencies decide the count shown and
 * whether Merge is enabled. The notes treat frequencies at or above the split as taken from A and
 * those below as taken from B.
 */
#include "writers/MTMergingTool.h"

#include "common/VtFileDialog.h"
#include "core/VtExceptionHandler.h"
#include "plots/MTProcessOutput.h"
#include "plots/TrayMessageHook.h"
#include "ui_MTMergingTool.h"
#include "vtlib/base/VtException.h"
#include "writers/EDIMerger.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

namespace {
// Passed to every VtFileDialog call of this dialog, for both opening and saving.
const char* const KEY = "MTMergingTool";
}

// Graph 0 holds A's frequencies at y = 1 and graph 1 holds B's at y = 0. Graph 2 is the split
// line. refresh relies on these three indices.
MTMergingTool::MTMergingTool(QWidget* parent) : QDialog(parent), ui(new Ui::MTMergingTool) {
    ui->setupUi(this);
    QCustomPlot* plot = ui->coveragePlot;
    plot->xAxis->setScaleType(QCPAxis::stLogarithmic);
    plot->xAxis->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
    plot->xAxis->setLabel(tr("Frequency (Hz)"));
    // The margin of 0.5 around the rows at 0 and 1 keeps the markers clear of the axis edges.
    plot->yAxis->setRange(-0.5, 1.5);
    QSharedPointer<QCPAxisTickerText> yTicks = QSharedPointer<QCPAxisTickerText>::create();
    yTicks->addTick(1, "A");
    yTicks->addTick(0, "B");
    plot->yAxis->setTicker(yTicks);
    const QColor colours[2] = {QColor(31, 119, 180), QColor(214, 39, 40)};
    for (int i = 0; i < 2; ++i) {
        QCPGraph* g = plot->addGraph();
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colours[i], colours[i], 6));
    }
    plot->addGraph(); // split line
    plot->graph(2)->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));

    connect(ui->browseABtn, &QPushButton::clicked, this, [this] { browse(0); });
    connect(ui->browseBBtn, &QPushButton::clicked, this, [this] { browse(1); });
    connect(ui->splitSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this] { refresh(); });
    connect(ui->mergeBtn, &QPushButton::clicked, this, [this] { merge(); });
    connect(ui->closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    // With nothing loaded, this shows "No spectra loaded" twice, sets the fallback x range and
    // disables Merge.
    refresh();
}

MTMergingTool::~MTMergingTool() {
    delete ui;
}

void MTMergingTool::browse(int which) {
    const QString path = VtFileDialog::getOpenFileName(
        KEY, this, tr("Select EDI file %1").arg(which == 0 ? "A" : "B"), QString(), tr("EDI Files (*.edi)"));
    if (!path.isEmpty())
        loadFile(which, path);
}

// The path is shown even when loading fails. On failure, the slot's errors and tipper are cleared
// so that a previous file's maps cannot enter the merge.
bool MTMergingTool::loadFile(int which, const QString& path) {
    (which == 0 ? ui->fileAEdit : ui->fileBEdit)->setText(QDir::toNativeSeparators(path));
    const QString error = EDIMerger::load(path, m_files[which]);
    m_loaded[which] = error.isEmpty();
    m_errors[which] =
        m_loaded[which] ? EDIMerger::errorsOf(m_files[which]) : std::map<double, EDIWriter::Errors>();
    m_tipper[which] =
        m_loaded[which] ? EDIMerger::tipperOf(m_files[which]) : std::map<double, EDIWriter::Tipper>();
    m_names[which] = QFileInfo(path).fileName();
    // On success the error is empty. When both files are loaded, refresh then replaces this text
    // with the merge notes.
    ui->errorLabel->setText(error);
    refresh();
    return m_loaded[which];
}

void MTMergingTool::setSplitFrequency(double hz) {
    ui->splitSpinBox->setValue(hz);
}

QString MTMergingTool::coverageText(int which) const {
    return (which == 0 ? ui->coverageALabel : ui->coverageBLabel)->text();
}

QString MTMergingTool::errorText() const {
    return ui->errorLabel->text();
}

bool MTMergingTool::mergeEnabled() const {
    return ui->mergeBtn->isEnabled();
}

// Empty unless both files are loaded.
std::map<double, CrossPowerAvgOut> MTMergingTool::merged() const {
    if (!m_loaded[0] || !m_loaded[1])
        return {};
    return EDIMerger::merge(m_files[0].crossPowers, m_files[1].crossPowers, ui->splitSpinBox->value());
}

void MTMergingTool::refresh() {
    QCustomPlot* plot = ui->coveragePlot;
    // high stays 0 when neither file is loaded, and the fallback range below is then chosen.
    double low = 1e300, high = 0.0;
    for (int i = 0; i < 2; ++i) {
        QLabel* label = i == 0 ? ui->coverageALabel : ui->coverageBLabel;
        QVector<double> x, y;
        if (m_loaded[i]) {
            const auto& spectra = m_files[i].crossPowers;
            for (const auto& e : spectra) {
                x << e.first;
                y << (i == 0 ? 1.0 : 0.0);
            }
            low = std::min(low, spectra.begin()->first);
            high = std::max(high, spectra.rbegin()->first);
            // The map is ordered by ascending frequency, so rbegin is the highest and the text
            // reads from high to low.
            label->setText(tr("%1 frequencies from %2 Hz down to %3 Hz")
                               .arg(spectra.size())
                               .arg(spectra.rbegin()->first, 0, 'g', 6)
                               .arg(spectra.begin()->first, 0, 'g', 6));
        } else {
            label->setText(tr("No spectra loaded"));
        }
        plot->graph(i)->setData(x, y, true);
    }
    const double split = ui->splitSpinBox->value();
    plot->graph(2)->setData(QVector<double>{split, split}, QVector<double>{-0.5, 1.5}, true);
    // The range is widened by a factor of 2 on each side and always includes the split. For
    // example, spectra from 0.01 to 1000 Hz with the split at 1 Hz give a range of 0.005 to 2000.
    if (high > 0.0)
        plot->xAxis->setRange(std::min(low, split) / 2.0, std::max(high, split) * 2.0);
    else
        plot->xAxis->setRange(0.001, 10000.0);
    plot->replot();

    // What the file holds: frequencies left out for want of an error are not counted.
    const EDIWriter writer = m_loaded[0] && m_loaded[1] ? mergedWriter() : EDIWriter();
    const std::vector<double> written = writer.writtenFrequencies();
    const size_t count = written.size();
    ui->mergedCountLabel->setText(
        m_loaded[0] && m_loaded[1] ? tr("%1 frequencies in the merged file").arg(count) : QString());
    ui->mergeBtn->setEnabled(m_loaded[0] && m_loaded[1] && count > 0);
    // A file that failed to load keeps its message.
    if (m_loaded[0] && m_loaded[1]) {
        // Empty notes are removed so that the join leaves no blank lines.
        QStringList notes{recomputedErrorsText(), noTipperText(writer, written), rotationChangeText()};
        notes.removeAll(QString());
        ui->errorLabel->setText(notes.join('\n'));
    }
    // The wrapped message's height is not part of the dialog's minimum size: without growing,
    // its lines would squeeze the plot under the split row.
    layout()->activate();
    // activate must run first so that the height reflects the label's new text.
    const int needed = layout()->totalHeightForWidth(width());
    if (height() < needed)
        resize(width(), needed);
}

// For each source, its carried errors are narrowed to the side of the split the merge takes, by
// merging them against an empty map. The frequencies are then divided by whether the source's
// spectrum has an AVGT of 0. recomputedBlocks returns the names of the missing blocks; 12 is every
// block of Errors (4 zVar + 4 rhoErr + 4 phsErr), so the message then says just "errors".
QString MTMergingTool::recomputedErrorsText() const {
    const double split = ui->splitSpinBox->value();
    QStringList notes;
    for (int i = 0; i < 2; ++i) {
        // What the merged file takes of this file, as the merge takes it.
        const std::map<double, EDIWriter::Errors> none;
        const std::map<double, EDIWriter::Errors> taken =
            i == 0 ? EDIMerger::merge(m_errors[0], none, split) : EDIMerger::merge(none, m_errors[1], split);
        // Without the number of estimates averaged (AVGT) no error can be formed from the spectra.
        std::map<double, EDIWriter::Errors> counted;
        size_t uncounted = 0;
        for (const auto& entry : taken) {
            const auto spectrum = m_files[i].crossPowers.find(entry.first);
            // A frequency that has no spectrum in the file is counted with those that have an
            // AVGT.
            if (spectrum != m_files[i].crossPowers.end() && spectrum->second.numEstimates == 0) {
                size_t lacking = 0;
                // Called only for its lacking count on this single frequency; the returned names
                // are discarded.
                EDIMerger::recomputedBlocks({entry}, &lacking);
                uncounted += lacking;
            } else {
                counted.insert(entry);
            }
        }
        size_t lacking = 0;
        const QStringList blocks = EDIMerger::recomputedBlocks(counted, &lacking);
        if (!blocks.isEmpty())
            notes << tr("%1 holds no %2 that belong to its spectra at %3 of the %4 frequencies taken from "
                        "it: the merged file has them recomputed from the spectra, counting overlapping "
                        "windows as independent.")
                         .arg(m_names[i], blocks.size() == 12 ? tr("errors") : blocks.join(", "))
                         .arg(lacking)
                         .arg(taken.size());
        if (uncounted > 0)
            notes << tr("%1 gives neither errors nor the number of estimates averaged (AVGT) at %2 of the %3 "
                        "frequencies taken from it: the merged file holds the empty value for their errors.")
                         .arg(m_names[i])
                         .arg(uncounted)
                         .arg(taken.size());
    }
    return notes.join('\n');
}

// Shares out the writer's frequencies without a tipper to A and B by the side of the split. For
// example, with the split at 1 Hz and frequencies {10, 0.1, 0.01} lacking a tipper, A is reported
// for 1 of them and B for 2. The total in each message is that source's written frequencies.
QString MTMergingTool::noTipperText(const EDIWriter& writer, const std::vector<double>& written) const {
    const double split = ui->splitSpinBox->value();
    const std::vector<double> without = writer.withoutTipper();
    if (without.empty())
        return QString();
    QStringList notes;
    for (int i = 0; i < 2; ++i) {
        // A frequency equal to the split counts for A.
        const auto fromThis = [i, split](double f) { return (f >= split) == (i == 0); };
        const long none = std::count_if(without.begin(), without.end(), fromThis);
        if (none > 0)
            notes
                << tr("%1 holds no vertical field at %2 of the %3 frequencies taken from it: the merged file "
                      "has no tipper there (named in its information block).")
                       .arg(m_names[i])
                       .arg(none)
                       .arg(std::count_if(written.begin(), written.end(), fromThis));
    }
    return notes.join('\n');
}

QString MTMergingTool::rotationChangeText() const {
    return EDIMerger::rotationChange(m_files[0].crossPowers, m_names[0], m_files[1].crossPowers, m_names[1],
                                     ui->splitSpinBox->value());
}

// B's warnings are added only when B contributes at least one frequency. Each warning names B and
// the split so that the reader can tell which part of the merged file it concerns.
QStringList MTMergingTool::mergeNotes() const {
    const double split = ui->splitSpinBox->value();
    QStringList notes;
    const std::map<double, CrossPowerAvgOut> none;
    if (!EDIMerger::merge(none, m_files[1].crossPowers, split).empty())
        for (const QString& warning : EDIMerger::warningsOf(m_files[1]))
            notes << QStringLiteral("    WARNING: %1 (below %2 Hz): %3")
                         .arg(m_names[1])
                         .arg(split, 0, 'g', 6)
                         .arg(warning);
    const QString rotation = rotationChangeText();
    if (!rotation.isEmpty())
        notes << "    ROTATION: " + rotation;
    return notes;
}

// Built from A's file, the merged spectra and the notes. The carried errors and tipper are then
// merged at the same split as the spectra.
EDIWriter MTMergingTool::mergedWriter() const {
    EDIWriter w = EDIMerger::writerFor(m_files[0], merged(), mergeNotes());
    const double split = ui->splitSpinBox->value();
    w.carriedErrors = EDIMerger::merge(m_errors[0], m_errors[1], split);
    w.carriedTipper = EDIMerger::merge(m_tipper[0], m_tipper[1], split);
    // hasHz becomes true if any carried tipper value is not NaN, so a tipper held by either source
    // is written. It is never reset to false here.
    for (const auto& entry : w.carriedTipper)
        for (double v : entry.second.values)
            w.hasHz = w.hasHz || !std::isnan(v);
    // What the sources left out where the merged file takes their frequencies.
    for (int i = 0; i < 2; ++i)
        for (double f : EDIMerger::leftOutOf(m_files[i]))
            if ((f >= split) == (i == 0))
                w.leftOut << MTProcessOutput::frequencyName(f);
    return w;
}

// Builds a new writer from the current state. save throws VtException on failure.
void MTMergingTool::mergeTo(const QString& path) const {
    mergedWriter().save(path);
}

// Returns false when Merge is disabled, the save dialog is cancelled or saving fails; a failure is
// shown through the exception handler. The success message names the path as withEdiSuffix gives
// it.
bool MTMergingTool::merge() {
    if (!mergeEnabled())
        return false;
    const QString path =
        VtFileDialog::getSaveFileName(KEY, this, tr("Save merged EDI file"), QString(),
                                      tr("EDI Files (*.edi)"), nullptr, QFileDialog::Options(), "edi");
    if (path.isEmpty())
        return false;
    try {
        mergeTo(path);
    } catch (const VtException& e) {
        VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                     QString::fromStdString(e.location), e.type);
        return false;
    }
    TrayMessageHook::push(
        tr("EDI Saved"), tr("EDI saved to %1").arg(QDir::toNativeSeparators(EDIWriter::withEdiSuffix(path))));
    return true;
}
