// The stack editors of the demo's CSAMT and TDEM stations, opened with Edit on their pages, fit a
// 1366x768 screen with its task bar (1340x720 for the window): their first size and their least
// size, and at that size they show their plots whole.
#include "StackEditorSteps.h"
#include "UserPathFixture.h"

#include "csamt/CSAMTDataTab.h"
#include "csamt/StackRejectionDialog.h"
#include "support/PlotFit.h"
#include "support/WidgetFit.h"
#include "tdem/TDEMDataTab.h"
#include "tdem/TDEMStackRejectionDialog.h"

#include <algorithm>

namespace userpaths {
namespace {

using StackEditorFitPath = UserPath;

const QSize LAPTOP(1340, 720);

// One line per axis of the editor's plots whose title is longer than the axis, or whose tick
// labels stand closer than a label's height and a small gap (a power of ten with its raised
// exponent counts half a line taller).
QStringList crowdedAxes(QWidget* editor) {
    QStringList found;
    for (QCustomPlot* plot : editor->findChildren<QCustomPlot*>()) {
        if (!plot->isVisible())
            continue;
        for (QCPAxisRect* rect : plot->axisRects())
            for (QCPAxis* axis : rect->axes()) {
                if (!axis->visible())
                    continue;
                const bool vertical = axis->orientation() == Qt::Vertical;
                const int length = vertical ? rect->height() : rect->width();
                QFontMetricsF title(axis->labelFont());
                if (title.horizontalAdvance(axis->label()) > length)
                    found << QStringLiteral("title '%1' %2 px long on an axis of %3 px")
                                 .arg(axis->label())
                                 .arg(title.horizontalAdvance(axis->label()))
                                 .arg(length);
                if (!vertical || !axis->tickLabels())
                    continue;
                const bool raised = axis->scaleType() == QCPAxis::stLogarithmic &&
                                    axis->numberFormat().contains(QLatin1Char('b'));
                const double height = QFontMetricsF(axis->tickLabelFont()).height() * (raised ? 1.5 : 1.0);
                // Labels crowd, not ticks: a tick left without its label takes no room.
                QVector<double> at;
                const QVector<double> ticks = axis->tickVector();
                const QVector<QString> labels = axis->tickVectorLabels();
                for (int i = 0; i < ticks.size(); ++i)
                    if (axis->range().contains(ticks[i]) && (i >= labels.size() || !labels[i].isEmpty()))
                        at << axis->coordToPixel(ticks[i]);
                std::sort(at.begin(), at.end());
                for (int i = 1; i < at.size(); ++i)
                    if (at[i] - at[i - 1] < height + 4.0)
                        found << QStringLiteral("tick labels of '%1' %2 px apart, %3 px high")
                                     .arg(axis->label())
                                     .arg(at[i] - at[i - 1])
                                     .arg(height);
            }
    }
    return found;
}

void expectFits(QWidget* editor, const char* name) {
    ASSERT_NE(editor, nullptr) << name;
    QTest::qWait(300);
    SCOPED_TRACE(std::string(name) + " at " + std::to_string(editor->width()) + "x" +
                 std::to_string(editor->height()));
    orvtest::pictureWhenAsked(editor, name);
    EXPECT_LE(editor->width(), LAPTOP.width());
    EXPECT_LE(editor->height(), LAPTOP.height());
    EXPECT_LE(editor->minimumSizeHint().height(), LAPTOP.height());
    EXPECT_LE(editor->minimumSizeHint().width(), LAPTOP.width());
    const QStringList plots = orvtest::axisRectsCut(editor);
    EXPECT_TRUE(plots.isEmpty()) << orvtest::lines(plots);
    EXPECT_EQ(orvtest::lines(crowdedAxes(editor)), "");
}

TEST_F(StackEditorFitPath, CsamtAndTdemStackEditorsFitALaptopScreen) {
    const auto window = importIntoNewProject(
        "Stack editors", {demo().csamt, demo().csamtTx, demo().tdem, demo().tdemTx, demo().calibration}, 4);
    ASSERT_NE(window, nullptr);
    window->resize(1200, 700);
    window->show();

    const QString csamtSite = QDir(qs(demo().csamt)).dirName() + "_E1";
    CSAMTDataTab* csamt = window->getCSAMTSiteTab();
    window->setCurrentTab(ProjectWindow::ProcessedCSAMTTab);
    ASSERT_TRUE(waitUntil([&] { return bool(csamt->getSite(csamtSite)); }, 30000));
    clickEdit(csamt, window->processDataModel(), csamtSite);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return csamt->openEditor(csamtSite) != nullptr; }, 30000));
    expectFits(csamt->openEditor(csamtSite), "csamt-stack-editor");
    csamt->openEditor(csamtSite)->close();

    const QString tdemSite = QDir(qs(demo().tdem)).dirName() + "_H1";
    TDEMDataTab* tdem = window->getTDEMSiteTab();
    window->setCurrentTab(ProjectWindow::ProcessedTDEMTab);
    ASSERT_TRUE(waitUntil([&] { return bool(tdem->getSite(tdemSite)); }, 30000));
    clickEdit(tdem, window->processDataModel(), tdemSite);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return tdem->openEditor(tdemSite) != nullptr; }, 30000));
    expectFits(tdem->openEditor(tdemSite), "tdem-stack-editor");
    tdem->openEditor(tdemSite)->close();
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
