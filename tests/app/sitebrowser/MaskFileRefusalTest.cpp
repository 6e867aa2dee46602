// A site's mask file that cannot take a change, met through the MT page's own controls: the site
// panel's status and Save, and the site tree's context menu. The change is either stored or the
// user is told why, and nothing the file holds is lost in the same session.
#include "common/VtMessageWidget.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "common/TimeMaskRange.h"
#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataProxyModel.h"
#include "sitebrowser/ProcessDataTree.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/DialogProcessSite.h"
#include "sites/MaskItemRole.h"
#include "support/SyntheticProcessedSites.h"

#include <QAbstractProxyModel>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class Boxes : public MessageBoxPresenter {
public:
    Boxes() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~Boxes() override { VtExceptionHandler::setPresenter(m_previous); }
    int execBox(QMessageBox& box) override {
        shown << box.windowTitle() + "|" + box.text();
        return QMessageBox::Yes;
    }
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        shown << title + "|" + text;
    }
    std::string all() const { return shown.join("\n").toStdString(); }
    QStringList shown;

private:
    MessageBoxPresenter* m_previous;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One MT site with the workbenches "Second" and "Third" stored in its mask file, with a plot
// cache each, open on its page.
struct Page {
    Page() {
        QSettings().remove("ProcessSiteManager");
        site = project.writeMTSite("Alpha", orvtest::siteUuid(1));
        EXPECT_TRUE(site);
        if (!site)
            return;
        CPProxyModel* view = site->getWorkbenchView();
        EXPECT_TRUE(view->addRow("Second", {}));
        second = view->getSelectedIndex().data(WorkbenchIdRole).toUInt();
        EXPECT_TRUE(view->addRow("Third", {}));
        third = view->getSelectedIndex().data(WorkbenchIdRole).toUInt();
        EXPECT_TRUE(site->setActiveWorkbench(0)); // the file lists both now
        for (unsigned id : {second, third}) {
            QFile cache(MTProcessSite::getPlotCacheFileName(site->getFolderPath(), int(id)));
            EXPECT_TRUE(cache.open(QIODevice::WriteOnly));
            cache.write(cacheText(id));
        }
    }
    static QByteArray cacheText(unsigned id) { return "results of " + QByteArray::number(id); }
    QString cache(unsigned id) const { return MTProcessSite::getPlotCacheFileName(site->getFolderPath(), int(id)); }
    void open() {
        model.insertSites({site});
        tab = std::make_unique<ProcessSiteTab>(nullptr, &model, &loader, project.path());
        tab->resize(1200, 800);
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        tab->tree()->expandAll();
    }
    // More time ranges at one frequency of "Third" than the file stores, as the editor can leave
    // them; nothing is saved on the way.
    void overfillThird() {
        CPProxyModel* view = site->getWorkbenchView();
        view->select(view->indexByID(third));
        ASSERT_TRUE(site->getMapper()->addNewRow("T", {}, CPTimeMask));
        QList<TimeMaskRange> many;
        for (quint64 k = 0; k < 256; ++k)
            many.append({0, 10 * k, 10 * k + 5});
        const double f = site->getOutputByID(0).frequencies.first();
        ASSERT_TRUE(site->getMapper()->modifyCurMaskData(CPTimeMask, CurveXY, QVariant::fromValue(many), f));
        view->select(view->index(0, 0));
    }
    QModelIndex workbenchRow(unsigned id) const {
        return tab->proxyModel()->mapFromSource(model.indexOfWorkbench({orvtest::siteUuid(1), id}));
    }
    // The user's click on a workbench's row, which shows it in the site panel.
    void click(unsigned id) {
        QTest::qWait(20); // the tree holds back changes that follow one another within 10 ms
        const QModelIndex row = workbenchRow(id);
        ASSERT_TRUE(row.isValid()) << id;
        tab->tree()->scrollTo(row);
        QTest::mouseClick(tab->tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tab->tree()->visualRect(row).center());
        QTest::qWait(50);
    }
    // An entry of the row's context menu, as the user right-clicks the row and chooses it.
    void menu(unsigned id, const QString& entry) {
        click(id);
        std::unique_ptr<QMenu> popup(tab->tree()->buildContextMenu(workbenchRow(id)));
        ASSERT_TRUE(popup);
        for (QAction* action : popup->actions())
            if (action->text() == entry) {
                ASSERT_TRUE(action->isEnabled()) << entry.toStdString();
                action->trigger();
                return;
            }
        FAIL() << "no entry " << entry.toStdString();
    }
    // The workbenches as the next opening of the project reads them, with their statuses.
    QMap<unsigned, int> stored() const {
        QList<QSharedPointer<MTProcessSite>> mt;
        QList<QSharedPointer<PNTProcessSite>> pnt;
        ProcessSiteLoader(project.path()).loadSitesOnDisk(mt, pnt);
        QMap<unsigned, int> out;
        if (mt.size() != 1)
            return out;
        CPProxyModel* view = mt.first()->getWorkbenchView();
        for (int row = 1; row < view->rowCount(); ++row) {
            const unsigned id = view->index(row, 0).data(WorkbenchIdRole).toUInt();
            out.insert(id, mt.first()->getWorkbenchStatus(id));
        }
        return out;
    }

    orvtest::ProcessedProject project;
    ProcessDataModel model;
    ProcessSiteLoader loader{project.path()};
    QSharedPointer<MTProcessSite> site;
    unsigned second = 0, third = 0;
    std::unique_ptr<ProcessSiteTab> tab;
};

} // namespace

// A status change on a workbench, and the choice of the active one, that the mask file cannot
// store: the panel says "Saving Failed" and why, and the site stays as stored.
TEST(MaskFileRefusal, StatusAndActiveWorkbenchTheFileCannotStoreAreReportedNotLost) {
    const struct {
        const char* what;
        std::function<void(Page&)> spoil;
        const char* reason;
    } cases[] = {
        // Rename onto a folder fails for root too.
        {"a folder where the file goes",
         [](Page& p) {
             const QString mask = p.site->getPath("mask");
             ASSERT_TRUE(QFile::remove(mask));
             ASSERT_TRUE(QDir().mkpath(mask + "/inside"));
         },
         ""},
        {"too many time ranges", [](Page& p) { p.overfillThird(); }, "more time ranges at one frequency"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes boxes;
        Page p;
        ASSERT_TRUE(p.site);
        const QMap<unsigned, int> before = p.stored();
        ASSERT_EQ(before.keys(), (QList<unsigned>{p.second, p.third}));
        boxes.shown.clear();
        c.spoil(p);
        p.open();
        DialogProcessSite* panel = p.tab->sitePanel();
        const QString failed = "Saving Failed|Orvanta could not write the mask file " + p.site->getPath("mask");

        p.click(p.second);
        ASSERT_EQ(panel->fingerprint().workbenchId, p.second);
        auto* rejected = panel->findChild<QRadioButton*>("radioRejected");
        ASSERT_TRUE(rejected->isEnabled());
        rejected->click();
        auto* bar = panel->findChild<VtMessageWidget*>("messageSave");
        ASSERT_FALSE(bar->isHidden());
        bar->buttonForRole(VtMessageWidget::AcceptRole)->click();
        ASSERT_EQ(boxes.shown.size(), 1) << boxes.all();
        EXPECT_TRUE(boxes.shown[0].startsWith(failed)) << boxes.all();
        EXPECT_TRUE(boxes.shown[0].contains(c.reason)) << boxes.all();
        EXPECT_FALSE(rejected->isChecked());
        EXPECT_EQ(p.site->getWorkbenchStatus(p.second), before.value(p.second));
        EXPECT_TRUE(bar->isHidden());

        boxes.shown.clear();
        const unsigned active = p.site->getActiveWorkbench();
        p.menu(p.second, "Set active workbench");
        ASSERT_EQ(boxes.shown.size(), 1) << boxes.all();
        EXPECT_TRUE(boxes.shown[0].startsWith(failed)) << boxes.all();
        EXPECT_EQ(p.site->getActiveWorkbench(), active);

        p.tab.reset();
        if (!QFileInfo(p.site->getPath("mask")).isDir()) {
            EXPECT_EQ(p.stored(), before);
        }
    }
}

// A refused deletion keeps the workbench listed, so a later save that succeeds keeps it stored,
// with its plot cache: it does return when the project is opened again.
TEST(MaskFileRefusal, RefusedWorkbenchDeletionSurvivesALaterSave) {
    Boxes boxes;
    Page p;
    ASSERT_TRUE(p.site);
    p.overfillThird();
    p.open();

    p.menu(p.second, "Delete Workbench");
    ASSERT_EQ(boxes.shown.size(), 2) << boxes.all();
    EXPECT_TRUE(boxes.shown[0].startsWith("Delete|")) << boxes.all();
    EXPECT_TRUE(boxes.shown[1].startsWith("Unable to delete|")) << boxes.all();
    EXPECT_TRUE(boxes.shown[1].contains("more time ranges")) << boxes.all();
    EXPECT_TRUE(p.workbenchRow(p.second).isValid());
    EXPECT_EQ(readAll(p.cache(p.second)), Page::cacheText(p.second));

    // Deleting the workbench that held the file back is stored, and nothing else goes with it.
    boxes.shown.clear();
    p.menu(p.third, "Delete Workbench");
    EXPECT_EQ(boxes.shown.size(), 1) << boxes.all();
    EXPECT_FALSE(p.workbenchRow(p.third).isValid());
    EXPECT_TRUE(p.workbenchRow(p.second).isValid());
    EXPECT_FALSE(QFileInfo::exists(p.cache(p.third)));
    EXPECT_EQ(readAll(p.cache(p.second)), Page::cacheText(p.second));
    EXPECT_EQ(p.stored().keys(), QList<unsigned>{p.second});
}
