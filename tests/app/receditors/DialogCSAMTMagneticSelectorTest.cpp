/*
 * Tests the dialog that picks the magnetic source recording and channel for a CSAMT recording. The
 * open helper builds the dialog and waits for the map's first paint. Shared helpers then read the
 * ids in the list, on the map and on the timeline. The tests cover which recordings are offered,
 * the warning about other schedules, a stored source, a source whose magnetic channels are all
 * off, picks from the map, and a recording hidden by a library filter.
 */
#include "SelectorTestSupport.h"
#include "TxFixture.h"

#include "filters/RecordingFilterLayer.h"
#include "maps/ProcSetupMap.h"
#include "maps/VtMapItem.h"
#include "maps/VtStaticMapLayer.h"
#include "receditors/CsamtMagSelectMetaWidget.h"
#include "receditors/DialogCSAMTMagneticSelector.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"

#include "support/ModalDriver.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace RC = RecordingDataCol;

namespace {

using namespace receditorstest;

class DialogCSAMTMagneticSelectorTest : public TxFixture {
protected:
    // Builds the dialog, shows it offscreen and waits for the map's first paint.
    std::unique_ptr<DialogCSAMTMagneticSelector> open(const QModelIndex& rec) {
        auto d = std::make_unique<DialogCSAMTMagneticSelector>(&proxy, QPersistentModelIndex(rec), &sensorProxy,
                                                               QString(), nullptr);
        // Waiting for the first paint lets the selection made while the map loads settle before a
        // test reads it.
        showUntilMapPainted(*d);
        return d;
    }
    static QPushButton* save(const DialogCSAMTMagneticSelector& d) {
        return d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save);
    }
};

TEST_F(DialogCSAMTMagneticSelectorTest, OffersCompatibleRecordingsAndWarnsAboutOtherSchedules) {
    const std::vector<float> four = {1, 2, 4, 8};
    const QModelIndex c = load(csamt("C", kStart, 600, four));
    const struct {
        const char* station;
        uint32_t start;
        std::vector<float> schedule;
        const char* receiver;
        bool listed;
        // The reference recording runs from kStart for 600 s with four schedule entries. One that
        // starts exactly at its end is kept, and one that starts a second later is not. The ZMK06
        // receiver is left out. A recording with three schedule entries is left out but named in
        // the warning.
        bool enabled;
    } cases[] = {
        {"touching", kStart + 600, four, "ZMK03", true, true},
        {"second later", kStart + 601, four, "ZMK03", false, false},
        {"96 kHz", kStart + 100, four, "ZMK06", false, false},
        {"three records", kStart + 200, {1, 2, 4}, "ZMK03", false, false},
        {"inside", kStart + 300, four, "ZMK03", true, true},
    };
    QList<QModelIndex> rows;
    for (const auto& k : cases)
        rows << load(csamt(k.station, k.start, 600, k.schedule, k.receiver));
    auto d = open(c);

    EXPECT_TRUE(listedIds(*d).contains(id(c)));
    EXPECT_TRUE(enabledOnMapAndTimeline(*d, id(c)));
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(listedIds(*d).contains(id(rows[i])), cases[i].listed) << cases[i].station;
        EXPECT_EQ(enabledOnMapAndTimeline(*d, id(rows[i])), cases[i].enabled) << cases[i].station;
    }
    EXPECT_FALSE(d->findChild<QLabel*>("warningLblDiffScd")->isHidden());
    EXPECT_EQ(d->findChild<QLabel*>("warningLblDiffScd")->text(), "Overlapping recording with different schedule found:");
    // rows[3] is the recording with three schedule entries.
    EXPECT_EQ(d->findChild<QLabel*>("DiffRecLabel")->text(), id(rows[3]));
    // The recording itself is the source; its first channel that is on is chosen.
    EXPECT_EQ(d->getRecSourceId(), id(c));
    EXPECT_EQ(d->getSelectedChanTag(), "H1");
    EXPECT_TRUE(save(*d)->isEnabled());
    EXPECT_TRUE(d->findChild<QLabel*>("warningLblNoCH")->isHidden());
}

TEST_F(DialogCSAMTMagneticSelectorTest, WithoutScheduleOtherSchedulesAreNamedButKept) {
    // With no schedule given, the recording with a different schedule is listed but disabled on
    // the map and timeline, and it is still named.
    const QModelIndex c = load(csamt("C", kStart, 600));
    const QModelIndex three = load(csamt("S", kStart + 100, 600, {1, 2, 4}));
    auto d = open(c);
    EXPECT_EQ(d->findChild<QLabel*>("DiffRecLabel")->text(), id(three));
    EXPECT_TRUE(listedIds(*d).contains(id(three)));
    EXPECT_FALSE(enabledOnMapAndTimeline(*d, id(three)));
}

TEST_F(DialogCSAMTMagneticSelectorTest, StoredSourceIsCurrentAndChannelsFollowTheChoice) {
    const QModelIndex c = load(csamt("C", kStart, 600));
    const QModelIndex other = load(csamt("O", kStart + 60, 600));
    auto& off = csamt("F", kStart + 120, 600);
    for (const char* tag : {"H1", "H2", "H3"})
        off.channel(tag).on = false;
    const QModelIndex allOff = load(off);
    // A stored source and channel make the other recording current, with H2 marked.
    proxy.setData(c.siblingAtColumn(RC::MagSourceRecording), id(other), Qt::EditRole);
    proxy.setData(c.siblingAtColumn(RC::MagSourceChannel), "H2", Qt::EditRole);

    auto d = open(c);
    auto* combo = d->findChild<QComboBox*>("recsComboBox");
    EXPECT_EQ(d->getRecSourceId(), id(other));
    auto* panel = d->findChild<CsamtMagSelectMetaWidget*>("magMetaWidget");
    EXPECT_EQ(panel->getData("H2", CsamtMagSelectMetaWidget::TagKey).toString(), "H2 [current]");

    // A source whose magnetic channels are all off cannot be saved.
    combo->setCurrentIndex(listedIds(*d).indexOf(id(allOff)));
    EXPECT_EQ(d->getRecSourceId(), id(allOff));
    EXPECT_FALSE(d->findChild<QLabel*>("warningLblNoCH")->isHidden());
    EXPECT_EQ(d->findChild<QLabel*>("warningLblNoCH")->text(), "No available magnetic channels to select");
    EXPECT_FALSE(save(*d)->isEnabled());
    EXPECT_TRUE(d->getSelectedChanTag().isEmpty());

    // A pick on the timeline or the map moves the list.
    d->mapSelectionChanged(QPersistentModelIndex(proxy.mapToSource(c)));
    EXPECT_EQ(d->getRecSourceId(), id(c));
    EXPECT_TRUE(save(*d)->isEnabled());
    save(*d)->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(DialogCSAMTMagneticSelectorTest, RecordingHiddenByTheLibraryOpensEmptyAndCancelCloses) {
    const QModelIndex c = load(csamt("C", kStart, 600));
    load(csamt("O", kStart + 60, 600));
    // The filter below keeps only an id named "nothing", so every recording is hidden. The index
    // therefore comes from a second, unfiltered proxy over the same model.
    RecordingProxyModel unfiltered;
    unfiltered.setSourceModel(&model);
    const QModelIndex shown = unfiltered.recIndex(id(c), 0);
    RecordingFilterLayer hide("hide C");
    hide.useType = UserFilter;
    hide.criteria << FilterCriterion(1, RecordingData, RC::UniqueID, OneOf, QStringList({"nothing"}));
    proxy.setFilter(&hide);

    ModalDriver driver;
    // The dialog's constructor shows the "not found" box modally, so the driver answers it.
    driver.answerBox();
    DialogCSAMTMagneticSelector d(&proxy, QPersistentModelIndex(shown), &sensorProxy, QString(), nullptr);
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Recording not found");
    EXPECT_EQ(driver.boxes()[0].text, "Unable to find the requested recording for selecting magnetic channel");
    EXPECT_FALSE(save(d)->isEnabled());
    EXPECT_TRUE(d.getRecSourceId().isEmpty());
    d.show();
    d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(d.isHidden());
    // The filter layer is a local whose address the proxy holds, so it is removed and the proxy
    // re-filtered before the layer goes away.
    proxy.filterLayers.remove(hide.useType);
    proxy.invalidate();
}

} // namespace
