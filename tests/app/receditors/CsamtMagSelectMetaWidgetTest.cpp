/*
 * Tests for the CSAMT magnetic channel picker: which channel is selected automatically, how the
 * current source is marked, and how the panel reacts to an invalid index or a non-CSAMT recording.
 * csamtWithOff loads a CSAMT recording with chosen channels switched off. Each panel is given the
 * sensor and recording models before loadRecordingData, and radio reads a row's selection button.
 */
#include "ReceditorsFixture.h"

#include "receditors/CsamtMagSelectMetaWidget.h"

#include <QRadioButton>
#include <QSignalSpy>

using namespace receditorstest;

namespace {

class CsamtMagSelectMetaWidgetTest : public RecordingFixture {
protected:
    // The listed tags are switched off before the recording is loaded, so the panel sees them as
    // off from the start.
    QModelIndex csamtWithOff(const std::string& station, const std::vector<std::string>& off) {
        auto& r = recording(station, CSAMT);
        for (const std::string& t : off)
            r.channel(t).on = false;
        return load(r);
    }
    // The select cell of each row is a radio button, so the cast lets the test check and click it.
    static QRadioButton* radio(CsamtMagSelectMetaWidget& p, const char* tag) {
        return static_cast<QRadioButton*>(p.row(tag)->widget(CsamtMagSelectMetaWidget::SelectKey));
    }
};

} // namespace

TEST_F(CsamtMagSelectMetaWidgetTest, FirstChannelThatIsOnIsChosen) {
    struct Case {
        const char* name;
        std::vector<std::string> off;
        QString chosen;
    };
    // All on picks H1; with H1 off the pick moves to H2; with all three off nothing is picked and
    // the panel is invalid.
    const Case cases[] = {{"all on", {}, "H1"}, {"H1 off", {"H1"}, "H2"}, {"all off", {"H1", "H2", "H3"}, ""}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A counter gives each case its own station name, so the recordings do not collide.
        const QModelIndex rec = csamtWithOff("S" + std::to_string(n++), c.off);
        CsamtMagSelectMetaWidget panel;
        panel.setSensorModel(&sensorProxy);
        panel.setDataWidgetMapper(&proxy, nullptr);
        // The spy is attached before loading, so the automatic pick made during the load is
        // counted exactly once.
        QSignalSpy selected(&panel, &CsamtMagSelectMetaWidget::magSelected);
        panel.loadRecordingData(rec);
        ASSERT_EQ(panel.tags(), (QStringList{"H1", "H2", "H3"}));
        EXPECT_FALSE(panel.isHidden());
        EXPECT_EQ(panel.isValid(), !c.chosen.isEmpty());
        if (c.chosen.isEmpty()) {
            EXPECT_TRUE(selected.isEmpty());
        } else {
            ASSERT_EQ(selected.count(), 1);
            EXPECT_EQ(selected[0][0].toString(), c.chosen);
        }
        for (const char* tag : {"H1", "H2", "H3"})
            EXPECT_EQ(radio(panel, tag)->isChecked(), c.chosen == tag) << tag;
        // Rows that are off are disabled and show N/A in place of a serial.
        for (const std::string& t : c.off) {
            EXPECT_FALSE(panel.row(QString::fromStdString(t))->isEnabled());
            EXPECT_EQ(panel.getData(QString::fromStdString(t), CsamtMagSelectMetaWidget::SerialKey).toString(), "N/A");
        }
    }
}

TEST_F(CsamtMagSelectMetaWidgetTest, MarksTheCurrentSourceAndKeepsRowsOnAnInvalidIndex) {
    const QModelIndex rec = csamtWithOff("A", {});
    const QModelIndex other = csamtWithOff("B", {});
    const QModelIndex mt = load(recording("M"));
    CsamtMagSelectMetaWidget panel;
    panel.setSensorModel(&sensorProxy);
    panel.setDataWidgetMapper(&proxy, nullptr);
    // The current selection is set before loading; the marker appears only on the recording whose
    // id matches.
    panel.setCurrentSelected(rec.data().toString(), "H2");
    panel.loadRecordingData(rec);
    EXPECT_EQ(panel.getData("H2", CsamtMagSelectMetaWidget::TagKey).toString(), "H2 [current]");
    EXPECT_EQ(panel.getData("H1", CsamtMagSelectMetaWidget::TagKey).toString(), "H1");
    EXPECT_EQ(panel.getData("H2", CsamtMagSelectMetaWidget::SerialKey).toString(), "1003");

    QSignalSpy selected(&panel, &CsamtMagSelectMetaWidget::magSelected);
    // Clicking an already checked radio button emits magSelected again, so two clicks give two
    // signals.
    radio(panel, "H3")->click();
    radio(panel, "H3")->click();
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected[1][0].toString(), "H3");

    // An invalid index leaves the rows and the checked button unchanged.
    panel.loadRecordingData(QModelIndex());
    EXPECT_EQ(panel.tags().size(), 3);
    EXPECT_TRUE(radio(panel, "H3")->isChecked());

    // Another recording's id does not match the stored current one, so the marker is gone.
    panel.loadRecordingData(other);
    EXPECT_EQ(panel.getData("H2", CsamtMagSelectMetaWidget::TagKey).toString(), "H2");

    // An MT recording clears the rows, hides the panel and makes it invalid.
    panel.loadRecordingData(mt);
    EXPECT_TRUE(panel.tags().isEmpty());
    EXPECT_TRUE(panel.isHidden());
    EXPECT_FALSE(panel.isValid());
}
