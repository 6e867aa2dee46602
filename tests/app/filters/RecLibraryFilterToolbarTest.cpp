/*
 * Builds a RecLibraryFilterToolbar over a temporary directory, a sensor proxy and a
 * three-recording fixture model. Its search, group and filter signals are wired into a
 * LayerFilterProxy, and each test checks which recording ids that receiver lets through. The modal
 * dialogs the toolbar opens are answered by ModalDriver steps, which must be queued before the
 * call that opens the dialog. Filters and groups are saved in a file under the temporary
 * directory, so a second toolbar or a fresh RecordingFilterModel over the same directory lists
 * what the first one saved.
 */
#include "RecordingLibraryFixture.h"
#include "support/TempDir.h"
#include "support/ModalDriver.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/VtComboBox.h"
#include "common/VtLineEdit.h"
#include "filters/DialogAdvRecordingLibraryFilter.h"
#include "filters/FilterModel.h"
#include "filters/ListEditor.h"
#include "filters/RecLibraryFilterToolbar.h"
#include "filters/RecordingFilterModel.h"
#include "filters/RecordingFilterProxyModel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// The three recordings have stations "North-3", "south-1" and "NORTHEAST" with statuses 1, 0 and
// 2, so mixed-case and status-based filters split them differently.
class RecordingToolbar : public ::testing::Test {
protected:
    // sensors is declared before sensorProxy, so it is already constructed when its address is
    // handed to the proxy here.
    RecordingToolbar() : sensorProxy(&sensors) {
        library.add("10001_2021-03-05-120000", "North-3", 1);
        library.add("10002_2021-03-06-120000", "south-1", 0);
        library.add("10003_2021-03-07-120000", "NORTHEAST", 2);
        // With no layer installed, filterAcceptsRow accepts every row, so receiver.ids() lists all
        // three recordings until the toolbar emits something.
        receiver.setSourceModel(&library.model);
    }

    // The toolbar reads and writes its filter file under dir, so every toolbar made in one test
    // shares the same saved filters and groups.
    std::unique_ptr<RecLibraryFilterToolbar> makeToolbar(bool hideButtons = false) {
        auto bar = std::make_unique<RecLibraryFilterToolbar>(QString::fromStdString(dir.path()), &sensorProxy,
                                                             &library.model, hideButtons);
        // All three signals go to the one install slot, which keys the layer by its use type, so
        // the receiver keeps the latest layer of each kind and filters by all of them together.
        QObject::connect(bar.get(), &FilterToolbar::searchDataChanged, &receiver, &LayerFilterProxy::install);
        QObject::connect(bar.get(), &FilterToolbar::groupDataChanged, &receiver, &LayerFilterProxy::install);
        QObject::connect(bar.get(), &FilterToolbar::filterDataChanged, &receiver, &LayerFilterProxy::install);
        return bar;
    }

    // Looks buttons up by tooltip and returns nullptr when no button has that exact text.
    static QPushButton* button(FilterToolbar& bar, const QString& tip) {
        for (QPushButton* b : bar.findChildren<QPushButton*>())
            if (b->toolTip() == tip)
                return b;
        return nullptr;
    }

    // which indexes the combos in findChildren order; as the tests use it, 0 is the group combo
    // and 1 is the filter combo.
    static QStringList comboTexts(FilterToolbar& bar, int which) {
        auto combos = bar.findChildren<VtComboBox*>();
        QStringList out;
        QComboBox* combo = combos.at(which);
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }

    // The EXPECT only records a type mismatch, so the cast below still runs and yields nullptr if
    // the argument holds something else.
    static RecordingFilterLayer* layerOf(const QList<QVariant>& signal) {
        EXPECT_EQ(signal.at(0).userType(), qMetaTypeId<RecordingFilterLayer*>());
        return signal.at(0).value<RecordingFilterLayer*>();
    }

    // Declared first, so the directory exists before anything that uses its path is built, and is
    // removed after they are gone.
    orvtest::TempDir dir{"rectoolbar"};
    SensorModel sensors;
    SensorProxyModel sensorProxy;
    RecordingLibraryFixture library;
    LayerFilterProxy receiver;
};

// Runs the recording filter dialog the toolbar opens: name, station name row, Save.
ModalDriver& fillFilterDialog(ModalDriver& driver, const QString& name, const QString& station) {
    // The predicate makes this step act only on the filter dialog, so a queued step never answers
    // some other modal by mistake.
    return driver.then([](QWidget* m) { return qobject_cast<DialogAdvRecordingLibraryFilter*>(m) != nullptr; },
                       [name, station](QWidget* m) {
                           m->findChild<QLineEdit*>("lineEditFilterName")->setText(name);
                           m->findChild<QCheckBox*>("checkboxStationName")->setChecked(true);
                           m->findChild<QLineEdit*>("lineEditStationName")->setText(station);
                           // Clicking create saves the filter and closes the dialog, which lets
                           // the call that opened it return.
                           m->findChild<QPushButton*>("buttonCreate")->click();
                       });
}

// change is optional; when empty, the editor is accepted exactly as it opened.
ModalDriver& acceptListEditor(ModalDriver& driver, std::function<void(ListEditor*)> change = {}) {
    return driver.then([](QWidget* m) { return qobject_cast<ListEditor*>(m) != nullptr; },
                       [change](QWidget* m) {
                           auto* editor = qobject_cast<ListEditor*>(m);
                           if (change)
                               change(editor);
                           editor->findChild<QPushButton*>("okBtn")->click();
                       });
}

} // namespace

TEST_F(RecordingToolbar, StationSearchKeepsMixedCaseMatchesAfterTypingPausesAndEmptyTextKeepsAll) {
    auto bar = makeToolbar();
    QSignalSpy searches(bar.get(), &FilterToolbar::searchDataChanged);
    auto* search = bar->findChild<VtLineEdit*>();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->placeholderText(), "Station name");
    // Each key waits 10 ms, so the typing of five characters takes about 50 ms.
    QTest::keyClicks(search, "nOrTh", Qt::NoModifier, 10);
    QTest::qWait(300);
    // 300 ms after the last key nothing has been emitted yet, which shows the search waits for a
    // longer pause in typing before it fires.
    EXPECT_EQ(searches.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(searches.size(), 1, 3000);
    RecordingFilterLayer* layer = layerOf(searches.at(0));
    ASSERT_EQ(layer->criteria.size(), 1);
    // Column 3 is the station name; the text is kept as typed, yet it matches "North-3" and
    // "NORTHEAST" below, so the Contains match ignores case.
    EXPECT_EQ(layer->criteria.at(0), FilterCriterion(1, RecordingData, 3, Contains, QString("nOrTh")));
    EXPECT_EQ(layer->name, "Station Search");
    // "south-1" is the only station without "north" in any case, so it is the one dropped.
    EXPECT_EQ(receiver.ids(), (QStringList{"10001_2021-03-05-120000", "10003_2021-03-07-120000"}));

    search->selectAll();
    // Deleting the selected text empties the field, which counts as another change to announce
    // after the pause.
    QTest::keyClick(search, Qt::Key_Delete);
    QTRY_COMPARE_WITH_TIMEOUT(searches.size(), 2, 3000);
    // The toolbar updates its one search layer in place rather than sending a new one.
    EXPECT_EQ(layerOf(searches.at(1)), layer); // one search layer for the toolbar's life
    EXPECT_EQ(layer->criteria.at(0).primaryEvaluand, QVariant(QString()));
    // An empty search string accepts every recording.
    EXPECT_EQ(receiver.ids().size(), 3);
}

TEST_F(RecordingToolbar, AddedFiltersAndGroupsGetFreeNamesAndAreNotSelected) {
    auto bar = makeToolbar();
    // A group named "Line A" already exists, but names only need to be unique within a use type,
    // so the first filter still gets plain "Line A".
    bar->groupProxy()->createFilterLayer("Line A", {}, true);
    QSignalSpy filters(bar.get(), &FilterToolbar::filterDataChanged);
    {
        ModalDriver driver;
        fillFilterDialog(driver, "Line A", "north");
        // The padded name is trimmed to "Line A", which is now taken among filters, so it is saved
        // as "Line A (1)".
        fillFilterDialog(driver, " Line A ", "south");
        // Each addFilter blocks in its dialog until the next queued driver step answers it, in
        // queue order.
        bar->addFilter();
        bar->addFilter();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(comboTexts(*bar, 1), (QStringList{"None", "Line A", "Line A (1)"}));
    EXPECT_EQ(comboTexts(*bar, 0), (QStringList{"None", "Line A"}));
    // Adding a filter does not select it: the combo stays on "None" and no filterDataChanged is
    // emitted.
    EXPECT_EQ(bar->getCurrentFilterIdx(), 0);
    EXPECT_EQ(filters.size(), 0);

    // The file holds them: a toolbar built afterwards (the batch editor's) lists the same.
    auto batch = makeToolbar(true);
    // isVisible is only true for widgets whose window is shown, so without show() the
    // hidden-button check below would pass trivially.
    batch->show();
    for (QPushButton* b : batch->findChildren<QPushButton*>())
        EXPECT_FALSE(b->isVisible()) << b->toolTip().toStdString();
    EXPECT_EQ(comboTexts(*batch, 1), (QStringList{"None", "Line A", "Line A (1)"}));
    EXPECT_EQ(comboTexts(*batch, 0), (QStringList{"None", "Line A"}));
}

TEST_F(RecordingToolbar, ChoosingAndEditingAFilterInstallsItsLayer) {
    auto bar = makeToolbar();
    bar->filterProxy()->createFilterLayer("north only", {FilterCriterion(1, RecordingData, 3, EqualTo, "North-3")},
                                          true);
    QSignalSpy filters(bar.get(), &FilterToolbar::filterDataChanged);
    // Index 0 is "None", so index 1 is the filter just created; selecting it emits
    // filterDataChanged once.
    bar->setCurrentFilterIdx(1);
    ASSERT_EQ(filters.size(), 1);
    RecordingFilterLayer* layer = layerOf(filters.at(0));
    EXPECT_EQ(layer->name, "north only");
    EXPECT_EQ(receiver.ids(), QStringList{"10001_2021-03-05-120000"});
    EXPECT_TRUE(button(*bar, "Edit the selected filter")->isEnabled());
    {
        ModalDriver driver;
        // Changing the station to "south-1" and saving should update the existing layer instead of
        // creating a new one.
        driver.then([](QWidget* m) { return qobject_cast<DialogAdvRecordingLibraryFilter*>(m) != nullptr; },
                    [](QWidget* m) {
                        // The saved filter was loaded into the dialog.
                        EXPECT_EQ(m->findChild<QLineEdit*>("lineEditStationName")->text(), "North-3");
                        EXPECT_EQ(m->findChild<QLineEdit*>("lineEditFilterName")->text(), "north only");
                        m->findChild<QLineEdit*>("lineEditStationName")->setText("south-1");
                        m->findChild<QPushButton*>("buttonCreate")->click();
                    });
        bar->editFilter();
        EXPECT_TRUE(driver.done());
    }
    // The same layer object is sent again after editing, with its name kept.
    EXPECT_EQ(layerOf(filters.last()), layer);
    EXPECT_EQ(layer->name, "north only");
    EXPECT_EQ(receiver.ids(), QStringList{"10002_2021-03-06-120000"});
}

TEST_F(RecordingToolbar, RemovingTheInstalledFilterOrGroupInstallsANeighbourBeforeTheLayerIsDeleted) {
    auto bar = makeToolbar();
    // Column 19 is the status: "approved" matches 10001 (status 1) and "rejected" matches 10003
    // (status 2).
    bar->filterProxy()->createFilterLayer("approved", {FilterCriterion(1, RecordingData, 19, EqualTo, 1)}, true);
    bar->filterProxy()->createFilterLayer("rejected", {FilterCriterion(1, RecordingData, 19, EqualTo, 2)}, true);
    // Column 0 holds the recording id, so this group admits only 10002.
    bar->groupProxy()->createFilterLayer("g", {FilterCriterion(1, RecordingData, 0, OneOf,
                                                               QStringList{"10002_2021-03-06-120000"})},
                                         true);
    // Re-read on every call so that each check sees the model's layers as they are at that moment.
    auto liveLayers = [&] { return bar->recordingFilterModel()->layers(); };
    // Whoever deletes a layer installs another first: the receiver never holds a doomed one.
    int removals = 0;
    // rowsAboutToBeRemoved fires while the doomed layers are still alive, so any of them still
    // held by the receiver would be caught here.
    QObject::connect(bar->recordingFilterModel(), &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex&, int first, int last) {
                         ++removals;
                         for (int r = first; r <= last; ++r)
                             for (RecordingFilterLayer* installed : receiver.layers)
                                 EXPECT_NE(installed, liveLayers().at(r)) << installed->name.toStdString();
                     });

    // Index 2 is "rejected", which admits only 10003.
    bar->setCurrentFilterIdx(2);
    EXPECT_EQ(receiver.ids(), QStringList{"10003_2021-03-07-120000"});
    // Removing the last entry moves the selection to "approved" and installs it before the
    // "rejected" layer is deleted.
    bar->removeFilter(); // the last entry: its neighbour above takes over
    EXPECT_EQ(bar->getCurrentFilterIdx(), 1);
    ASSERT_TRUE(liveLayers().contains(receiver.layers.value(UserFilter)));
    EXPECT_EQ(receiver.layers.value(UserFilter)->name, "approved");
    // Re-filtering after the removal reads only live layers (the run under AddressSanitizer
    // reports any use of the deleted one).
    library.model.item(0, 19)->setData(2, Qt::UserRole);
    library.model.item(2, 19)->setData(1, Qt::UserRole);
    EXPECT_EQ(receiver.ids(), QStringList{"10003_2021-03-07-120000"});

    // Group "g" admits only 10002, whose status 0 fails "approved", so nothing passes.
    bar->setCurrentGroupIdx(1);
    EXPECT_EQ(receiver.ids(), QStringList{});
    // Removing the selected group falls back to "None", whose layer has no criteria and accepts
    // all rows.
    bar->removeGroup();
    EXPECT_EQ(bar->getCurrentGroupIdx(), 0);
    ASSERT_TRUE(liveLayers().contains(receiver.layers.value(GroupFilter)));
    EXPECT_TRUE(receiver.layers.value(GroupFilter)->criteria.isEmpty());
    // 10002 now has status 1, and with the group filter open it joins 10003.
    library.model.item(1, 19)->setData(1, Qt::UserRole);
    EXPECT_EQ(receiver.ids(), (QStringList{"10002_2021-03-06-120000", "10003_2021-03-07-120000"}));

    // One filter and one group were removed, so the model lost exactly two rows.
    EXPECT_EQ(removals, 2);
    // Removing "None" does nothing.
    bar->setCurrentFilterIdx(0);
    // With "None" selected, removeFilter leaves the list unchanged.
    bar->removeFilter();
    EXPECT_EQ(comboTexts(*bar, 1), (QStringList{"None", "approved"}));
}

TEST_F(RecordingToolbar, EditingAGroupKeepsItsNameAndDropsMembersThatAreGone) {
    auto bar = makeToolbar();
    // "gone" is not an id in the library, which lets the test check what editing does to members
    // that no longer exist.
    bar->groupProxy()->createFilterLayer(
        "Line A", {FilterCriterion(1, RecordingData, 0, OneOf, QStringList{"10001_2021-03-05-120000", "gone"})},
        true);
    QSignalSpy groups(bar.get(), &FilterToolbar::groupDataChanged);
    bar->setCurrentGroupIdx(1);
    // Going back to "None" sends that placeholder's layer, which carries no criteria.
    bar->setCurrentGroupIdx(0);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_TRUE(layerOf(groups.at(1))->criteria.isEmpty()); // "None"
    // With "None" selected, neither edit nor remove is available for groups.
    EXPECT_FALSE(button(*bar, "Edit the selected group")->isEnabled());
    EXPECT_FALSE(button(*bar, "Remove the selected group")->isEnabled());

    bar->setCurrentGroupIdx(1);
    groups.clear();
    QStringList left;
    QStringList right;
    QString title;
    {
        ModalDriver driver;
        // The lists are captured while the editor is open, before OK closes it.
        acceptListEditor(driver, [&](ListEditor* editor) {
            title = editor->windowTitle();
            for (const QVariant& v : editor->getDataItemsLeft())
                left << v.toString();
            for (const QVariant& v : editor->getDataItemsRight())
                right << v.toString();
        });
        bar->editGroup();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(title, "Station group editor");
    // The right-hand list holds only existing members, so "gone" is dropped; the left-hand list
    // holds the remaining library ids.
    EXPECT_EQ(right, QStringList{"10001_2021-03-05-120000"});
    EXPECT_EQ(left, (QStringList{"10002_2021-03-06-120000", "10003_2021-03-07-120000"}));
    // Editing may emit more than once, so only the last emitted layer is checked.
    ASSERT_GE(groups.size(), 1);
    RecordingFilterLayer* layer = layerOf(groups.last());
    EXPECT_EQ(layer->name, "Line A");
    // The saved criterion no longer lists "gone".
    EXPECT_EQ(layer->criteria.at(0).primaryEvaluand.toStringList(), QStringList{"10001_2021-03-05-120000"});
    EXPECT_EQ(receiver.ids(), QStringList{"10001_2021-03-05-120000"});

    // A new group from the editor's right-hand list; not selected, nothing announced.
    groups.clear();
    {
        ModalDriver driver;
        acceptListEditor(driver, [](ListEditor* editor) {
            editor->setCurrentEditName("Line B");
            // With nothing on the right yet, moving the first available item adds 10001.
            editor->findChild<QPushButton*>("moveToRightBtn")->click(); // the first available recording
        });
        bar->addGroup();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(groups.size(), 0);
    // The new group is not selected: the combo stays on "Line A" and nothing is emitted.
    EXPECT_EQ(bar->getCurrentGroupIdx(), 1);
    // A fresh model over the same directory reads the file, so this checks what was actually
    // saved.
    RecordingFilterModel reread(QString::fromStdString(dir.path()), nullptr);
    const auto* added = reread.layers().last();
    EXPECT_EQ(added->name, "Line B");
    ASSERT_EQ(added->criteria.size(), 1);
    EXPECT_EQ(added->criteria.at(0).primaryEvaluand.toStringList(), QStringList{"10001_2021-03-05-120000"});
    EXPECT_EQ(added->criteria.at(0).column, 0);
    // New groups store their members as a OneOf list on column 0, the recording id.
    EXPECT_EQ(added->criteria.at(0).evaluatorType, OneOf);
}
