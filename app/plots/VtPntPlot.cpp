/*
 * Builds the parallel-noise-test plot: VtPlot and VtBaseDblPlot set up the two rects, then its own
 * tool bar is filled. setChannels rebuilds the two channel selectors from the processed channels,
 * keeping the previous choices by tag. Selector changes and the validator-guides check box are
 * only forwarded as signals without arguments, so owners read the widgets themselves. Graph clicks
 * are routed either to the graph's group or to the axis rect the graph names. The point label
 * combines the selection read-outs of both rects.
 */
#include "plots/VtPntPlot.h"

#include "plots/VtAxisRect.h"
#include "plots/VtGraph.h"
#include "vtlib/base/SensorType.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QToolBar>
#include <cstring>

namespace {
// "12345 - H1" -> "H1": the tag part of a selector entry.
QString tagOfEntry(const QString& text) {
    // With no '-' in the text, the result is empty.
    return text.split('-').value(1).trimmed();
}

// White-noise tests run with a fixed 100 m dipole.
constexpr double kWhiteNoiseDipole = 100.0;
} // namespace

// VtPlot's setup runs first, then VtBaseDblPlot's with the axis order and the two data types. The
// combos are created only in setupToolbar, so their size policy is set after it.
VtPntPlot::VtPntPlot(LayoutMode mode, QWidget* parent) : VtBaseDblPlot(parent, true, false) {
    VtPlot::setup(true);
    VtBaseDblPlot::setup(FrequencyDescending, NoiseDensity, SignalRatio);
    // Only the project-library layout gets the print and CSV actions.
    setupToolbar(mode == LayoutProjectLibrary);
    channel1Combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    channel2Combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

void VtPntPlot::setupToolbar(bool withPrintAndCsv) {
    auto* lock =
        new QAction(QIcon(QStringLiteral(":/icons/fugue/lock-unlock.png")), tr("&Lock plot scale"), this);
    lock->setCheckable(true);
    // The action's tool tip and icon are updated to offer the opposite of the current lock state.
    connect(lock, &QAction::triggered, this, [this, lock](bool checked) {
        lockPlotRange(checked);
        lock->setToolTip(checked ? tr("Unlock plot scale") : tr("Lock plot scale"));
        lock->setIcon(QIcon(checked ? QStringLiteral(":/icons/fugue/lock.png")
                                    : QStringLiteral(":/icons/fugue/lock-unlock.png")));
    });

    auto* label1 = new QLabel(QStringLiteral("Channel 1"), this);
    auto* label2 = new QLabel(QStringLiteral("Channel 2"), this);
    channel1Combo = new QComboBox(this);
    channel2Combo = new QComboBox(this);
    validatorGuidesBox = new QCheckBox(QStringLiteral("Enable Validator Guides"), this);

    // All the widgets are created even when the plot has no tool bar. The add calls then ignore
    // them, and they stay children of this widget.
    if (withPrintAndCsv) {
        auto* printAction =
            new QAction(QIcon(QStringLiteral(":/icons/fugue/printer.png")), tr("&Print"), this);
        auto* csvAction =
            new QAction(QIcon(QStringLiteral(":/icons/fugue/document-table.png")), tr("&Save CSV"), this);
        addActionToToolbar(printAction, false);
        addActionToToolbar(csvAction, false);
        connect(printAction, &QAction::triggered, this, [this] { print(); });
        connect(csvAction, &QAction::triggered, this, [this] { emit saveToCsvRequested(); });
    }
    // The lock action gets a leading separator only when print and CSV come before it.
    addActionToToolbar(lock, withPrintAndCsv);
    addWidgetToToolbar(label1, true);
    addWidgetToToolbar(channel1Combo, true);
    addWidgetToToolbar(label2, true);
    addWidgetToToolbar(channel2Combo, true);
    // Both selectors stay disabled until setChannels supplies entries.
    channel1Combo->setEnabled(false);
    channel2Combo->setEnabled(false);

    if (toolbar) {
        // The guides check box is added directly through the tool bar so the returned actions can
        // be kept. Showing or hiding those actions later reveals the box and its separator; both
        // start hidden.
        validatorSeparatorAction = toolbar->addSeparator();
        validatorGuidesAction = toolbar->addWidget(validatorGuidesBox);
        validatorSeparatorAction->setVisible(false);
        validatorGuidesAction->setVisible(false);
    }
    validatorGuidesBox->setEnabled(false);

    connect(channel1Combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { emit channelSelectionChanged(); });
    connect(channel2Combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { emit channelSelectionChanged(); });
    connect(validatorGuidesBox, &QCheckBox::toggled, this, [this] { emit validatorLinesToggled(); });

    // The legend selector comes last, after a separator.
    addLegendPositionCombo(true);
}

void VtPntPlot::setChannels(const QMap<ProcessingComponents, ChannelProcessInfo>& channels) {
    // Signals are blocked while the selectors are rebuilt, so no channelSelectionChanged is
    // emitted by the clearing, the adding or the restored choice.
    const QSignalBlocker block1(channel1Combo);
    const QSignalBlocker block2(channel2Combo);

    QString previous1, previous2;
    // Previous choices are remembered only by tag. A choice therefore survives when the instrument
    // id part of the text changes.
    if (channel1Combo->count() > 0) {
        previous1 = tagOfEntry(channel1Combo->currentText());
        previous2 = tagOfEntry(channel2Combo->currentText());
    }

    channel1Combo->clear();
    channel2Combo->clear();
    // An empty map disables both selectors and the guides box.
    const bool enable = !channels.isEmpty();
    channel1Combo->setEnabled(enable);
    channel2Combo->setEnabled(enable);
    validatorGuidesBox->setEnabled(channel1Combo->isEnabled() && channel2Combo->isEnabled());

    for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
        const ChannelInfo& info = it.value().channelInfo;
        const QString text = info.instrumentId + " - " + info.tag;
        // Channels with no tag are skipped. A text already present is added only once, checked on
        // the second selector, which holds the same entries. Item data keeps the key of the first
        // channel with that text.
        if (info.tag.isEmpty() ||
            channel2Combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            continue;
        channel1Combo->addItem(text, static_cast<int>(it.key()));
        channel2Combo->addItem(text, static_cast<int>(it.key()));
    }
    // Entries are sorted by text, and each entry's key moves with it.
    channel1Combo->model()->sort(0, Qt::AscendingOrder);
    channel2Combo->model()->sort(0, Qt::AscendingOrder);

    int found1 = -1, found2 = -1;
    for (int i = 0; i < channel1Combo->count() && (found1 < 0 || found2 < 0); ++i) {
        if (found1 < 0 && tagOfEntry(channel1Combo->itemText(i)) == previous1)
            found1 = i;
        if (found2 < 0 && i < channel2Combo->count() && tagOfEntry(channel2Combo->itemText(i)) == previous2)
            found2 = i;
    }
    // An unmatched choice falls back to the first entry for channel 1 and the second for channel
    // 2. Example: previous tags H1 and H2 with new entries "7 - H2" and "7 - H3" select index 0 in
    // both selectors.
    channel1Combo->setCurrentIndex(found1 >= 0 ? found1 : 0);
    // With a single entry the second selector is left without a current entry.
    channel2Combo->setCurrentIndex(found2 >= 0 ? found2 : 1);
}

QString VtPntPlot::getChannelDesc(const ChannelInfo& info, ProcessType processType,
                                  bool calibratedBySerial) const {
    const bool whiteNoise = processType == PROCESS_WHITE_NOISE || processType == PROCESS_PARALLEL_WHITE_NOISE;
    QString text = info.tag + " (";
    if (info.channelType != CHANNEL_TYPE_ELECTRIC) {
        if (whiteNoise) {
            text += tr("No calibration applied");
        } else {
            if (calibratedBySerial)
                text += tr("Serial #") + QString::number(info.sensorSerial.toInt()) + " ";
            // An index outside the sensor table adds no name.
            if (info.sensorTypeIndex >= 0 && info.sensorTypeIndex < SENSOR_TYPE_COUNT) {
                const char* name = sensorArray[info.sensorTypeIndex].commercialNameShort;
                // strnlen is bounded by the field's size, so a name that fills the whole array
                // without a terminating zero is still read within it.
                text += QString::fromLatin1(
                    name, static_cast<int>(strnlen(name, sizeof(sensorArray[0].commercialNameShort))));
            }
            text += " ";
            if (!calibratedBySerial)
                text += QStringLiteral("Nominal ");
            text += tr("Calibration applied");
        }
    } else {
        const double length =
            processType == PROCESS_WHITE_NOISE ? kWhiteNoiseDipole : info.dipoleLengthPositive + info.dipoleLengthNegative;
        text += tr("Dipole length: ") + QString::number(length, 'f', 1) + "m";
    }
    return text + ")";
}

int VtPntPlot::getMatrixIdxOfProcChangTag(const QString& tag) {
    static const QStringList tags = {QStringLiteral("Ex"), QStringLiteral("Ey"), QStringLiteral("Hx"),
                                     QStringLiteral("Hy"), QStringLiteral("Hz"), QStringLiteral("Rx"),
                                     QStringLiteral("Ry")};
    // The match is exact and case sensitive. The list order Ex, Ey, Hx, Hy, Hz, Rx, Ry gives
    // indices 0 to 6.
    const int index = tags.indexOf(tag);
    if (index < 0)
        qWarning().noquote()
            << "Wrong process channel tag being passed in VtPntPlot::getMatrixIdxOfProcChangTag : " + tag;
    return index;
}

void VtPntPlot::updateSelectionPointLbl() {
    if (!pointLabel || !pointLabel->visible())
        return;
    // The x text comes from the top rect, or from the bottom rect when the top has none. The three
    // lines are x, the top y and the bottom y.
    QString xText = topRect->getSelectionLabelText(XAxis);
    if (xText.isEmpty())
        xText = bottomRect->getSelectionLabelText(XAxis);
    pointLabel->setText(xText + "\n" + topRect->getSelectionLabelText(YAxis) + "\n" +
                        bottomRect->getSelectionLabelText(YAxis));
}

void VtPntPlot::checkForGraphSelection(VtGraph* graph, int) {
    if (!graph)
        return;
    // A graph in a group selects the whole group through VtPlot. Otherwise its axisId picks the
    // axis rect, and ids outside the list are ignored.
    if (graph->group) {
        graphFromGroupSelected(graph->group);
        return;
    }
    const int rectIndex = graph->properties.axisId;
    if (rectIndex >= 0 && rectIndex < axisRects.size())
        axisRects.at(rectIndex)->selectGraph(graph);
}
