/*
 * Builds a plot with a single VtAxisRect in the next layout row, plus a hidden centred "NO DATA"
 * text element in that rect's inset layout. Graphs go straight onto the axis rect or into a graph
 * group, where only a group's first graph gets a legend entry. While the label is visible, each
 * group graph added replaces its legend entry with a warning entry, and the label's text or
 * visibility follows the warning count. The CSV text is the header lines from addCSVHeader
 * followed by a table of the axis rect's graphs. It is written through a save file that either
 * commits whole or leaves the target alone.
 */
#include "plots/VtSinglePlot.h"

#include "common/VtFileDialog.h"
#include "plots/TrayMessageHook.h"
#include "plots/VtAxisRect.h"
#include "plots/VtGraph.h"
#include "plots/VtGraphGroup.h"
#include "plots/VtRectItem.h"
#include "plots/WarningLegendItem.h"

#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <cmath>

namespace {
// Time keys and fixed-step values are whole numbers; time keys need 64 bits after 2038.
QString csvNumber(double v, VTPlotDataType type) {
    // Non-finite values skip the integer cast and go to the decimal branch. Finite ones are
    // truncated, so 1700000000.9 prints as "1700000000"; other types print 16 decimals.
    if ((type == DateTimeLocal || type == FixedStepY) && std::isfinite(v))
        return QString::number(qint64(v));
    return QString::number(v, 'f', 16);
}
} // namespace

VtSinglePlot::VtSinglePlot(VTPlotDataType xType, VTPlotDataType yType, bool withTitle, bool withToolbar,
                           QWidget* parent)
    : VtPlot(parent, withToolbar) {
    VtPlot::setup(withTitle);
    axisRect = new VtAxisRect(xType, yType, dataTypes, plot, true);
    plot->plotLayout()->addElement(nextLayoutRow++, 0, axisRect);
    axisRect->setupSelectionLine();
    auto* marginGroup = new QCPMarginGroup(plot);
    axisRect->setMarginGroup(QCP::msLeft | QCP::msRight, marginGroup);
    axisRect->setLayer(QStringLiteral("axes"));

    noDataLabel = new QCPTextElement(plot);
    noDataLabel->setTextColor(QColor(150, 150, 150, 200));
    noDataLabel->setText(tr("NO DATA"));
    QFont font = noDataLabel->font();
    font.setWeight(75);
    font.setPixelSize(30);
    noDataLabel->setFont(font);
    plot->axisRect()->insetLayout()->addElement(noDataLabel, Qt::AlignCenter);
    noDataLabel->setOuterRect(plot->axisRect()->rect());
    noDataLabel->setLayer(QStringLiteral("main"));
    noDataLabel->setTextFlags(Qt::TextWordWrap);
    noDataLabel->setVisible(false);

    axisRects.append(axisRect);
    initAllAxisConnections();
    setupPointLbl();
}

VtSinglePlot::~VtSinglePlot() {
    csvHeaders.clear();
}

bool VtSinglePlot::addGraph(GraphDataSources sources, GraphProperties properties, bool select) {
    // The plot-wide error-bar setting overrides whatever the caller set.
    properties.showErrorBars = errorBarsVisible;
    auto* graph = static_cast<VtGraph*>(axisRect->addGraph(sources, properties));
    if (graph)
        graph->setSelected(select);
    return graph != nullptr;
}

bool VtSinglePlot::addGraphToGroup(int groupIdx, GraphDataSources sources, GraphProperties properties) {
    if (groupIdx < 0 || !groups.contains(groupIdx)) {
        qWarning() << "Trying to add an invalid graph to a group";
        return false;
    }
    VtGraphGroup* group = groups.value(groupIdx);
    properties.addToLegend = group->graphs.isEmpty(); // one legend entry per group
    auto* graph = static_cast<VtGraph*>(axisRect->addGraph(sources, properties));
    if (!graph) {
        qWarning().noquote() << "Unable to add a graph to the group: " + group->name;
        return false;
    }
    graph->group = group;
    graph->setName(group->name);
    if (properties.highlighted)
        highlightedGroup = group;

    // Counts after adding: with 3 groups, the first warning gives n=1, g=3, so the label is hidden
    // and later additions skip this block. With 2 groups, n reaches 2 and the label switches to
    // the plural text. A single group with one warning leaves the label unchanged.
    if (noDataLabel->visible() && plot->legend) {
        // The site of this graph lacks metadata: its entry becomes a warning entry.
        if (QCPPlottableLegendItem* plain = plot->legend->itemWithPlottable(graph))
            plot->legend->removeItem(plain);
        auto* warning = new WarningLegendItem(plot->legend, graph);
        warning->text = graph->name();
        // The tooltip is the label's current text without its last character.
        warning->toolTip = noDataLabel->text().chopped(1);
        plot->legend->addItem(warning);
        const int n = getWarningLegendItemsCount();
        const int g = groups.size();
        if (n >= 2 && n == g)
            noDataLabel->setText(tr("Selected sites are missing metadata"));
        else if (n != 0 && n != g)
            noDataLabel->setVisible(false);
    }
    group->graphs.append(graph);
    return true;
}

void VtSinglePlot::setNoDataWarningText(QString text) {
    noDataLabel->setText(text);
}

void VtSinglePlot::setNoDataWarningVisible(bool visible) {
    noDataLabel->setVisible(visible);
}

void VtSinglePlot::setAxisLabel(VTPlotAxisType axis, QString label, QString unit) {
    VtPlot::setAxisLabel(0, axis, label, unit);
}

void VtSinglePlot::addRectItem(quint64 startKey, quint64 endKey, double value1, double value2,
                               CurveType curve) {
    auto* item = new VtRectItem(axisRect, startKey, endKey, value1, value2, plot, curve);
    // The top-left corner takes value2 and the bottom-right takes value1, so value2 is meant as
    // the upper value. The item is not stored in this class.
    item->drawItem(QPointF(double(startKey), value2), QPointF(double(endKey), value1));
    queuedReplot();
}

bool VtSinglePlot::selectPointOnX(double x) {
    return axisRect->selectPointOnX(x, true);
}

void VtSinglePlot::addCSVHeader(QString name, double value) {
    csvHeaders.append(qMakePair(name, value));
}

void VtSinglePlot::checkForGraphSelection(VtGraph* graph, int graphIdx) {
    if (overlayMode)
        graphFromGroupSelected(graph ? graph->group : nullptr);
    else
        axisRect->selectGraphByIdx(graphIdx);
}

void VtSinglePlot::updateSelectionPointLbl() {
    if (!pointLabel || !pointLabel->visible())
        return;
    pointLabel->setText(axisRect->getSelectionLabelText(XAxis) + QLatin1Char('\n') +
                        axisRect->getSelectionLabelText(YAxis));
}

void VtSinglePlot::customMenuContextRequested(QPoint position) {
    QMenu menu(plot);
    addViewAndPngActions(&menu);
    if (csvMenuEnabled) {
        QAction* csv =
            menu.addAction(QIcon(QStringLiteral(":/icons/fugue/document-table.png")), tr("Save CSV"));
        connect(csv, &QAction::triggered, this, [this] { saveCSV(); });
    }
    menu.exec(plot->mapToGlobal(position));
}

QString VtSinglePlot::getHeaderDump() const {
    QString out;
    // One "name;value" line per header in insertion order, with 6 significant digits: 1234567
    // prints as "1.23457e+06".
    for (const auto& header : csvHeaders)
        out += header.first + QLatin1Char(';') + QString::number(header.second, 'g', 6) + QLatin1Char('\n');
    return out;
}

QString VtSinglePlot::getCSVDump() const {
    const QList<VtGraph*>& graphs = axisRect->graphs;
    const QString yLabel = axisRect->axis(QCPAxis::atLeft)->label();
    QString out = axisRect->axis(QCPAxis::atBottom)->label();
    // Header row: the x label, then one column per graph, each headed with the shared y label and,
    // when set, the graph's name in parentheses.
    for (const VtGraph* graph : graphs) {
        out += QLatin1Char(';') + yLabel;
        if (!graph->properties.name.isEmpty())
            out += QLatin1Char('(') + graph->properties.name + QLatin1Char(')');
    }
    out += QLatin1Char('\n');
    if (graphs.isEmpty())
        return out;

    const VTPlotDataType xType = axisRects.first()->getAxisDataType(XAxis);
    const VTPlotDataType yType = axisRects.first()->getAxisDataType(YAxis);
    const QCPGraphDataContainer& first = *graphs.first()->data();
    // Rows follow the first graph's points and keys. Other graphs contribute values by index only,
    // so with 3 and 2 points the third row ends with an empty field.
    for (int i = 0; i < first.size(); ++i) {
        out += csvNumber(first.at(i)->key, xType);
        // Values are matched by index; a graph with fewer points leaves its field empty.
        for (const VtGraph* graph : graphs) {
            out += QLatin1Char(';');
            const QCPGraphDataContainer& data = *graph->data();
            if (i < data.size())
                out += csvNumber(data.at(i)->value, yType);
        }
        out += QLatin1Char('\n');
    }
    return out;
}

bool VtSinglePlot::writeCsvFile(const QString& path) const {
    // QSaveFile writes to a temporary file. A short write is cancelled, so a partly written CSV
    // never replaces an existing file; only commit makes the file appear.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = (getHeaderDump() + getCSVDump()).toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void VtSinglePlot::saveCSV() {
    QString name = title ? title->text() : QString();
    // The default file name is the title with ':' replaced by '.', since ':' is not allowed in
    // file names on some platforms: "A:B" becomes "A.B.csv".
    name.replace(QLatin1Char(':'), QLatin1Char('.'));
    name += QStringLiteral(".csv");
    const QString path = VtFileDialog::getSaveFileName(
        QStringLiteral("ResistivityDetailsPlotter"), this, tr("Select target CSV"), name,
        tr("CSV Files (*.csv)"), nullptr, QFileDialog::Options(), QStringLiteral(".csv"), QString());
    // An empty path from the dialog ends the save without writing anything.
    if (path.isEmpty())
        return;
    if (!writeCsvFile(path)) {
        qWarning() << "Could not write the CSV file" << path;
        QMessageBox::warning(this, tr("Save CSV"), tr("The CSV file could not be written to %1.").arg(path));
        return;
    }
    TrayMessageHook::push(QStringLiteral("CSV saved successful"), tr("CSV file saved to %1").arg(path));
}
