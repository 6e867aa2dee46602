/*
 * Tests MultiChannelSelector over a RecordingModel filled with synthetic recordings. The fixture
 * writes recordings of several kinds to a temporary folder, loads each one with RecordingLoader,
 * inserts it into the model and returns its ID. Helpers act as the user would: check() selects a
 * recording's bar on the timeline, then toggles one of its channels through the channel proxy
 * while honouring the item flags. enabled() and labels() read back which bars are enabled and
 * which channels are listed. The tests cover how the first checked channel narrows the bars, the
 * limit of eight channels, selection from the list, and the View action.
 */
#include "viewers/MultiChannelSelector.h"

#include "common/RecordingDataCol.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/Timeline.h"
#include "recordings/TimelineItem.h"
#include "setup/ChannelProxyModel.h"
#include "viewers/VtChannelDataViewer.h"

#include "support/ModalDriver.h"
#include "support/SyntheticKinds.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>


#include <cmath>
#include <deque>

namespace {

namespace RC = RecordingDataCol;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

class MultiChannelSelectorTest : public ::testing::Test {
protected:
    // Each kind changes the synthetic recording in add(): FAST sets 96000 on every channel,
    // DECIMATED sets a decimation scheme, and JEX, CSAMT and TDEM go through their orvtest
    // helpers.
    enum Kind { MT, DECIMATED, FAST, CSAMT, JEX, TDEM };
    // Every `from` offset in add() is added to this base start time.
    static constexpr uint32_t T0 = 1600000000u;

    void SetUp() override { proxy.setSourceModel(&model); }
    // The dialog goes first and its deferred deletes are flushed. Any channel viewer that View
    // left open is then deleted, so no window carries over into the next test.
    void TearDown() override {
        dlg.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<VtChannelDataViewer*>(w))
                delete w;
    }

    // A recording of `kind` over [T0 + from, T0 + from + seconds); MT ones carry samples.
    QString add(const std::string& station, Kind kind, uint32_t from, uint32_t seconds) {
        // A deque keeps references to earlier recordings valid while more are added.
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.folderNameOverride = "rec_" + station;
        r.stationName = station;
        // IDs count up from 10101 in the order recordings are added, so the first one is 10101 and
        // the second 10102, as the labels show.
        r.instrumentId = std::to_string(10100 + recs.size());
        r.start = T0 + from;
        r.durationSeconds = seconds;
        r.recmetaFileName = "orvanta_recmeta.json";
        r.recmetaExtra["orvanta_version"] = "v2.56.1.3";
        // Only MT and FAST recordings write raw samples.
        r.writeRaw = kind == MT || kind == FAST;
        r.writeDecimated = false;
        if (kind == JEX) {
            orvtest::makeJex(r);
        } else {
            // Only E1 and H1 get a signal function; the other channels keep the default.
            r.addChannel(0, "E1").signal = [](double t) { return 1e-3 * std::sin(2 * M_PI * 3 * t); };
            r.addChannel(1, "E2");
            r.addChannel(2, "H1").signal = [](double t) { return 0.1 * std::cos(2 * M_PI * t); };
            r.addChannel(3, "H2");
            r.addChannel(4, "H3");
        }
        if (kind == FAST)
            for (auto& ch : r.channels)
                ch.sampleRate = 96000;
        if (kind == DECIMATED)
            r.decimationScheme = orvtest::makeScheme(1, 0, 10, 0, true, false);
        if (kind == CSAMT)
            orvtest::makeCsamt(r);
        if (kind == TDEM)
            orvtest::makeTdem(r);
        r.write();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // QString.
        RecordingDataItem* item = RecordingLoader::populateRecItem(qs(r.folderPath()));
        EXPECT_NE(item, nullptr) << station;
        model.insertRecs({item});
        // The inserted row is found by its folder path, since its position in the model is not
        // known. Its UniqueID column is returned.
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, RC::FilePath).data().toString() == qs(r.folderPath()))
                return model.index(row, RC::UniqueID).data().toString();
        // Returns an empty ID on failure; a later test checks that no ID came back empty.
        ADD_FAILURE() << "no row for " << station << " among " << model.rowCount();
        return {};
    }

    // The dialog must be opened after the recordings are added, over the proxy made in SetUp.
    void open() { dlg = std::make_unique<MultiChannelSelector>(&proxy); }

    // Checks or unchecks a channel as the list would, after choosing its recording's bar.
    bool check(const QString& id, const QString& tag, bool on = true) {
        ChannelProxyModel* p = dlg->channelProxy();
        // Replacing the timeline selection leaves the chosen recording alone in the channel proxy,
        // which is why its row is 0 below.
        dlg->timeline()->setItemSelected(id, true, ReplaceSelection);
        const QModelIndex rec = p->index(0, 0);
        for (int r = 0; r < p->rowCount(rec); ++r) {
            const QModelIndex c = p->index(r, 0, rec);
            // Channel labels start with the tag and a space, so "H1" cannot match a longer tag
            // that begins the same way.
            if (c.data().toString().startsWith(tag + " ")) {
                // As the view: an item that is not enabled and checkable takes no click.
                const Qt::ItemFlags f = p->flags(c);
                // Returning false here is how the tests see a refused check, such as a ninth
                // channel or a bar that is not enabled.
                if (!(f & Qt::ItemIsEnabled) || !(f & Qt::ItemIsUserCheckable))
                    return false;
                return p->setData(c, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
            }
        }
        ADD_FAILURE() << "no channel " << tag.toStdString() << " in " << id.toStdString() << " ("
                      << p->rowCount(rec) << " rows listed)";
        return false;
    }

    // Stations of the enabled bars, sorted.
    QStringList enabled() const {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QString id = model.index(r, 0).data().toString();
            if (TimelineItem* bar = dlg->timeline()->bar(id); bar && bar->isEnabled())
                out << QFileInfo(model.index(r, RC::FilePath).data().toString()).fileName().mid(4);
        }
        out.sort();
        return out;
    }
    QStringList labels() const {
        // The selected-channels list is read through its QStringListModel, in the order the list
        // holds.
        return qobject_cast<QStringListModel*>(dlg->findChild<QListView*>("selectedChansView")->model())->stringList();
    }
    QPushButton* view() const { return dlg->findChild<QPushButton*>("btnView"); }

    orvtest::TempDir tmp{"orv_multichan"};
    std::deque<orvtest::SyntheticRecording> recs;
    RecordingModel model;
    RecordingProxyModel proxy;
    // Declared last, so it is destroyed before the proxy and model it was built over.
    std::unique_ptr<MultiChannelSelector> dlg;
};

} // namespace

TEST_F(MultiChannelSelectorTest, FirstCheckKeepsOnlyOverlappingRecordingsOfTheSameKind) {
    // A covers [0, 20) and B [5, 25). D starts exactly when A ends. C, F, K, J and T overlap B but
    // differ in kind, and L is a second controlled-source recording.
    const QString a = add("A", MT, 0, 20), b = add("B", MT, 5, 20), touching = add("D", MT, 20, 20),
                  dec = add("C", DECIMATED, 5, 20), fast = add("F", FAST, 5, 20), cs = add("K", CSAMT, 5, 20),
                  jex = add("J", JEX, 5, 20), cs2 = add("L", CSAMT, 8, 20), tdem = add("T", TDEM, 5, 20);
    open();
    EXPECT_EQ(dlg->windowTitle(), "Multi Channel Selection");
    // With nothing checked, all nine bars are enabled.
    EXPECT_EQ(enabled().size(), 9);
    EXPECT_FALSE(view()->isEnabled());

    // The time criteria are strict: D starts when A stops.
    ASSERT_TRUE(check(a, "E1"));
    // Only MT recordings that overlap A strictly stay enabled, so D, which touches A's end, is
    // left out.
    EXPECT_EQ(enabled(), (QStringList{"A", "B"}));
    EXPECT_TRUE(view()->isEnabled());
    // Labels read instrument ID, station and channel tag.
    EXPECT_EQ(labels(), QStringList{"10101 - A - E1"});

    // A second check: the kind stays that of A's channel, so C (decimated) and F (96 kHz),
    // which overlap B, stay out.
    ASSERT_TRUE(check(b, "H1"));
    EXPECT_EQ(enabled(), (QStringList{"A", "B"}));
    // With A's channel gone, B's decides the kind (MT at 24 kHz, not decimated) and the time:
    // D now overlaps.
    ASSERT_TRUE(check(a, "E1", false));
    // B covers [5, 25), so D at [20, 40) now overlaps it.
    EXPECT_EQ(enabled(), (QStringList{"A", "B", "D"}));
    EXPECT_EQ(labels(), QStringList{"10102 - B - H1"});

    // Unchecking the last enables every bar and disables View.
    ASSERT_TRUE(check(b, "H1", false));
    EXPECT_EQ(enabled().size(), 9);
    EXPECT_FALSE(view()->isEnabled());
    EXPECT_TRUE(labels().isEmpty());

    // A controlled-source channel: only controlled-source recordings that overlap it.
    ASSERT_TRUE(check(cs, "E1"));
    const QStringList controlled = enabled();
    EXPECT_TRUE(controlled.contains("K") && controlled.contains("L"));
    for (const char* other : {"A", "B", "C", "D", "F", "T"})
        EXPECT_FALSE(controlled.contains(other)) << other;
    // These IDs are only checked to be non-empty, which shows that each add found its row.
    for (const QString& id : {dec, fast, tdem, touching, jex, cs2})
        EXPECT_FALSE(id.isEmpty());
}

TEST_F(MultiChannelSelectorTest, EightChannelsAtMostAndTheListSelectsTheirBar) {
    const QString a = add("A", MT, 0, 20), b = add("B", MT, 5, 20);
    open();
    for (const char* tag : {"E1", "E2", "H1", "H2", "H3"})
        ASSERT_TRUE(check(a, tag));
    for (const char* tag : {"E1", "E2", "H1"})
        ASSERT_TRUE(check(b, tag));
    EXPECT_FALSE(check(b, "H2")) << "a ninth channel";
    EXPECT_EQ(labels().size(), 8);
    ASSERT_TRUE(check(a, "E2", false));
    // Unchecking one channel frees a place for B's H2.
    EXPECT_TRUE(check(b, "H2"));

    // Choosing a row of the selected list selects that channel's recording alone.
    auto* list = dlg->findChild<QListView*>("selectedChansView");
    // B is selected first, so the switch to A is caused by the list.
    dlg->timeline()->setItemSelected(b, true, ReplaceSelection);
    // Row 0 is A's channel, since A's E1 was checked first.
    list->selectionModel()->select(list->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(dlg->timeline()->getSelectedItemsByID(), QStringList{a});

    // A screenshot is taken only when ORV_SCREENSHOT_DIR is set.
    if (const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR"); !folder.isEmpty()) {
        dlg->show();
        QTest::qWait(200);
        dlg->grab().save(folder + "/multi_channel_selector.png");
    }
}

TEST_F(MultiChannelSelectorTest, ViewOpensOneViewerWithTheChannelsInCheckOrder) {
    const QString a = add("A", MT, 0, 20), b = add("B", MT, 5, 20), t = add("T", TDEM, 0, 20);
    open();

    // Nothing checked: a warning, nothing opens.
    ModalDriver driver;
    // One message box is queued to be answered, for the empty View below.
    driver.answerBox();
    dlg->viewChannelData();
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "No channels enabled");
    EXPECT_EQ(driver.boxes()[0].text, "Recording has no channels enabled.");

    ASSERT_TRUE(check(b, "H1"));
    ASSERT_TRUE(check(a, "E1"));
    // Channels come back in check order, so B's H1 comes before A's E1.
    const QList<QPersistentModelIndex> order = dlg->checkedChannels();
    ASSERT_EQ(order.size(), 2);
    // A channel's parent is its recording row, and column 0 of that row holds the ID that add()
    // returned.
    EXPECT_EQ(order[0].parent().sibling(order[0].parent().row(), 0).data().toString(), b);
    EXPECT_EQ(order[1].parent().sibling(order[1].parent().row(), 0).data().toString(), a);

    view()->click();
    QList<VtChannelDataViewer*> viewers;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<VtChannelDataViewer*>(w); v && v->isVisible())
            viewers << v;
    // Two channels from two instruments open a single visible viewer.
    ASSERT_EQ(viewers.size(), 1);
    EXPECT_EQ(viewers[0]->windowTitle(), "Multi Instrument Time Series Viewer");
    viewers[0]->close();

    // TDEM channels open nothing.
    ASSERT_TRUE(check(b, "H1", false));
    ASSERT_TRUE(check(a, "E1", false));
    ASSERT_TRUE(check(t, "E1"));
    // Every top-level widget is counted, so any new window would raise the number.
    const int before = QApplication::topLevelWidgets().size();
    view()->click();
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}
