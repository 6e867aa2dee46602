/*
 * Tests the shared filter toolbar through a small subclass that builds the search edit and the
 * group and filter combos over string-list models, and records each search it delivers along with
 * the time it arrived. The tests check that a burst of keystrokes gives one search after a quiet
 * period, and that the edit and remove buttons follow whether the placeholder first row is
 * selected. They also check that out-of-range indexes leave the selection alone, and that hidden
 * buttons do not stop the combos from working.
 */
#include "common/VtLineEdit.h"
#include "filters/FilterToolbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringListModel>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Toolbar in recording mode whose button actions do nothing, so that the base class's selection,
// enabling and search logic can be tested on its own.
class TestToolbar : public FilterToolbar {
public:
    // Assigns the models before the combo setup calls, adds each widget to the inherited layout,
    // and makes the base connections last, once the search edit and both combos exist.
    TestToolbar(bool hide, QAbstractItemModel* groups, QAbstractItemModel* filters)
        : FilterToolbar(RecordingMode, hide) {
        groupModel = groups;
        filterModel = filters;
        search = setupSearchEdit();
        layout->addWidget(search);
        layout->addWidget(setupGroupsCombo());
        layout->addWidget(setupFiltersCombo());
        setupBaseConnections();
    }
    // The six button actions are empty here, so a test can enable or click any button without a
    // dialog opening.
    void addFilter() override {}
    void removeFilter() override {}
    void editFilter() override {}
    void addGroup() override {}
    void removeGroup() override {}
    void editGroup() override {}
    // Records each delivered search and the milliseconds since clock was started, so a test can
    // check both how many searches ran and when the last one fired.
    void searchSelectionChanged(QString text) override {
        searches << text;
        elapsed = clock.elapsed();
    }
    // Indexes into the buttons in the order findChildren returns them.
    QPushButton* button(int i) const { return findChildren<QPushButton*>().at(i); }

    VtLineEdit* search;
    QStringList searches;
    QElapsedTimer clock;
    // Stays -1 until the first search arrives.
    qint64 elapsed = -1;
};

} // namespace

TEST(FilterToolbar, FiveQuickKeysRunOneSearch700msAfterTheLast) {
    QStringListModel groups({"None", "g"});
    QStringListModel filters({"None", "f", "h"});
    TestToolbar bar(false, &groups, &filters);
    EXPECT_EQ(bar.search->placeholderText(), "Station name");
    // Each key is typed 20 ms after the one before, far inside the quiet period, so the search
    // waits and only the pause after the last key lets it run.
    for (const char* key : {"n", "o", "r", "t", "h"})
        QTest::keyClicks(bar.search, key, Qt::NoModifier, 20);
    // Started right after the last key, so elapsed measures the delay from that key to the search.
    bar.clock.start();
    QTest::qWait(400);
    // 400 ms into the quiet period, nothing may have run yet.
    EXPECT_TRUE(bar.searches.isEmpty());
    // Polls for up to 3 s until exactly one search has arrived, and that search must carry the
    // whole word.
    QTRY_COMPARE_WITH_TIMEOUT(bar.searches.size(), 1, 3000);
    EXPECT_EQ(bar.searches, QStringList{"north"});
    // The clock starts just after the last key and a coarse 700 ms timer may fire 5 % early.
    EXPECT_GE(bar.elapsed, 600);
    // A further 800 ms, longer than the quiet period, shows that the delayed search does not fire
    // a second time.
    QTest::qWait(800);
    EXPECT_EQ(bar.searches.size(), 1);
}

TEST(FilterToolbar, FirstEntryDisablesEditAndRemoveAndIndexesOutOfRangeAreIgnored) {
    QStringListModel groups({"None", "g"});
    QStringListModel filters({"None", "f", "h"});
    TestToolbar bar(false, &groups, &filters);
    // A second setup call returns the same combo instead of building another, so the toolbar still
    // has exactly six buttons.
    EXPECT_EQ(bar.setupGroupsCombo(), bar.setupGroupsCombo());
    const auto buttons = bar.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 6);
    // Returns the first button whose tooltip matches, or null when none does.
    auto byTip = [&](const QString& tip) {
        for (QPushButton* b : buttons)
            if (b->toolTip() == tip)
                return b;
        return static_cast<QPushButton*>(nullptr);
    };
    QPushButton* editFilter = byTip("Edit the selected filter");
    QPushButton* removeFilter = byTip("Remove the selected filter");
    QPushButton* editGroup = byTip("Edit the selected group");
    ASSERT_TRUE(editFilter && removeFilter && editGroup);
    // Row 0 of each model is the placeholder "None", which can be neither edited nor removed, so
    // while it is selected both buttons stay disabled.
    EXPECT_FALSE(editFilter->isEnabled());

    bar.setCurrentFilterIdx(1);
    EXPECT_TRUE(editFilter->isEnabled());
    EXPECT_TRUE(removeFilter->isEnabled());
    bar.setCurrentFilterIdx(0);
    EXPECT_FALSE(editFilter->isEnabled());
    EXPECT_FALSE(removeFilter->isEnabled());
    bar.setCurrentGroupIdx(1);
    EXPECT_TRUE(editGroup->isEnabled());

    // 7 is past the last of the three filter rows and -1 is below the first, so both calls are
    // ignored and the index stays at 2.
    bar.setCurrentFilterIdx(2);
    bar.setCurrentFilterIdx(7);
    EXPECT_EQ(bar.getCurrentFilterIdx(), 2);
    bar.setCurrentFilterIdx(-1);
    EXPECT_EQ(bar.getCurrentFilterIdx(), 2);
}

TEST(FilterToolbar, HiddenButtonsLeaveTheCombosWorking) {
    QStringListModel groups({"None", "g"});
    QStringListModel filters({"None", "f"});
    // hide is true, so the buttons exist but stay hidden even after the toolbar is shown.
    TestToolbar bar(true, &groups, &filters);
    bar.show();
    for (QPushButton* b : bar.findChildren<QPushButton*>())
        EXPECT_FALSE(b->isVisible()) << b->toolTip().toStdString();
    // With its buttons hidden, the group combo still takes a selection.
    bar.setCurrentGroupIdx(1);
    EXPECT_EQ(bar.getCurrentGroupIdx(), 1);
}
