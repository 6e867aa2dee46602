// Opening a project of 300 small processed MT sites (20 frequencies x 100 records each, plot
// caches present) with the site loader and inserting them into the processed-data model; then a
// search-text change and a sort on a tab's proxy over 1000 site rows.
// Floors: loading under 10 ms per site (3 s for 300) on one core; a filter change or a sort over
// 1000 rows under 100 ms.
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataProxyModel.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sites/PNTProcessSite.h"
#include "support/SyntheticProcessedSites.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

namespace {
constexpr int kSites = 300;
constexpr int kRows = 1000;

double ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvtest::ProcessedProject project;
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < kSites; ++i)
        if (!project.writeMTSite(QStringLiteral("Site %1").arg(i), orvtest::siteUuid(i), 20, 100)) {
            std::fprintf(stderr, "writing site %d failed\n", i);
            return 1;
        }
    std::printf("writing %d sites: %.0f ms\n", kSites, ms(t));

    ProcessSiteLoader loader(project.path());
    ProcessDataModel model;
    QList<QSharedPointer<MTProcessSite>> mt;
    QList<QSharedPointer<PNTProcessSite>> pnt;
    t = std::chrono::steady_clock::now();
    loader.loadSitesOnDisk(mt, pnt);
    model.insertSites(mt);
    const double load = ms(t);
    std::printf("loading and inserting %d sites: %.0f ms (%.2f ms per site; floor 10)\n", int(mt.size()), load,
                load / std::max(1, int(mt.size())));

    // More rows over the same folders, as a large project would hold.
    while (model.rowCount() < kRows) {
        QList<QSharedPointer<MTProcessSite>> more;
        QList<QSharedPointer<PNTProcessSite>> none;
        loader.loadSitesOnDisk(more, none);
        model.insertSites(more.mid(0, kRows - model.rowCount()));
    }
    ProcessDataProxyModel proxy(&model);
    proxy.setTechniqueFilter(ProcessDataProxyModel::MT);
    t = std::chrono::steady_clock::now();
    proxy.setFilter(QStringLiteral("site 1"));
    std::printf("search text over %d rows: %.1f ms, %d shown (floor 100)\n", model.rowCount(), ms(t), proxy.rowCount());
    proxy.setFilter(QString());
    t = std::chrono::steady_clock::now();
    proxy.sort(0, Qt::DescendingOrder);
    std::printf("sort of %d rows by name: %.1f ms (floor 100)\n", proxy.rowCount(), ms(t));
    return 0;
}
