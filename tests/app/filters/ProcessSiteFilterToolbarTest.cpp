/*
 * Tests the site toolbar built over a group model, a filter model and a fake site source, and
 * drives its modal editors through a driver that acts on each dialog as it opens. A fixture stores
 * one group and one filter in a temporary folder. It records the toolbar's selection, group and
 * filter signals as strings in the order they are emitted, so each test can check both what was
 * announced and in which sequence. The tests cover the select-all box and export button, and
 * choosing, adding, editing and removing groups and filters. They also cover how the site kind
 * changes what is offered and how the control row wraps in a narrow pane.
 */
#include "FakeSiteSource.h"
#include "WarningLog.h"
#include "common/VtComboBox.h"
#include "common/VtLineEdit.h"
#include "filters/DialogAdvFilters.h"
#include "filters/ListEditor.h"
#include "filters/ProcessFilterModel.h"
#include "filters/ProcessGroupModel.h"
#include "filters/ProcessSiteFilterToolbar.h"
#include "filters/WrappingRow.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

class SiteToolbar : public ::testing::Test {
protected:
    // dir is declared before the two models, so it already exists when their file paths are taken
    // from it.
    SiteToolbar()
        : groups(QString::fromStdString(dir.file("groups")), nullptr),
          filters(QString::fromStdString(dir.file("filters")), nullptr) {
        // Points native-format user settings at a folder inside the temporary one, so nothing the
        // toolbar saves reaches the real user settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.subdir("home")));
        // Offers three MT sites and one CSAMT line; the stored group lists two MT sites plus
        // id-gone, which the source does not offer.
        source.sites[PSITE_MT] = {{"Site A", "id-a"}, {"Site B", "id-b"}, {"Site C", "id-c"}};
        source.sites[PSITE_CSAMT] = {{"Line 1", "id-l1"}};
        groups.insertNewData(GroupData("pair", {"id-a", "id-gone", "id-c"}), true);
        FilterData f;
        f.insert(FilterColumns::FilterName, "approved");
        filters.insertNewData(f, true);
    }

    // Builds a toolbar of the given site kind and starts a fresh order list. Each emission is
    // recorded as select: with the bool passed to arg as an int (1 or 0), as group: with the
    // comma-joined site ids, or as filter: with the filter name.
    std::unique_ptr<ProcessSiteFilterToolbar> make(PSiteType kind = PSITE_MT) {
        auto bar = std::make_unique<ProcessSiteFilterToolbar>(&groups, &filters, &source, kind, false);
        order = std::make_unique<QStringList>();
        QObject::connect(bar.get(), &ProcessSiteFilterToolbar::selectAllDataChanged,
                         [this](bool all) { *order << QString("select:%1").arg(all); });
        QObject::connect(bar.get(), &FilterToolbar::groupDataChanged,
                         [this](const QVariant& v) { *order << "group:" + v.toStringList().join(","); });
        QObject::connect(bar.get(), &FilterToolbar::filterDataChanged, [this](const QVariant& v) {
            *order << "filter:" + v.value<FilterData>().value(FilterColumns::FilterName).toString();
        });
        return bar;
    }

    // Returns the first button whose tooltip matches, or null.
    static QPushButton* button(FilterToolbar& bar, const QString& tip) {
        for (QPushButton* b : bar.findChildren<QPushButton*>())
            if (b->toolTip() == tip)
                return b;
        return nullptr;
    }

    orvtest::TempDir dir{"sitetoolbar"};
    FakeSiteSource source;
    ProcessGroupModel groups;
    ProcessFilterModel filters;
    // Replaced on each make call. Connections from earlier toolbars reach it through this at emit
    // time, so they also write into the newest list.
    std::unique_ptr<QStringList> order;
};

// Queues a step that waits for a ListEditor to open, lets change act on it, then clicks its okBtn;
// the driver is returned so that steps can be chained.
ModalDriver& acceptEditor(ModalDriver& driver, std::function<void(ListEditor*)> change) {
    return driver.then([](QWidget* m) { return qobject_cast<ListEditor*>(m) != nullptr; },
                       [change](QWidget* m) {
                           auto* editor = qobject_cast<ListEditor*>(m);
                           change(editor);
                           editor->findChild<QPushButton*>("okBtn")->click();
                       });
}

// The toolbar's own slots, as its buttons run them (also while a button is disabled).
void run(ProcessSiteFilterToolbar& bar, const char* slot) { ASSERT_TRUE(QMetaObject::invokeMethod(&bar, slot)); }

// Turns an editor's item list into site id strings.
QStringList ids(const QList<QVariant>& items) {
    QStringList out;
    for (const QVariant& v : items)
        out << v.toString();
    return out;
}

} // namespace

TEST_F(SiteToolbar, SelectAllBoxFollowsTheUserAndTheTab) {
    auto bar = make();
    auto* box = bar->findChild<QCheckBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Select All  ");
    EXPECT_EQ(bar->findChild<VtLineEdit*>()->placeholderText(), "Site name");
    QPushButton* exp = nullptr;
    for (QPushButton* b : bar->findChildren<QPushButton*>())
        if (b->text() == "Export Selected")
            exp = b;
    ASSERT_TRUE(exp);
    // Export starts disabled; once enabled, a click emits exportBtnClicked once.
    EXPECT_FALSE(exp->isEnabled());
    QSignalSpy exports(bar.get(), &ProcessSiteFilterToolbar::exportBtnClicked);
    bar->disableExportButton(false);
    exp->click();
    EXPECT_EQ(exports.size(), 1);

    box->click();
    EXPECT_EQ(box->text(), "Deselect All");
    box->click();
    EXPECT_EQ(box->text(), "Select All  ");
    EXPECT_EQ(*order, (QStringList{"select:1", "select:0"}));

    // The box is checked again before being disabled. Disabling clears the check and resets the
    // label without emitting selectAllDataChanged, so order stays empty.
    box->click();
    order->clear();
    bar->disableSelectAllBox(true);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->text(), "Select All  ");
    EXPECT_TRUE(order->isEmpty());

    // Typed text reaches searchDataChanged after the search delay, polled for up to 3 s.
    QSignalSpy searches(bar.get(), &FilterToolbar::searchDataChanged);
    QTest::keyClicks(bar->findChild<VtLineEdit*>(), "Si");
    QTRY_COMPARE_WITH_TIMEOUT(searches.size(), 1, 3000);
    EXPECT_EQ(searches.at(0).at(0), QVariant(QString("Si")));
}

TEST_F(SiteToolbar, ChoosingGroupsAndFiltersDeselectsFirstAndRemovingNoneDoesNothing) {
    auto bar = make();
    // Every group or filter change first emits select:0 and then the new data; the placeholder
    // group sends an empty site list.
    bar->setCurrentGroupIdx(1);
    bar->setCurrentGroupIdx(0);
    bar->setCurrentFilterIdx(1);
    EXPECT_EQ(*order, (QStringList{"select:0", "group:id-a,id-gone,id-c", "select:0", "group:", "select:0",
                                   "filter:approved"}));
    order->clear();
    // Back on the placeholder filter, so the remove slots below find nothing to remove.
    bar->setCurrentFilterIdx(0);
    order->clear();
    // Called directly even though the remove buttons are disabled; with both placeholders
    // selected, nothing is removed and nothing is emitted.
    run(*bar, "removeGroup");
    run(*bar, "removeFilter");
    EXPECT_TRUE(order->isEmpty());
    EXPECT_EQ(groups.rowCount(), 2);
    EXPECT_EQ(filters.rowCount(), 2);

    bar->setCurrentFilterIdx(1);
    order->clear();
    // Removing the selected filter falls back to the placeholder: two deselections and then the
    // None filter are announced, and only the placeholder row remains.
    run(*bar, "removeFilter");
    EXPECT_EQ(filters.rowCount(), 1);
    EXPECT_EQ(*order, (QStringList{"select:0", "select:0", "filter:None"}));
}

TEST_F(SiteToolbar, AddingAFilterSelectsItAndAddingAGroupAnnouncesNothing) {
    auto bar = make();
    {
        ModalDriver driver;
        // Steps run in order as each modal opens: the filter dialog first, then the group editor.
        driver.then([](QWidget* m) { return qobject_cast<DialogAdvFilters*>(m) != nullptr; },
                    [](QWidget* m) {
                        // The name is trimmed and then clashes with "approved", so the new filter
                        // is stored at row 2 as "approved (1)".
                        m->findChild<QLineEdit*>("filterNameInput")->setText(" approved ");
                        qobject_cast<QDialog*>(m)->accept();
                    });
        // Names the new group "pair", which is already taken, and moves one site into the chosen
        // list on the right.
        acceptEditor(driver, [](ListEditor* editor) {
            editor->setCurrentEditName("pair");
            editor->findChild<QPushButton*>("moveToRightBtn")->click();
        });
        run(*bar, "addFilter");
        // The added filter becomes the current one and is announced.
        EXPECT_EQ(bar->getCurrentFilterIdx(), 2);
        EXPECT_EQ(*order, (QStringList{"select:0", "select:0", "filter:approved (1)"}));
        order->clear();
        run(*bar, "addGroup");
        // Both queued dialogs were opened and handled.
        EXPECT_TRUE(driver.done());
    }
    // Adding a group emits nothing and leaves the placeholder group selected; the group is stored
    // as "pair (1)" holding only id-a.
    EXPECT_TRUE(order->isEmpty());
    EXPECT_EQ(bar->getCurrentGroupIdx(), 0);
    ASSERT_EQ(groups.rowCount(), 3);
    const auto added = groups.index(2, 0).data(Qt::UserRole).value<GroupData>();
    EXPECT_EQ(added.name, "pair (1)");
    EXPECT_EQ(added.sites, QStringList{"id-a"});
}

TEST_F(SiteToolbar, EditingAGroupDropsGoneMembersAndAnnouncesItEvenUnchanged) {
    auto bar = make();
    bar->setCurrentGroupIdx(1);
    order->clear();
    QStringList left;
    QStringList right;
    QString name;
    {
        ModalDriver driver;
        // Reads what the editor shows when it opens, then accepts it unchanged.
        acceptEditor(driver, [&](ListEditor* editor) {
            name = editor->getName();
            left = ids(editor->getDataItemsLeft());
            right = ids(editor->getDataItemsRight());
        });
        run(*bar, "editGroup");
        EXPECT_TRUE(driver.done());
    }
    // The editor lists on the right the members the source still offers, with id-gone dropped, and
    // on the left the remaining MT site.
    EXPECT_EQ(name, "pair");
    EXPECT_EQ(left, QStringList{"id-b"});
    EXPECT_EQ(right, (QStringList{"id-a", "id-c"}));
    // Even unchanged, accepting announces the group again and stores it without the missing
    // member.
    EXPECT_EQ(*order, (QStringList{"select:0", "group:id-a,id-c"}));
    EXPECT_EQ(groups.index(1, 0).data(Qt::UserRole).value<GroupData>(), GroupData("pair", {"id-a", "id-c"}));
}

TEST_F(SiteToolbar, EditingAFilterStoresAndAnnouncesTheNewValues) {
    auto bar = make();
    bar->setCurrentFilterIdx(1);
    order->clear();
    {
        ModalDriver driver;
        driver.then([](QWidget* m) { return qobject_cast<DialogAdvFilters*>(m) != nullptr; },
                    [](QWidget* m) {
                        // The dialog opens filled with the selected filter's values.
                        EXPECT_EQ(m->findChild<QLineEdit*>("filterNameInput")->text(), "approved");
                        m->findChild<QCheckBox*>("chk_SiteStatus")->setChecked(true);
                        m->findChild<QLineEdit*>("filterNameInput")->setText("approved only");
                        qobject_cast<QDialog*>(m)->accept();
                    });
        run(*bar, "editFilter");
        EXPECT_TRUE(driver.done());
    }
    // Accepting announces the renamed filter after a deselection, and stores the checked status
    // box as StatusFilterChecked.
    EXPECT_EQ(*order, (QStringList{"select:0", "filter:approved only"}));
    EXPECT_TRUE(filters.index(1, 0).data(Qt::UserRole).value<FilterData>().value(FilterColumns::StatusFilterChecked)
                    .toBool());
}

TEST_F(SiteToolbar, SiteKindsChooseTheOfferedSitesAndWhetherFiltersExist) {
    // For CSAMT and TDEM the add-filter button is disabled, with a tooltip naming the kind, and
    // the second combo is disabled too, while groups can still be added.
    for (PSiteType kind : {PSITE_CSAMT, PSITE_TDEM}) {
        auto bar = make(kind);
        QPushButton* add = nullptr;
        for (QPushButton* b : bar->findChildren<QPushButton*>())
            if (b->toolTip().startsWith("Current Orvanta does not have support"))
                add = b;
        ASSERT_TRUE(add) << kind;
        EXPECT_FALSE(add->isEnabled());
        EXPECT_EQ(add->toolTip(), kind == PSITE_CSAMT ? "Current Orvanta does not have support for CSAMT site filtering"
                                                      : "Current Orvanta does not have support for TDEM site filtering");
        EXPECT_FALSE(bar->findChildren<VtComboBox*>().at(1)->isEnabled());
        EXPECT_TRUE(button(*bar, "Add an empty group")->isEnabled());
    }

    auto csamt = make(PSITE_CSAMT);
    auto pnt = make(PSITE_PNT);
    for (auto* bar : {csamt.get(), pnt.get()}) {
        QStringList offered;
        // Captures warnings only for this toolbar's addGroup call: CSAMT offers its one line,
        // while PNT offers nothing and logs one warning.
        WarningLog log;
        {
            ModalDriver driver;
            acceptEditor(driver, [&](ListEditor* editor) {
                offered = ids(editor->getDataItemsLeft());
                editor->setCurrentEditName("g");
            });
            run(*bar, "addGroup");
            EXPECT_TRUE(driver.done());
        }
        if (bar == csamt.get()) {
            EXPECT_EQ(offered, QStringList{"id-l1"});
        } else {
            EXPECT_TRUE(offered.isEmpty());
            EXPECT_EQ(log.count("PNT site not supported by ProcessDataModel:getSites"), 1);
        }
    }
}

// A narrow pane wraps the row onto further lines in reading order, every control whole and
// inside the bar; a wide pane keeps one line.
TEST_F(SiteToolbar, RowWrapsInANarrowPaneWithEveryControlWhole) {
    auto bar = make();
    auto* row = bar->findChild<WrappingRow*>();
    ASSERT_TRUE(row);
    QList<QWidget*> controls;
    // Collects the controls in the order findChildren returns them, which the test takes as the
    // expected reading order; labels with no text are skipped.
    for (QWidget* w : bar->findChildren<QWidget*>())
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<VtLineEdit*>(w) || qobject_cast<VtComboBox*>(w) ||
            qobject_cast<QPushButton*>(w) || (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->text().isEmpty()))
            controls << w;
    ASSERT_EQ(controls.size(), 13); // select all, search, 2 labels, 2 combos, 6 buttons, export
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    // The bar must be able to shrink to the narrowest width tried.
    EXPECT_LE(bar->minimumSizeHint().width(), 420);
    // Each width is applied twice, with a short wait, so the height can follow the new number of
    // wrapped lines before the checks.
    for (int width : {1300, 800, 520, 420}) {
        bar->resize(width, bar->sizeHint().height());
        QTest::qWait(30);
        bar->resize(width, bar->sizeHint().height());
        QTest::qWait(30);
        // Only the widest pane fits every control on one line; at 800 and below, the row wraps.
        EXPECT_EQ(row->rowCount() == 1, width >= 1300) << width;
        QList<QWidget*> reading = controls;
        auto at = [bar = bar.get()](QWidget* w) { return w->mapTo(bar, QPoint(0, 0)); };
        // A control placed inside a container in the row is looked up through that container.
        auto line = [row](QWidget* w) { return row->rowOf(w->parentWidget() == row ? w : w->parentWidget()); };
        // Sorting by line and then by x must give back the collection order; the stable sort keeps
        // ties in that order.
        std::stable_sort(reading.begin(), reading.end(), [&](QWidget* a, QWidget* b) {
            return std::make_pair(line(a), at(a).x()) < std::make_pair(line(b), at(b).x());
        });
        EXPECT_EQ(reading, controls) << width;
        // Each control must stay shown, be at least as wide as its minimum size hint, and lie
        // wholly inside the bar.
        for (QWidget* w : controls) {
            const QRect inBar(at(w), w->size());
            EXPECT_TRUE(w->isVisible()) << width;
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << width << " " << w->metaObject()->className();
            EXPECT_TRUE(bar->rect().contains(inBar)) << width << " " << w->metaObject()->className();
        }
    }
}
