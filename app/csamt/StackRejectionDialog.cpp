/*
 * Lets the user accept or reject the stacks of a CSAMT site, per workbench, and see the effect at
 * once. Three plots follow one current stack: the E, H and optional JEX stack samples; the average
 * of the accepted E stacks at that stack's frequency; and the site's processed result, reloaded
 * for the model's current workbench. The model's current workbench drives the dialog. The
 * workbench combo only asks the model to switch, and wbSelectionChanged, connected to the model's
 * selectionChanged signal, brings the combos and plots along. Undo and redo come from the model's
 * undo group and act on its active stack.
 */
#include "csamt/StackRejectionDialog.h"

#include "ui_StackRejectionDialog.h"

#include "common/ChannelDataCols.h"
#include "common/WaitCursor.h"
#include "csamt/CSAMTProcessSite.h"
#include "csamt/FreqFilterProxy.h"
#include "csamt/StackMaskFilterProxy.h"
#include "csamt/StackRejectionModel.h"
#include "csamt/VtStackedAvgPlot.h"
#include "plots/VtDblPlot.h"
#include "plots/VtMultiPlotWidget.h"
#include "plots/VtTimeSeriesPlot.h"
#include "procmeta/TechniqueComponents.h"
#include "vtlib/base/VtException.h"
#include "vtlib/recording/StackedTsReader.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUndoView>
#include <QtDebug>

namespace CC = ChannelDataCols;

namespace {

const QString kTsPlot = QStringLiteral("Time Series");
const QString kHPlot = QStringLiteral("H Channel");
const QString kJexPlot = QStringLiteral("JEX Time Series");

// The sensor type of a transmitter-current channel whose samples come in volts times 20.
constexpr int kCurrentSensorX20 = 11;

} // namespace

StackRejectionDialog::StackRejectionDialog(QSharedPointer<CSAMTProcessSite> site, unsigned int workbenchId,
                                           QWidget* parent)
    : StackRejectionDialogBase(parent), m_ui(std::make_unique<Ui::StackRejectionDialog>()), m_site(std::move(site)) {
    m_ui->setupUi(this);
    // A null site, or one without a mask model, cannot be shown, so the constructor throws before
    // any plot is made.
    if (!m_site)
        throw VtException("The selected site does not contain valid data", "StackRejection/StackRejectionDialog:45",
                          VT_INVALID_DATA);
    // Kept so that refreshFreqResultPlot reacts only to reloads that name this site.
    m_initFp = {m_site->getUuid(), workbenchId};

    const auto inverted = [this](ProcessingComponents c) {
        return m_site->getChanData(c, CC::ChanPolarityInverted, Qt::DisplayRole).toBool();
    };
    // Each reader gets the channel's polarity-inversion flag, so the plotted samples already carry
    // it.
    m_eReader = std::make_unique<StackedTsReader>(m_site->getDataPath(CsamtE), inverted(CsamtE), VtChannelDataUnits(2));
    m_hReader = std::make_unique<StackedTsReader>(m_site->getDataPath(CsamtH), inverted(CsamtH), VtChannelDataUnits(2));
    // The JEX reader exists only when the site has a JEX recording. Otherwise m_jexReader stays
    // null and the JEX curve is skipped.
    const bool hasJex = m_site->procmetaHandler().getData().hasRecData(JexChan);
    if (hasJex) {
        bool ok = false;
        const int sensor = m_site->getChanData(JexChan, CC::ChanSensorTypeIdx, Qt::DisplayRole).toInt(&ok);
        const auto units = VtChannelDataUnits(ok && sensor == kCurrentSensorX20 ? 4 : 3);
        m_jexReader = std::make_unique<StackedTsReader>(m_site->getDataPath(JexChan), inverted(JexChan), units);
    }

    m_model = m_site->getMaskModel(CsamtE);
    if (!m_model)
        throw VtException("The selected site does not contain valid data", "StackRejection/StackRejectionDialog:45",
                          VT_INVALID_DATA);
    // The H record and channel names, joined, form the key that limits the workbench list to this
    // H source. New workbenches get the same key.
    m_hKey = m_site->getRecData(CsamtH, 0, Qt::DisplayRole).toString() +
             m_site->getChanData(CsamtH, 0, Qt::DisplayRole).toString();
    m_wbProxy = new StackMaskFilterProxy(m_model, this);
    m_wbProxy->setFilter(m_hKey);
    // The requested workbench becomes current before any combo or plot reads it.
    m_model->setCurrentWBIndex(m_model->indexByID(workbenchId, 0));
    const ProcmetaData& meta = m_site->procmetaHandler().getData();
    const QString eTag = meta.getChannelInfo(CsamtE).channelInfo.tag;

    // The actions come from the undo group, so they undo on whichever stack is active. Because
    // they are added to the dialog, their shortcuts work while it has focus.
    m_redoAction = m_model->undoGroup()->createRedoAction(this, QString());
    m_redoAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Y));
    m_undoAction = m_model->undoGroup()->createUndoAction(this, QString());
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z));
    addAction(m_redoAction);
    addAction(m_undoAction);

    m_ui->wbCombo->setModel(m_wbProxy);
    m_ui->wbCombo->setModelColumn(StackRejectionModel::WbName);
    // A workbench hidden by the filter gives row -1, which leaves the combo with no selection.
    m_ui->wbCombo->setCurrentIndex(m_wbProxy->getRowFromWBID(int(workbenchId)));
    // The stack combo lists the rows under its root index, which wbSelectionChanged sets for each
    // workbench.
    m_ui->stackSelectionCombo->setModel(m_model);
    m_ui->stackSelectionCombo->setModelColumn(StackRejectionModel::StackText);

    setWindowTitle(tr("Stack Rejection - %1 - %2 dipole").arg(m_site->getSiteName(), eTag));

    m_avgPlot = new VtStackedAvgPlot(tr("Averaged Time Series"), QStringLiteral("0Hz"), this);
    m_ui->verticalLayout->addWidget(m_avgPlot);

    m_resultPlot = new VtDblPlot(this, false, false, FrequencyDescending, AmplitudeOhmM, Phase);
    m_resultPlot->minLayoutSize = QSize(200, 240);
    m_resultPlot->plottableClickEnabled = false;
    m_resultPlot->selectOnRelease = false;
    // Builds the result graph now, before the plot is placed in the layout.
    updateFreqResultPlot(true);
    m_ui->verticalLayout_3->addWidget(m_resultPlot);

    m_tsPlot = new VtTimeSeriesPlot(FreqRangeStruct{0, 0}, ChannelDataViewMode(0), this);
    m_tsPlot->addMultiPlot(kTsPlot, {{kTsPlot, eTag}}, 1, QStringLiteral("V"));
    m_tsPlot->addMultiPlot(kHPlot, {{kHPlot, meta.getChannelInfo(CsamtH).channelInfo.tag}}, 1, QStringLiteral("V"));
    // The transmitter current is shown only for a site that has a current recording.
    if (hasJex)
        m_tsPlot->addMultiPlot(kJexPlot, {{kJexPlot, QStringLiteral("C1")}}, 1, QStringLiteral("A"));
    m_tsPlot->setToolBarVisible(false);
    m_ui->verticalLayout_2->addWidget(m_tsPlot);

    connect(m_ui->viewLogBtn, &QPushButton::pressed, this, &StackRejectionDialog::showLog);
    connect(m_ui->prevStackBtn, &QPushButton::pressed, this, &StackRejectionDialog::prevStack);
    connect(m_ui->nextStackBtn, &QPushButton::pressed, this, &StackRejectionDialog::nextStack);
    connect(m_ui->rejectStackBtn, &QPushButton::pressed, this, &StackRejectionDialog::toggleStackRejection);
    // A combo that is reset reports -1, which is ignored.
    connect(m_ui->stackSelectionCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) {
                if (index >= 0)
                    currentStackChanged(uint32_t(index));
            });
    connect(m_ui->addWBBtn, &QPushButton::pressed, this, &StackRejectionDialog::addWB);
    connect(m_ui->removeWBBtn, &QPushButton::pressed, this, &StackRejectionDialog::removeCurrentWB);
    connect(m_ui->wbCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StackRejectionDialog::wbComboSlectionChanged);
    connect(m_model, &StackRejectionModel::selectionChanged, this, &StackRejectionDialog::wbSelectionChanged);
    // After undo or redo, the current stack is redrawn so the button text and plots show the
    // restored flag.
    connect(m_redoAction, &QAction::triggered, this, &StackRejectionDialog::refreshCurrentStack);
    connect(m_undoAction, &QAction::triggered, this, &StackRejectionDialog::refreshCurrentStack);

    // Runs the same path as a workbench switch to fill the stack combo and all plots.
    wbSelectionChanged(int(workbenchId));
}

StackRejectionDialog::~StackRejectionDialog() = default;

void StackRejectionDialog::refreshFreqResultPlot(QStringList uuids) {
    // Only a reload that lists this site's uuid rebuilds the graph.
    if (uuids.contains(m_initFp.siteId))
        updateFreqResultPlot(true);
}

void StackRejectionDialog::refreshCurrentStack() {
    const int index = m_ui->stackSelectionCombo->currentIndex();
    if (index >= 0)
        currentStackChanged(uint32_t(index));
}

void StackRejectionDialog::prevStack() {
    const int index = m_ui->stackSelectionCombo->currentIndex();
    // Moving the combo fires currentIndexChanged, which draws the new stack.
    if (index > 0)
        m_ui->stackSelectionCombo->setCurrentIndex(index - 1);
}

void StackRejectionDialog::nextStack() {
    const int index = m_ui->stackSelectionCombo->currentIndex();
    if (index < m_ui->stackSelectionCombo->count() - 1)
        m_ui->stackSelectionCombo->setCurrentIndex(index + 1);
}

void StackRejectionDialog::toggleStackRejection() {
    // There is nothing to toggle when no stack is current.
    const QModelIndex stack = m_model->getCurrentStack(StackRejectionModel::StackAccepted);
    if (!stack.isValid())
        return;
    // Writes the inverted flag through setData. It then refreshes the button, updates the result
    // in place and recomputes the average at this stack's frequency.
    m_model->setData(stack, !stack.data(Qt::DisplayRole).toBool(), Qt::EditRole);
    updateRejectionButtonText(stack);
    updateFreqResultPlot(false);
    updateTsResultPlot(m_model->getCurrentStack(StackRejectionModel::StackText).data(Qt::UserRole).toFloat());
}

void StackRejectionDialog::currentStackChanged(uint32_t index) {
    m_model->setCurrentStack(index);
    updateRejectionButtonText(m_model->getCurrentStack(StackRejectionModel::StackAccepted));

    // The same index is read from the E, H and JEX readers, so stack numbers line up across
    // channels.
    const Stack e = m_eReader->readStackAt(index);
    QVector<double> times;
    const int n = int(e.samples.size());
    const double rate = double(e.sampleRate);
    // With a sample rate of 4 and a start of 100, three samples sit at 100, 100.25 and 100.5. A
    // rate of zero or less leaves no time axis.
    if (rate > 0) {
        // One time per sample; a summed step drifts and could give one more.
        times.reserve(n);
        for (int i = 0; i < n; ++i)
            times.append(double(e.startTime) + i / rate);
    }
    QMap<QString, std::vector<double>> curves;
    curves.insert(kTsPlot, e.samples);
    curves.insert(kHPlot, m_hReader->readStackAt(index).samples);
    if (m_jexReader)
        curves.insert(kJexPlot, m_jexReader->readStackAt(index).samples);
    m_tsPlot->populateData(curves, times);

    // The stack's frequency is read from the current workbench's row at the same index.
    const QModelIndex wb = m_model->getCurrentWBIndex(0);
    updateTsResultPlot(m_model->index(int(index), StackRejectionModel::StackText, wb).data(Qt::UserRole).toFloat());
}

void StackRejectionDialog::updateRejectionButtonText(const QModelIndex& stack) {
    const bool accepted = stack.data(Qt::DisplayRole).toBool();
    m_ui->rejectStackBtn->setText(accepted ? tr("Reject Stack") : tr("Accept Stack"));
    // The stack's background may be a QColor or a QBrush. The colour tints the stack combo and the
    // E and H plots.
    const QVariant background = stack.data(Qt::BackgroundRole);
    QColor colour;
    if (background.canConvert<QColor>())
        colour = background.value<QColor>();
    else if (background.canConvert<QBrush>())
        colour = background.value<QBrush>().color();
    m_ui->stackSelectionCombo->setStyleSheet(QStringLiteral("QComboBox { background-color: %1; }").arg(colour.name()));
    m_tsPlot->setPlotBackground(kTsPlot, QBrush(colour));
    m_tsPlot->setPlotBackground(kHPlot, QBrush(colour));
}

void StackRejectionDialog::updateFreqResultPlot(bool rebuild) {
    // The wait cursor stays until return, covering the output reload.
    WaitCursor wait;
    const unsigned int wb = m_model->getCurrentWBID();
    m_site->reloadOutput(wb, true);
    // A rebuild replaces the graph and zooms to it; otherwise the data reloads and the view keeps
    // its zoom.
    if (rebuild) {
        m_resultPlot->clearGraphs();
        m_resultPlot->addDblGraph(m_site->getOutputByID(wb)->getGraph(OutputMode(0), PhaseUnit(0)),
                                  GraphProperties(tr("Result"), GraphType(1), true));
        m_resultPlot->zoomToFullView();
    } else {
        m_resultPlot->reloadData(true);
    }
}

void StackRejectionDialog::updateTsResultPlot(float freq) {
    m_avgPlot->updateMetadata(QString::number(double(freq), 'g', 6) + " Hz");
    // The proxy is built on every call, so it filters the workbench that is current now and sees
    // any stack just toggled.
    FreqFilterProxy accepted(m_model);
    accepted.setFreqFilter(freq);
    // The rate of the first accepted stack is used for all of them; with none, zero is passed.
    const float rate = accepted.rowCount() > 0
                           ? accepted.index(0, StackRejectionModel::StackRate).data(Qt::UserRole).toFloat()
                           : 0.0f;
    QList<std::vector<double>> stacks;
    QList<unsigned int> startTimes;
    for (int i = 0; i < accepted.rowCount(); ++i) {
        // StackRow holds the reader's stack index for this accepted row.
        const unsigned row = accepted.index(i, StackRejectionModel::StackRow).data(Qt::UserRole).toUInt();
        stacks.append(m_eReader->readStackAt(row).samples);
        startTimes.append(accepted.index(0, StackRejectionModel::StackTime).data(Qt::UserRole).toUInt());
    }
    m_avgPlot->avgAndPopulate(rate, freq, startTimes, stacks);
    // With no accepted stack at this frequency, the point selection is cleared; otherwise the
    // result point at the frequency is selected.
    if (stacks.isEmpty()) {
        m_resultPlot->clearPointSelection();
        m_resultPlot->reloadData(true);
    } else {
        m_resultPlot->selectPointOnX(double(freq), true);
    }
}

void StackRejectionDialog::addWB() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("Create Workbench"), tr("Workbench Name:"), QLineEdit::Normal,
                                               QStringLiteral("Workbench %1").arg(m_model->nextWorkbenchId()), &ok);
    if (!ok)
        return;
    // Creating the workbench with m_hKey keeps it inside this dialog's filter.
    m_model->createWorkbench(name, m_hKey);
    // Selecting the last combo row goes through wbComboSlectionChanged, which makes that workbench
    // current in the model.
    m_ui->wbCombo->setCurrentIndex(m_ui->wbCombo->count() - 1);
    m_ui->wbCombo->adjustSize();
}

void StackRejectionDialog::removeCurrentWB() {
    // Nothing here updates the view; the dialog follows through wbSelectionChanged when the model
    // signals selectionChanged.
    m_model->removeCurrentWorkbench();
}

void StackRejectionDialog::wbSelectionChanged(int newID) {
    const int row = m_wbProxy->getRowFromWBID(newID);
    // Signals are blocked so that syncing the combo does not send the switch back to the model.
    if (m_ui->wbCombo->currentIndex() != row) {
        const QSignalBlocker block(m_ui->wbCombo);
        m_ui->wbCombo->setCurrentIndex(row);
    }
    // Workbench id 0 is read-only here: remove, reject and the log are disabled.
    const bool editable = newID != 0;
    m_ui->removeWBBtn->setEnabled(editable);
    m_ui->rejectStackBtn->setEnabled(editable);
    m_ui->viewLogBtn->setEnabled(editable);
    {
        // The root change resets the combo; the stack is shown once, below.
        const QSignalBlocker block(m_ui->stackSelectionCombo);
        m_ui->stackSelectionCombo->setRootModelIndex(m_model->indexByID(unsigned(newID), 0));
        m_ui->stackSelectionCombo->setCurrentIndex(0);
    }
    // The result graph is then rebuilt for the new workbench and its first stack is shown.
    updateFreqResultPlot(true);
    currentStackChanged(0);
}

void StackRejectionDialog::wbComboSlectionChanged(int index) {
    if (index < 0)
        return;
    // This only asks the model to switch; the dialog's own update comes through
    // wbSelectionChanged.
    const int id = m_wbProxy->getWBIDFromRow(index);
    m_model->setCurrentWBIndex(m_model->indexByID(unsigned(id), 0));
}

void StackRejectionDialog::showLog() {
    auto* view = new QUndoView;
    view->setEmptyLabel(QStringLiteral("Start of editing of ") + m_ui->wbCombo->currentText());
    // The view shows the undo group's active stack. Picking an entry moves that stack to it, and
    // pressed redraws the current stack to match.
    view->setStack(m_model->undoGroup()->activeStack());
    connect(view, &QAbstractItemView::pressed, this, &StackRejectionDialog::refreshCurrentStack);
    // The layout reparents the view into the log dialog, so both go with deleteLater after exec
    // returns.
    auto* log = new QDialog(this);
    auto* layout = new QHBoxLayout(log);
    layout->addWidget(view);
    log->exec();
    log->deleteLater();
}

void StackRejectionDialog::setJEXPlotEnabled(bool enabled) {
    VtMultiPlotWidget* plot = m_tsPlot->getPlot(kJexPlot);
    // Sites without JEX have no such plot, so there is nothing to switch.
    if (!plot)
        return;
    plot->setPlotDisabled(!enabled);
    m_tsPlot->setPlotBackground(kJexPlot, QBrush(QColor(enabled ? "#FFF" : "#F0F0F0")));
}
