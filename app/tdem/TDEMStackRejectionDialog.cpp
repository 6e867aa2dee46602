/*
 * Dialog for accepting and rejecting the individual stacks of a TDEM site's TDEM channel within
 * named workbenches held by a StackRejectionModel. A StackMaskFilterProxy limits the workbench
 * list to this site, and workbench 0 stands for all stacks and is read-only. Choosing a stack
 * redraws the three single-stack plots. Toggling a stack or switching workbench goes through
 * updateRejectedStackCount, which recalculates the site's output for the current workbench and
 * redraws the result plots. The workbench combo sets the model's current workbench, and the
 * model's selectionChanged signal drives wbSelectionChanged. Undo and redo act on the model's undo
 * group and are followed by a recount and a stack resync.
 */
#include "tdem/TDEMStackRejectionDialog.h"

#include "ui_TDEMStackRejectionDialog.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "csamt/StackMaskFilterProxy.h"
#include "csamt/StackRejectionModel.h"
#include "plots/GraphProperties.h"
#include "plots/PlotLayoutFloor.h"
#include "plots/VtMultiStackedAvgPlot.h"
#include "plots/VtSinglePlot.h"
#include "tdem/TDEMProcessSite.h"
#include "tdem/TdemSiteTexts.h"
#include "vtlib/base/VtException.h"
#include "vtlib/recording/StackedTsReader.h"

#include <QAction>
#include <QBrush>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUndoView>

#include <algorithm>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

std::vector<double> toStd(const QVector<double>& v) {
    return std::vector<double>(v.cbegin(), v.cend());
}

QColor backgroundOf(const QModelIndex& index) {
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QColor>())
        return background.value<QColor>();
    if (background.canConvert<QBrush>())
        return background.value<QBrush>().color();
    return QColor();
}

bool hasSeries(const GraphDataSources& s) {
    return s.keys && s.values && !s.keys->isEmpty() && !s.values->isEmpty();
}

} // namespace

// Throws VtException when the site is null or has no stack mask model for its TDEM channel, so the
// remaining steps can assume both exist.
TDEMStackRejectionDialog::TDEMStackRejectionDialog(QSharedPointer<TDEMProcessSite> site,
                                                   unsigned int workbenchId, QWidget* parent)
    : StackRejectionDialogBase(parent), m_ui(std::make_unique<Ui::TDEMStackRejectionDialog>()),
      m_site(std::move(site)), m_shownWbId(workbenchId) {
    m_ui->setupUi(this);
    // Checked before anything is computed: a site without its stacked file cannot be edited.
    m_model = m_site ? m_site->getStackMaskModel(TdemChan) : nullptr;
    if (!m_model)
        throw VtException("The selected site does not contain valid data",
                          "StackRejection/TDEMStackRejectionDialog:42", VT_INVALID_DATA);
    m_initFp = {m_site->getUuid(), workbenchId};

    // Workbench 0's output is computed here when its receiver waveform is empty, since the
    // all-stacks curves and time gates below are read from it.
    if (!hasSeries(m_site->getRxWaveformData(0)))
        m_site->recalculateOutput(0);
    // The reader is used for the total stack count in the results title.
    m_stackReader = std::make_shared<StackedTsReader>(
        m_site->getDataPath(TdemChan),
        m_site->getChanData(TdemChan, CC::ChanPolarityInverted, Qt::DisplayRole).toBool(),
        VtChannelDataUnits(2));

    // The tag joins recording id and channel tag, for example "R7" and "Hz" give "R7Hz". Both the
    // proxy filter and addWB use it, so only this site's workbenches appear.
    m_wbTag = m_site->getRecData(TdemChan, RC::UniqueID, Qt::DisplayRole).toString() +
              m_site->getChanData(TdemChan, CC::ChanTag, Qt::DisplayRole).toString();
    m_wbProxy = new StackMaskFilterProxy(m_model, this);
    m_wbProxy->setFilter(m_wbTag);
    m_model->setCurrentWBIndex(m_model->indexByID(workbenchId, 0));

    // Actions belong to the parent widget when there is one. Adding them to the dialog makes
    // Ctrl+Y and Ctrl+Z work inside it. Slots run in connection order, so each trigger recounts
    // before resyncCurrentStack below.
    QWidget* actionOwner = parentWidget() ? parentWidget() : static_cast<QWidget*>(this);
    m_redoAction = m_model->undoGroup()->createRedoAction(actionOwner, QString());
    m_redoAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Y));
    m_undoAction = m_model->undoGroup()->createUndoAction(actionOwner, QString());
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
    addAction(m_redoAction);
    addAction(m_undoAction);
    connect(m_undoAction, &QAction::triggered, this, &TDEMStackRejectionDialog::updateRejectedStackCount);
    connect(m_redoAction, &QAction::triggered, this, &TDEMStackRejectionDialog::updateRejectedStackCount);

    m_ui->wbCombo->setModel(m_wbProxy);
    m_ui->wbCombo->setModelColumn(StackRejectionModel::WbName);
    // The proxy maps the workbench id to the combo row, which need not equal the id.
    m_ui->wbCombo->setCurrentIndex(m_wbProxy->getRowFromWBID(int(workbenchId)));
    m_ui->stackSelectionCombo->setModel(m_model);
    m_ui->stackSelectionCombo->setModelColumn(StackRejectionModel::StackLabel);

    // Without a scheduled frequency the texts carry none rather than a made-up one.
    m_freqText = TdemSiteTexts::frequencyText(*m_site);
    if (!m_freqText.isEmpty())
        m_ui->freqCombo->addItem(m_freqText + " Hz");
    // Named by the coil's station, as the map names it and the CSAMT editor names its dipole; a
    // receiver serial says little beside the site list.
    QString station = m_site->getChanData(TdemChan, CC::ChanStationName, Qt::DisplayRole).toString();
    // Falls back to the recording's station name when the channel has none.
    if (station.isEmpty())
        station = m_site->getRecData(TdemChan, RC::StationName, Qt::DisplayRole).toString();
    setWindowTitle(tr("Stack Rejection - %1 - %2")
                       .arg(station, m_site->getChanData(TdemChan, CC::ChanTag, Qt::DisplayRole).toString()));
    // The colour must be read before any makeSinglePlot call, which paints each plot's background
    // with it.
    m_stackColour = backgroundOf(m_model->getCurrentStack(StackRejectionModel::StackAccepted));

    using R = TDEMProcessSite;
    // Superscript two, used in the V/m² units.
    const QString squared = QString(QChar(0x00B2));
    m_rawWavePlot = makeSinglePlot(LinearX, LinearY, tr("Time"), tr("s"), tr("Stacked Voltage"), tr("V"));
    // Axis limits come from the requested workbench, not workbench 0.
    m_rawWavePlot->setDataRangeLimit(m_site->getDataRange(R::RxWaveformTimeRange, workbenchId), XAxis);
    m_rawWavePlot->setDataRangeLimit(m_site->getDataRange(R::RxWaveformRange, workbenchId), YAxis);
    m_ui->rawWaveStack->layout()->addWidget(m_rawWavePlot);

    m_rawDecayPlot = makeSinglePlot(FrequencyAscending, AmplitudeMvNt, tr("Time from Start of Ramp"),
                                    tr("ms"), tr("Voltage"), tr("V/m%1").arg(squared));
    m_rawDecayPlot->setDataRangeLimit(m_site->getDataRange(R::DecayTimeRange, workbenchId), XAxis);
    m_rawDecayPlot->setDataRangeLimit(m_site->getDataRange(R::DecayRange, workbenchId), YAxis);
    m_ui->rawDecayStack->layout()->addWidget(m_rawDecayPlot);

    m_txPlot = makeSinglePlot(LinearX, LinearY, tr("Time"), tr("s"), tr("Current"), tr("A"));
    // Transmitter limits are only set when a JEX recording supplies a transmitter waveform;
    // otherwise the plot shows a warning instead.
    if (TdemSiteTexts::hasJex(*m_site)) {
        m_txPlot->setDataRangeLimit(m_site->getDataRange(R::TxWaveformTimeRange, workbenchId), XAxis);
        m_txPlot->setDataRangeLimit(m_site->getDataRange(R::TxWaveformRange, workbenchId), YAxis);
    } else {
        m_txPlot->setNoDataWarningText(tr("No Transmitter\nWaveform Available"));
        m_txPlot->setNoDataWarningVisible(true);
    }
    m_ui->jexWaveStack->layout()->addWidget(m_txPlot);

    // With frequency text "25", the labels are "25Hz Bz All Stacks" and "25Hz Bz Edited". Without
    // it, they are "Bz All Stacks" and "Bz Edited".
    const QString hz = m_freqText.isEmpty() ? QString() : m_freqText + "Hz";
    const QString allStacks = (hz.isEmpty() ? QString() : hz + " ") + "Bz All Stacks";
    const QString edited = (hz.isEmpty() ? QString() : hz + " ") + "Bz Edited";
    m_waveResultsPlot = new VtMultiStackedAvgPlot(
        hz.isEmpty() ? QStringLiteral("Waveform Bz") : "Waveform Bz " + hz, tr("Time [s]"),
        tr("Stacked Voltage [V]"), QCPAxis::stLinear, PlotTypeStackedWaveform, allStacks, this);
    // The all-stacks series comes from workbench 0, and the red edited series from the requested
    // workbench.
    m_waveResultsPlot->populateData(toStd(m_site->getData(R::RxWaveform, 0)),
                                    m_site->getData(R::RxWaveformTime, 0));
    const GraphDataSources reference = m_site->getRxWaveformData(0);
    const std::vector<double> gates =
        TDEMProcessSite::drawnTimeGates(toStd(m_site->getData(R::TimeGates, 0)));
    // Time gates are drawn against workbench 0's receiver waveform, and only when any exist.
    if (!gates.empty())
        m_waveResultsPlot->addTimeGates(gates, reference.keys, reference.values);
    m_waveResultsPlot->addToGraphs(toStd(m_site->getData(R::RxWaveform, workbenchId)),
                                   m_site->getData(R::RxWaveformTime, workbenchId), edited, Qt::red);
    m_ui->waveStack->layout()->addWidget(m_waveResultsPlot);

    m_decayResultsPlot = new VtMultiStackedAvgPlot(
        tr("Processed Decay(s)"), tr("Time from Start of Ramp [ms]"), tr("Voltage [V/m%1]").arg(squared),
        QCPAxis::stLogarithmic, PlotTypeDecay, allStacks, this);
    m_decayResultsPlot->populateData(toStd(m_site->getData(R::Decay, 0)), m_site->getData(R::DecayTime, 0));
    m_decayResultsPlot->addToGraphs(toStd(m_site->getData(R::Decay, workbenchId)),
                                    m_site->getData(R::DecayTime, workbenchId), edited, Qt::red);
    m_ui->decayStack->layout()->addWidget(m_decayResultsPlot);

    // Workbench 0 has no edits, so its result plots are emptied instead of recounted.
    // wbSelectionChanged then syncs the combos and shows stack 0.
    if (workbenchId == 0)
        emptyEditedCurves();
    else
        updateRejectedStackCount();
    wbSelectionChanged(int(workbenchId));

    connect(m_ui->viewLogBtn, &QPushButton::pressed, this, &TDEMStackRejectionDialog::showLog);
    connect(m_ui->prevStackBtn, &QPushButton::pressed, this, &TDEMStackRejectionDialog::prevStack);
    connect(m_ui->nextStackBtn, &QPushButton::pressed, this, &TDEMStackRejectionDialog::nextStack);
    connect(m_ui->rejectStackBtn, &QPushButton::pressed, this,
            &TDEMStackRejectionDialog::toggleStackRejection);
    // Index -1 arrives when the combo is emptied and is ignored.
    connect(m_ui->stackSelectionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                if (index >= 0)
                    currentStackChanged(uint32_t(index));
            });
    connect(m_ui->addWBBtn, &QPushButton::pressed, this, &TDEMStackRejectionDialog::addWB);
    connect(m_ui->removeWBBtn, &QPushButton::pressed, this, &TDEMStackRejectionDialog::removeCurrentWB);
    connect(m_ui->wbCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TDEMStackRejectionDialog::wbComboSlectionChanged);
    connect(m_model, &StackRejectionModel::selectionChanged, this,
            &TDEMStackRejectionDialog::wbSelectionChanged);
    connect(m_redoAction, &QAction::triggered, this, &TDEMStackRejectionDialog::resyncCurrentStack);
    connect(m_undoAction, &QAction::triggered, this, &TDEMStackRejectionDialog::resyncCurrentStack);
}

TDEMStackRejectionDialog::~TDEMStackRejectionDialog() = default;

// Plots are built without a legend or subtitle, kept no smaller than 200 by 150, and given the
// current stack colour as background.
VtSinglePlot* TDEMStackRejectionDialog::makeSinglePlot(int xType, int yType, const QString& xLabel,
                                                       const QString& xUnit, const QString& yLabel,
                                                       const QString& yUnit) {
    auto* plot = new VtSinglePlot(VTPlotDataType(xType), VTPlotDataType(yType), true, false, this);
    plot->toggleLegend(false);
    plot->setTitleFont(QStringLiteral("sans serif"), 13, true);
    plot->removeSubTitle();
    // Laid out for the room a dialog on a laptop's screen gives it, and never given less.
    setPlotLayoutFloor(plot, QSize(200, 150));
    plot->setBackgroundColour(m_stackColour);
    plot->setAxisLabel(XAxis, xLabel, xUnit);
    plot->setAxisLabel(YAxis, yLabel, yUnit);
    return plot;
}

void TDEMStackRejectionDialog::emptyEditedCurves() {
    m_waveResultsPlot->populateData({}, {});
    m_decayResultsPlot->populateData({}, {});
}

// The title reads accepted over total stacks, for example 20 stacks with 3 false mask entries give
// "17/20". Workbench 0 always shows all of them. When every entry is false, there is nothing to
// compute and the result plots are emptied.
void TDEMStackRejectionDialog::updateRejectedStackCount() {
    m_rejectedCount = 0;
    const int total = int(m_stackReader->getNumberOfStacks());
    const unsigned w = m_model->getCurrentWBID();
    const QString title = tr("Results (Currently using %1/%2 stacks)");
    if (w == 0) {
        m_ui->resultsGroupbox->setTitle(title.arg(total).arg(total));
        m_site->recalculateOutput(0);
        refreshPlots();
        return;
    }
    const std::vector<bool> mask = m_model->getCurrentMask();
    // m_rejectedCount is what toggleStackRejection relies on to keep one stack accepted, so it
    // must be refreshed after every mask change.
    m_rejectedCount = int(std::count(mask.cbegin(), mask.cend(), false));
    m_ui->resultsGroupbox->setTitle(title.arg(total - m_rejectedCount).arg(total));
    if (std::find(mask.cbegin(), mask.cend(), true) != mask.cend()) {
        m_site->recalculateOutput(w);
        refreshPlots();
    } else {
        emptyEditedCurves();
    }
}

// The decision uses m_shownWbId, set by wbSelectionChanged, while the data comes from the model's
// current workbench.
void TDEMStackRejectionDialog::refreshPlots() {
    m_txPlot->replot();
    m_rawWavePlot->replot();
    m_rawDecayPlot->replot();
    if (m_shownWbId == 0) {
        emptyEditedCurves();
        return;
    }
    using R = TDEMProcessSite;
    const unsigned w = m_model->getCurrentWBID();
    m_waveResultsPlot->populateData(toStd(m_site->getData(R::RxWaveform, w)),
                                    m_site->getData(R::RxWaveformTime, w));
    m_decayResultsPlot->populateData(toStd(m_site->getData(R::Decay, w)), m_site->getData(R::DecayTime, w));
}

// The combo index is the stack index. With index -1, the transmitter plot is left empty and the
// raw plots keep their earlier curves. The transmitter stack depends only on the stack, while
// decay and receiver waveform also depend on the workbench.
void TDEMStackRejectionDialog::updateSinglePlots() {
    const int i = m_ui->stackSelectionCombo->currentIndex();
    const QString t = m_ui->stackSelectionCombo->currentText();
    const unsigned w = m_model->getCurrentWBID();
    const GraphProperties properties(tr("Transmitter Waveform"), GraphType(1), true);

    m_txPlot->setTitle("Transmitter Waveform Stack Bz " + t);
    m_txPlot->clearGraphs();
    if (i >= 0) {
        const GraphDataSources tx = m_site->getTxWaveformStackDataGraph(i);
        if (hasSeries(tx))
            m_txPlot->addGraph(tx, properties, true);
    }
    m_txPlot->replot();
    m_txPlot->zoomToFullView();

    m_rawWavePlot->setTitle("Raw Waveform Stack Bz " + t);
    m_rawDecayPlot->setTitle("Raw Decay " + t);
    if (i >= 0) {
        const GraphDataSources decay = m_site->getDecayStackDataGraph(w, i);
        // The raw plots are cleared and redrawn only when the new series has data.
        if (hasSeries(decay)) {
            m_rawDecayPlot->clearGraphs();
            GraphProperties named = properties;
            named.name = tr("Decay");
            m_rawDecayPlot->addGraph(decay, named, true);
            m_rawDecayPlot->replot();
        }
        const GraphDataSources wave = m_site->getRxWaveformStackDataGraph(w, i);
        if (hasSeries(wave)) {
            m_rawWavePlot->clearGraphs();
            GraphProperties named = properties;
            named.name = tr("Raw Waveform");
            m_rawWavePlot->addGraph(wave, named, true);
            m_rawWavePlot->replot();
        }
    }
    m_rawWavePlot->zoomToFullView();
    m_rawDecayPlot->zoomToFullView();
}

// A true accepted cell offers rejection, and false offers acceptance. The stack's background
// colour is applied to the stack combo and all three single-stack plots.
void TDEMStackRejectionDialog::updateRejectionButtonText(const QModelIndex& stack) {
    m_ui->rejectStackBtn->setText(stack.data(Qt::DisplayRole).toBool() ? tr("Reject Stack")
                                                                       : tr("Accept Stack"));
    m_stackColour = backgroundOf(stack);
    m_ui->stackSelectionCombo->setStyleSheet(
        QStringLiteral("QComboBox { background-color: %1; }").arg(m_stackColour.name()));
    for (VtSinglePlot* plot : {m_rawWavePlot, m_rawDecayPlot, m_txPlot}) {
        plot->setBackgroundColour(m_stackColour);
        plot->replot();
    }
}

// Rejecting the last accepted stack is refused. For example, with 20 stacks of which 19 are
// rejected, 20 minus 19 is 1, so the accepted one stays.
void TDEMStackRejectionDialog::toggleStackRejection() {
    const QModelIndex stack = m_model->getCurrentStack(StackRejectionModel::StackAccepted);
    if (!stack.isValid())
        return;
    const bool accepted = stack.data(Qt::DisplayRole).toBool();
    const std::vector<bool> mask = m_model->getCurrentMask();
    if (int(mask.size()) - m_rejectedCount == 1 && accepted) {
        QMessageBox box(QMessageBox::Critical, tr("Stack Rejection Error"),
                        tr("At least one stack must be accepted."), QMessageBox::Ok, this);
        VtExceptionHandler::presenter()->execBox(box);
        return;
    }
    // The new state is written to the model through setData, then the button, colours and count
    // follow it.
    m_model->setData(stack, !accepted, Qt::EditRole);
    updateRejectionButtonText(stack);
    updateRejectedStackCount();
}

// Does nothing on the first stack.
void TDEMStackRejectionDialog::prevStack() {
    const int index = m_ui->stackSelectionCombo->currentIndex();
    if (index > 0) {
        m_ui->stackSelectionCombo->setCurrentIndex(index - 1);
        updateSinglePlots();
    }
}

// Does nothing on the last stack.
void TDEMStackRejectionDialog::nextStack() {
    const int index = m_ui->stackSelectionCombo->currentIndex();
    if (index < m_ui->stackSelectionCombo->count() - 1) {
        m_ui->stackSelectionCombo->setCurrentIndex(index + 1);
        updateSinglePlots();
    }
}

void TDEMStackRejectionDialog::currentStackChanged(uint32_t index) {
    m_model->setCurrentStack(index);
    updateRejectionButtonText(m_model->getCurrentStack(StackRejectionModel::StackAccepted));
    updateSinglePlots();
}

// After undo or redo, the model's current stack is set back to the combo's choice before the
// button and plots are refreshed.
void TDEMStackRejectionDialog::resyncCurrentStack() {
    const int index = m_ui->stackSelectionCombo->currentIndex();
    if (index >= 0)
        m_model->setCurrentStack(unsigned(index));
    updateRejectionButtonText(m_model->getCurrentStack(StackRejectionModel::StackAccepted));
    updateSinglePlots();
}

// The default name uses the model's next id, for example "Workbench 4". Cancelling creates
// nothing. The new workbench carries m_wbTag so the proxy shows it, and it is taken to be the
// combo's last row.
void TDEMStackRejectionDialog::addWB() {
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, tr("Create Workbench"), tr("Workbench Name:"), QLineEdit::Normal,
                              QStringLiteral("Workbench %1").arg(m_model->nextWorkbenchId()), &ok);
    if (!ok)
        return;
    m_model->createWorkbench(name, m_wbTag);
    m_ui->wbCombo->setCurrentIndex(m_ui->wbCombo->count() - 1);
    m_ui->wbCombo->adjustSize();
}

void TDEMStackRejectionDialog::removeCurrentWB() {
    m_model->removeCurrentWorkbench();
    updateRejectedStackCount();
}

// Both combo changes are made with signals blocked, so wbComboSlectionChanged and
// currentStackChanged are not re-entered. The stack is then set and shown once. Workbench 0
// disables remove, reject and log.
void TDEMStackRejectionDialog::wbSelectionChanged(int newWbID) {
    m_shownWbId = uint32_t(newWbID);
    const int row = m_wbProxy->getRowFromWBID(newWbID);
    if (m_ui->wbCombo->currentIndex() != row) {
        const QSignalBlocker block(m_ui->wbCombo);
        m_ui->wbCombo->setCurrentIndex(row);
    }
    const bool editable = newWbID != 0;
    m_ui->removeWBBtn->setEnabled(editable);
    m_ui->rejectStackBtn->setEnabled(editable);
    m_ui->viewLogBtn->setEnabled(editable);
    {
        // The root change resets the combo; the stack is shown once, below.
        const QSignalBlocker block(m_ui->stackSelectionCombo);
        // Rooting the stack combo at the workbench's index makes it list only that workbench's
        // stacks.
        m_ui->stackSelectionCombo->setRootModelIndex(m_model->indexByID(unsigned(newWbID), 0));
        m_ui->stackSelectionCombo->setCurrentIndex(0);
    }
    m_model->setCurrentStack(0);
    updateRejectionButtonText(m_model->getCurrentStack(StackRejectionModel::StackAccepted));
    updateSinglePlots();
}

// Index -1 is ignored. The combo row is mapped back to a workbench id before the model is updated.
void TDEMStackRejectionDialog::wbComboSlectionChanged(int index) {
    if (index < 0)
        return;
    const int id = m_wbProxy->getWBIDFromRow(index);
    m_model->setCurrentWBIndex(m_model->indexByID(unsigned(id), 0));
    updateRejectedStackCount();
}

// Shows the active undo stack in a modal dialog. Pressing an entry refreshes the count and the
// shown stack. The dialog is released with deleteLater once exec returns.
void TDEMStackRejectionDialog::showLog() {
    auto* log = new QDialog(this);
    auto* view = new QUndoView(log);
    view->setEmptyLabel(QStringLiteral("Start of editing of ") + m_ui->wbCombo->currentText());
    view->setStack(m_model->undoGroup()->activeStack());
    connect(view, &QAbstractItemView::pressed, this, [this] {
        updateRejectedStackCount();
        resyncCurrentStack();
    });
    auto* layout = new QHBoxLayout(log);
    layout->addWidget(view);
    log->exec();
    log->deleteLater();
}
