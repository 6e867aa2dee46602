/*
 * Builds and runs the tool bar of the MT double plot and passes the chosen output mode on to the
 * site-adding code. setupPredefinedToolbar creates the widgets in a fixed order and wires each one
 * to a slot or to a signal for the owner; addRadioGroup supplies the two-button exclusive groups.
 * Each slot changes the top or bottom axis rect and replots. The geo mode combo box is the shared
 * state: getCurrentGeoMode reads it, the add methods pass its mode to VtDblPlot, and
 * geoModeComboIdxChanged adjusts the amplitude axis units and the XX-YY box before emitting
 * geoModeChanged.
 */
#include "plots/VtCustomDblPlot.h"

#include "plots/VtAxisRect.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QToolBar>

VtCustomDblPlot::VtCustomDblPlot(QWidget* parent, bool withToolbar, VTPlotDataType x, VTPlotDataType topY,
                                 VTPlotDataType bottomY)
    : VtDblPlot(parent, withToolbar, true, x, topY, bottomY) {}

// Adds a label and two exclusive radio buttons with ids 0 and 1, checks the one with checkedId and
// routes idToggled to slot. The slot gets the id and the new state for both the button turning off
// and the one turning on. checkedId must be 0 or 1, because QButtonGroup::button returns null for
// an unknown id.
void VtCustomDblPlot::addRadioGroup(const QString& label, const QString& first, const QString& second,
                                    int checkedId, void (VtCustomDblPlot::*slot)(int, bool),
                                    bool connectBeforeCheck) {
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    auto* a = new QRadioButton(first, this);
    auto* b = new QRadioButton(second, this);
    group->addButton(a, 0);
    group->addButton(b, 1);
    auto connectGroup = [this, group, slot] { connect(group, &QButtonGroup::idToggled, this, slot); };
    // Connecting first makes the initial check below call the slot, so the axis is set to match
    // the buttons now; otherwise the slot first runs on a user click.
    if (connectBeforeCheck)
        connectGroup();
    group->button(checkedId)->setChecked(true);
    if (!connectBeforeCheck)
        connectGroup();
    toolbar->addWidget(new QLabel(label, this));
    toolbar->addWidget(a);
    toolbar->addWidget(b);
}

void VtCustomDblPlot::setupPredefinedToolbar(bool withPrint, bool withCsv, bool withXXYYBox) {
    if (!toolbar)
        return;

    // The warning starts hidden, and its action is kept so the owner can show it later. A tool tip
    // duration of -1 lets Qt pick the display time from the text length.
    auto* warning = new QLabel(this);
    warning->setPixmap(QPixmap(QStringLiteral(":/icons/fugue/exclamation.png")));
    warning->setToolTip(tr("Some sites do not have tipper enabled; these sites will not be graphed"));
    warning->setToolTipDuration(-1);
    tipperWarningAction = toolbar->addWidget(warning);
    tipperWarningAction->setVisible(false);

    geoModeCombo = new QComboBox(this);
    // Entry index = OutputMode.
    geoModeCombo->addItems(
        {QStringLiteral("Resistivity"), QStringLiteral("Impedance"), QStringLiteral("Tipper")});
    // An index past the three entries leaves none selected, so currentIndex reads -1, which the
    // quint16 casts in this file turn into 0xFFFF.
    geoModeCombo->setCurrentIndex(0xFFFF);
    geoModeAction = toolbar->addWidget(geoModeCombo);
    // Connected only after the initial index is set, so building the bar does not emit
    // geoModeChanged.
    connect(geoModeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VtCustomDblPlot::geoModeComboIdxChanged);

    auto* errorBars = new QAction(QIcon(QStringLiteral(":/icons/fugue/ui-slider-vertical-050.png")),
                                  tr("&Show error bars"), this);
    errorBars->setToolTip(tr("Show error bars"));
    errorBars->setCheckable(true);
    // The check state mirrors the current error bar setting rather than a fixed default.
    errorBars->setChecked(errorBarsVisible);
    connect(errorBars, &QAction::triggered, this, &VtPlot::toggleErrorBars);
    toolbar->addAction(errorBars);

    auto* scaleToErrors =
        new QAction(QIcon(QStringLiteral(":/icons/fugue/grid.png")), tr("&Scale to error bars"), this);
    scaleToErrors->setToolTip(tr("Scale to error bars"));
    scaleToErrors->setCheckable(true);
    scaleToErrors->setChecked(true);
    connect(scaleToErrors, &QAction::triggered, this, &VtPlot::toggleScaleToErrorBars);
    toolbar->addAction(scaleToErrors);

    auto* lock =
        new QAction(QIcon(QStringLiteral(":/icons/fugue/lock-unlock.png")), tr("&Lock plot scale"), this);
    lock->setToolTip(tr("Lock plot scale"));
    lock->setCheckable(true);
    lock->setChecked(false);
    // The tool tip and icon are swapped so the button shows what the next click will do.
    connect(lock, &QAction::triggered, this, [this, lock](bool checked) {
        lockPlotRange(checked);
        lock->setToolTip(checked ? tr("Unlock plot scale") : tr("Lock plot scale"));
        lock->setIcon(QIcon(checked ? QStringLiteral(":/icons/fugue/lock.png")
                                    : QStringLiteral(":/icons/fugue/lock-unlock.png")));
    });
    toolbar->addAction(lock);
    toolbar->addSeparator();

    if (withPrint) {
        auto* printAction =
            new QAction(QIcon(QStringLiteral(":/icons/fugue/printer.png")), tr("&Print"), this);
        connect(printAction, &QAction::triggered, this, [this] { print(); });
        toolbar->addAction(printAction);
    }
    if (withCsv) {
        auto* csvAction =
            new QAction(QIcon(QStringLiteral(":/icons/fugue/document-table.png")), tr("&Save CSV"), this);
        connect(csvAction, &QAction::triggered, this, [this] { emit saveToCsvRequested(); });
        toolbar->addAction(csvAction);
    }
    // A separator is added only after a print or CSV button, so two separators never stand side by
    // side.
    if (withPrint || withCsv)
        toolbar->addSeparator();

    // The amplitude and frequency groups connect before their initial check, so the Log default is
    // pushed to the axes at once.
    addRadioGroup(tr("Ampl: "), tr("Log"), tr("Linear"), 0, &VtCustomDblPlot::newAmpModeRequested, true);
    toolbar->addSeparator();

    if (withXXYYBox) {
        xxYYBox = new QCheckBox(tr("XX-YY"), this);
        xxYYBox->setChecked(false);
        // showXXYY is stored before the signal, so owners that redraw on xxYYShowHideChanged read
        // the new value.
        connect(xxYYBox, &QCheckBox::stateChanged, this, [this](int state) {
            showXXYY = state == Qt::Checked;
            emit xxYYShowHideChanged();
        });
        toolbar->addWidget(xxYYBox);
        toolbar->addSeparator();
    }

    addRadioGroup(tr("Freq: "), tr("Log"), tr("Linear"), 0, &VtCustomDblPlot::newFrequencyModeRequested,
                  true);
    toolbar->addSeparator();
    // The phase groups connect after their initial check, so the bottom rect keeps its own unit
    // and layout until the user clicks.
    addRadioGroup(tr("Phase Unit: "), tr("Deg"), tr("Rad"), 0, &VtCustomDblPlot::newPhaseUnitRequested,
                  false);
    toolbar->addSeparator();
    addRadioGroup(tr("Phase Mode: "), tr("Separate"), tr("Overlayed"), 0,
                  &VtCustomDblPlot::newPhaseModeRequested, false);
    toolbar->addSeparator();

    addLegendPositionCombo(false);
}

// Selecting the mode already shown returns early and fires nothing. With blockSignals no slot
// runs, geoModeComboIdxChanged included, so the axis units and the XX-YY box are not updated and
// geoModeChanged is not emitted. Signals are unblocked at the end in either case, even if they
// were blocked before the call.
void VtCustomDblPlot::setGeoModeCmbIdx(OutputMode mode, bool blockSignals) {
    // Both sides go through quint16, so an empty selection (-1) compares equal to a mode whose
    // value is 0xFFFF.
    if (!geoModeCombo || static_cast<quint16>(geoModeCombo->currentIndex()) == static_cast<quint16>(mode))
        return;
    if (blockSignals)
        geoModeCombo->blockSignals(true);
    // 0xFFFF is out of range and leaves no entry selected.
    geoModeCombo->setCurrentIndex(static_cast<quint16>(mode));
    geoModeCombo->blockSignals(false);
}

// Returns OutputNone only when there is no combo. Otherwise the index is cast straight to
// OutputMode, and an empty selection gives 0xFFFF.
OutputMode VtCustomDblPlot::getCurrentGeoMode() const {
    if (!geoModeCombo)
        return OutputNone;
    return static_cast<OutputMode>(static_cast<quint16>(geoModeCombo->currentIndex()));
}

// Greys out the Tipper row, found at index OutputTipper because entry index equals the mode.
// Nothing changes if the combo's model is not a QStandardItemModel.
void VtCustomDblPlot::setTipperEnabled(bool enabled) {
    if (!geoModeCombo)
        return;
    if (auto* model = qobject_cast<QStandardItemModel*>(geoModeCombo->model()))
        if (QStandardItem* item = model->item(OutputTipper))
            item->setEnabled(enabled);
}

void VtCustomDblPlot::setGeoComboVisible(bool visible) {
    if (toolbar && geoModeAction)
        geoModeAction->setVisible(visible);
}

// With no mode there is nothing to draw, and this is reported as success so callers do not treat
// it as a failure.
bool VtCustomDblPlot::addMultiDblGraphsToGroup(SiteGraphData& data, int groupIdx, bool highlighted,
                                               QCPScatterStyle style, bool showXX) {
    const OutputMode mode = getCurrentGeoMode();
    if (mode == OutputNone)
        return true;
    return VtDblPlot::addMultiDblGraphsToGroup(data, groupIdx, highlighted, mode, style, showXX);
}

// Same as the group version, but adds ungrouped graphs.
bool VtCustomDblPlot::addMultiDblGraphs(SiteGraphData& data, QCPScatterStyle style, bool showXX) {
    const OutputMode mode = getCurrentGeoMode();
    if (mode == OutputNone)
        return true;
    return VtDblPlot::addMultiDblGraphs(data, mode, style, showXX);
}

// Modal: blocks until the user closes the box and returns the exec result.
int VtCustomDblPlot::changingViewInfoBox() {
    QMessageBox box(
        QMessageBox::Information, QStringLiteral("Selected Site Changed"),
        QStringLiteral("The site you have selected uses a different geophysical parameter, this will "
                       "change the current plot view."),
        QMessageBox::Ok);
    return box.exec();
}

// Each toggle calls this twice, once for the button turning off, and checked filters out that
// call. Id 0 is Log and id 1 is Linear.
void VtCustomDblPlot::newAmpModeRequested(int index, bool checked) {
    if (!checked)
        return;
    if (index == 0 || index == 1)
        topRect->setAxisScaleType(YAxis, index == 0 ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    plot->replot();
}

void VtCustomDblPlot::newFrequencyModeRequested(int index, bool checked) {
    if (!checked)
        return;
    // The top and bottom rects share the frequency axis, so both change scale together.
    if (index == 0 || index == 1) {
        const QCPAxis::ScaleType type = index == 0 ? QCPAxis::stLogarithmic : QCPAxis::stLinear;
        topRect->setAxisScaleType(XAxis, type);
        bottomRect->setAxisScaleType(XAxis, type);
    }
    plot->replot();
}

void VtCustomDblPlot::newPhaseUnitRequested(int index, bool checked) {
    if (!checked)
        return;
    // Id 0 (Deg) maps to PhaseUnit 0 and id 1 (Rad) to PhaseUnit 1.
    phaseUnit = PhaseUnit(index == 0 ? 0 : 1);
    bottomRect->setPhaseUnit(phaseUnit, true);
    // Runs after the rect change so the label reads the new unit.
    updateSelectionPointLbl();
    plot->replot();
}

void VtCustomDblPlot::newPhaseModeRequested(int index, bool checked) {
    if (!checked)
        return;
    bottomRect->setPhaseViewMode(index == 0 ? Separate : Overlayed);
    updateSelectionPointLbl();
    plot->replot();
}

// Impedance hides the amplitude axis units. Tipper disables the XX-YY box because addSite draws no
// XX or YY graphs in that mode.
void VtCustomDblPlot::geoModeComboIdxChanged() {
    const OutputMode mode = getCurrentGeoMode();
    topRect->setShowUnits(mode != OutputImpedance, YAxis);
    if (xxYYBox)
        xxYYBox->setEnabled(mode != OutputTipper);
    emit geoModeChanged();
}
