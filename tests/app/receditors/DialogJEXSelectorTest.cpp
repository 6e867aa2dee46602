/*
 * Tests the dialog that picks the JEX recording for a TDEM recording. SetUp loads three JEX
 * recordings and one TDEM recording. The link helper sets the candidate ids and the linked
 * recording, and open waits for the map's first paint. The tests cover which recordings are
 * listed, the order of preselection, having no candidates, a candidate hidden by a library filter,
 * and an invalid index.
 */
#include "SelectorTestSupport.h"
#include "TxFixture.h"

#include "filters/RecordingFilterLayer.h"
#include "maps/ProcSetupMap.h"
#include "maps/VtMapItem.h"
#include "maps/VtStaticMapLayer.h"
#include "receditors/DialogJEXSelector.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"

#include "support/ModalDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace RC = RecordingDataCol;

namespace {

using namespace receditorstest;

// Transmitter settings shared by every recording: a 100 m loop width and a 10 A current.
nlohmann::json loop() { return {{"tx_loop_width_m", 100.0}, {"current_A", 10.0}}; }

class DialogJEXSelectorTest : public TxFixture {
protected:
    // J1 runs from kStart to +3600 and J2 from +600 to +4200. J3 starts at +20000, and T runs from
    // +300 to +1500, so T overlaps J1 and J2 only.
    void SetUp() override {
        TxFixture::SetUp();
        j1 = load(jex("J1", 3, kStart, 3600, {2.5f}, loop()));
        j2 = load(jex("J2", 3, kStart + 600, 3600, {2.5f}, loop()));
        j3 = load(jex("J3", 3, kStart + 20000, 600, {2.5f}, loop()));
        t = load(tdem("T", kStart + 300, 1200, {}, loop()));
    }
    std::unique_ptr<DialogJEXSelector> open(const QModelIndex& rec) {
        auto d = std::make_unique<DialogJEXSelector>(&proxy, QPersistentModelIndex(rec), QString(), nullptr);
        showUntilMapPainted(*d);
        return d;
    }
    QModelIndex j1, j2, j3, t;
};

TEST_F(DialogJEXSelectorTest, OffersExactlyTheOverlappingRecordings) {
    link(t, {id(j1), id(j2)}, j1);
    auto d = open(t);
    EXPECT_EQ(listedIds(*d), QStringList({id(j1), id(j2)}));
    EXPECT_TRUE(enabledOnMapAndTimeline(*d, id(j1)));
    EXPECT_TRUE(enabledOnMapAndTimeline(*d, id(j2)));
    EXPECT_FALSE(enabledOnMapAndTimeline(*d, id(j3)));
    EXPECT_FALSE(enabledOnMapAndTimeline(*d, id(t)));
    EXPECT_TRUE(d->findChild<QLabel*>("warningLbl")->isHidden());
    // The linked recording is current; a pick of the TDEM recording chooses nothing.
    EXPECT_EQ(d->getRecSourceId(), id(j1));
    // Picking the TDEM recording itself clears the combo to index -1 and leaves no source.
    d->mapSelectionChanged(QPersistentModelIndex(proxy.mapToSource(t)));
    EXPECT_EQ(d->findChild<QComboBox*>("recsComboBox")->currentIndex(), -1);
    EXPECT_TRUE(d->getRecSourceId().isEmpty());
    d->mapSelectionChanged(QPersistentModelIndex(proxy.mapToSource(j2)));
    EXPECT_EQ(d->getRecSourceId(), id(j2));
    // Save keeps the last pick.
    d->findChild<QPushButton*>("saveBtn")->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->getRecSourceId(), id(j2));
}

TEST_F(DialogJEXSelectorTest, AssignedRecordingIsPreselectedBeforeTheLinkedOne) {
    const struct {
        const char* name;
        QString assigned;
        bool linked;
        QString expected;
    } cases[] = {{"assigned", id(j2), true, id(j2)}, {"linked", QString(), true, id(j1)},
                 {"neither", QString(), false, id(j1)}};
    // An assigned id beats the linked recording; with neither, the first listed row, J1, becomes
    // current.
    for (const auto& c : cases) {
        // The same TDEM recording is reused, so every case resets both the assigned id and the
        // link.
        proxy.setData(t.siblingAtColumn(RC::TxUserAssignedId), c.assigned, Qt::EditRole);
        link(t, {id(j1), id(j2)}, c.linked ? j1 : QModelIndex());
        auto d = open(t);
        // Without a preselection the list's first row is current once the map has painted.
        EXPECT_EQ(d->getRecSourceId(), c.expected) << c.name;
        EXPECT_EQ(d->findChild<QComboBox*>("recsComboBox")->currentText(), c.expected) << c.name;
    }
}

TEST_F(DialogJEXSelectorTest, NoCandidateDisablesTheChoice) {
    // With no candidates, the combo and Save are disabled and the warning is shown.
    link(t, {}, QModelIndex());
    auto d = open(t);
    EXPECT_FALSE(d->findChild<QComboBox*>("recsComboBox")->isEnabled());
    EXPECT_EQ(d->findChild<QComboBox*>("recsComboBox")->currentIndex(), -1);
    EXPECT_FALSE(d->findChild<QPushButton*>("saveBtn")->isEnabled());
    EXPECT_FALSE(d->findChild<QLabel*>("warningLbl")->isHidden());
    EXPECT_EQ(d->findChild<QLabel*>("warningLbl")->text(), "No JEX Recordings Available");
    EXPECT_TRUE(d->getRecSourceId().isEmpty());
    d->findChild<QPushButton*>("cancelBtn")->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(DialogJEXSelectorTest, RecordingHiddenByTheLibraryIsNotListed) {
    // Row indexes of the library move when it filters: keep the ids.
    const QString a = id(j1), b = id(j2), c = id(j3), tdemId = id(t);
    RecordingFilterLayer hide("hide J2");
    hide.useType = UserFilter;
    // The filter keeps J1, J3 and T, so it hides J2.
    hide.criteria << FilterCriterion(1, RecordingData, RC::UniqueID, OneOf, QStringList({a, c, tdemId}));
    proxy.setFilter(&hide);
    const QModelIndex tdemRow = proxy.recIndex(tdemId, 0);
    // J2 remains a candidate in the link but is missing from both the list and the timeline.
    link(tdemRow, {a, b}, proxy.recIndex(a, 0));
    auto d = open(tdemRow);
    EXPECT_EQ(listedIds(*d), QStringList({a}));
    EXPECT_EQ(d->timeline()->bar(b), nullptr);
    proxy.filterLayers.remove(hide.useType);
    proxy.invalidate();
}

TEST_F(DialogJEXSelectorTest, InvalidRecordingOpensEmpty) {
    ModalDriver driver;
    // An invalid index shows the "not found" box, and Save still accepts the dialog with an empty
    // source id.
    driver.answerBox();
    DialogJEXSelector d(&proxy, QPersistentModelIndex(), QString(), nullptr);
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Recording not found");
    EXPECT_EQ(driver.boxes()[0].text, "Unable to find the requested recording for selecting JEX");
    EXPECT_TRUE(d.getRecSourceId().isEmpty());
    d.show();
    d.findChild<QPushButton*>("saveBtn")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.getRecSourceId().isEmpty());
}

} // namespace
