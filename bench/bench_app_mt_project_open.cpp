// Opening a project of 100 processed MT sites (20 frequencies x 100 records each, every site
// with a vertical channel, half of them holding a vertical field) in a project window shown on
// its Processed MT Data page, then sorting that table by its Tipper column.
//   Prints the time to build and show the window until the page has drawn its first site, the
// time of the sort, and how many sites read their results (only the one the page draws).
//   Floors on one core: opening under 3 s; the sort under 100 ms.
#include "sitebrowser/ProcessDataTree.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/MTProcessSite.h"
#include "windows/ProjectWindow.h"

#include "bench_app_project_window.h"
#include "support/SyntheticProcessedSites.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QTest>

#include <cstdio>

namespace {
constexpr int kSites = 100;
} // namespace

int main(int argc, char** argv) {
    const auto app = projectbench::application(argc, argv, "bench_app_mt_project_open");

    orvtest::ProcessedProject sites;
    for (int i = 0; i < kSites; ++i) {
        const auto hz = [](ProcParams& p) { p.hzType = HZ_PRIMARY_STATION; };
        if (!sites.writeMTSite(QString("S%1").arg(i, 3, 10, QLatin1Char('0')), orvtest::siteUuid(i), 20, 100, hz,
                               i % 2 ? std::complex<double>(0.3, -0.1) : 0.0)) {
            std::fprintf(stderr, "writing site %d failed\n", i);
            return 1;
        }
    }

    QElapsedTimer clock;
    clock.start();
    auto* window = new ProjectWindow(projectbench::project(sites.path()));
    window->resize(1366, 768);
    window->show();
    window->setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* tab = window->getMTSiteTab();
    while (tab->plottedEntries().isEmpty() && clock.elapsed() < 60000)
        QTest::qWait(5);
    const double open = clock.nsecsElapsed() / 1e6;

    ProcessDataTree* tree = tab->findChild<ProcessDataTree*>();
    int tipper = -1;
    for (int c = 0; c < tree->model()->columnCount(); ++c)
        if (tree->model()->headerData(c, Qt::Horizontal).toString() == "Tipper")
            tipper = c;
    clock.restart();
    tree->sortByColumn(tipper, Qt::DescendingOrder);
    tree->viewport()->repaint();
    const double sort = clock.nsecsElapsed() / 1e6;

    int read = 0;
    for (const auto& site : window->getAvailableMTSites())
        read += site->areOutputsLoaded() ? 1 : 0;
    std::printf("project of %d MT sites: %.0f ms to open on its Processed MT Data page (floor 3000); "
                "sort by Tipper: %.1f ms (floor 100); %d site(s) read their results\n",
                int(window->getAvailableMTSites().size()), open, sort, read);
    delete window;
    return 0;
}
