/*
 * Tests the time-frame rules and the selector widget built on them. The rule functions are checked
 * against fixed UTC moments from at(). The widget tests build recordings with SetupLibrary and
 * load them into its model, then pass persistent indexes of every row to refreshTimeframe. They
 * then drive the sliders, editors and radio buttons, and read back chosenStart, chosenStop, slider
 * values and label text. Each Selector owns its own library and widget, so no state carries from
 * one test to the next.
 */
#include "setup/TimeframeSelector.h"

#include "SetupLibrary.h"

#include "setup/TimeframeRules.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <gtest/gtest.h>

using setuptest::SetupLibrary;
using setuptest::utc;

namespace {

// A UTC moment on a day in March 2021, the 4th by default. That is the day the widget tests'
// recordings start through utc(2021, 3, 4, ...), so their expected times compare directly.
QDateTime at(int h, int m, int s = 0, int day = 4) {
    return QDateTime(QDate(2021, 3, day), QTime(h, m, s), Qt::UTC);
}

// Members are built in declaration order and destroyed in reverse, so the widget is destroyed
// before the library whose model supplied its rows.
struct Selector {
    // Column-0 indexes of every model row, in row order, which is the form refreshTimeframe takes.
    QList<QPersistentModelIndex> rows() const {
        QList<QPersistentModelIndex> out;
        for (int r = 0; r < lib.model.rowCount(); ++r)
            out << QPersistentModelIndex(lib.model.index(r, 0));
        return out;
    }
    // findChild searches all descendants by object name and returns null when none matches;
    // duration() dereferences its result directly.
    template <typename W> W* w(const char* name) const { return widget.findChild<W*>(name); }
    QSlider* startSlider() const { return w<QSlider>("sliderStart"); }
    QSlider* stopSlider() const { return w<QSlider>("sliderStop"); }
    QString duration() const { return w<QLabel>("lblDuration")->text(); }

    SetupLibrary lib;
    TimeframeSelector widget;
};

} // namespace

TEST(TimeframeRulesTest, SpanSlidersAndCorrections) {
    using namespace TimeframeRules;
    // The span is the overlap: the latest start (9:30) to the earliest stop (18:00), which is 8 h
    // 30 m = 510 whole minutes.
    const Span span = commonSpan({{at(8, 0), at(20, 0)}, {at(9, 30), at(18, 0)}});
    EXPECT_EQ(span.start, at(9, 30));
    EXPECT_EQ(span.stop, at(18, 0));
    EXPECT_EQ(span.minutes, 510);
    EXPECT_TRUE(span.valid);

    // 9:00 to 9:10:30 gives 10 whole minutes, with the 30 s dropped. Stop steps count back from
    // the exact stop (step 9 is 9:09:30), while start steps count forward from the start (step 1
    // is 9:01).
    const Span odd = commonSpan({{at(9, 0), at(9, 10, 30)}});
    EXPECT_EQ(odd.minutes, 10);
    EXPECT_EQ(stopAtSlider(odd, 10), at(9, 10, 30)); // the last step is the exact stop
    EXPECT_EQ(stopAtSlider(odd, 9), at(9, 9, 30));
    EXPECT_EQ(startAtSlider(odd, 1), at(9, 1));

    // Spans of a minute or less, or none at all, offer nothing.
    for (const auto& pair : {qMakePair(at(9, 0), at(9, 1)), qMakePair(at(9, 0), at(8, 0))}) {
        // One pair lasts exactly one minute and the other ends before it starts. Overlapped with
        // 7:00 to 21:00, neither leaves more than a minute, so both come out invalid with 0
        // minutes.
        const Span bad = commonSpan({{at(7, 0), at(21, 0)}, pair});
        EXPECT_FALSE(bad.valid);
        EXPECT_EQ(bad.minutes, 0);
    }
    // No recordings at all yields no span.
    EXPECT_FALSE(commonSpan({}).valid);

    // A start less than a minute before the stop moves to one full minute before it: 17:59:30
    // becomes 17:59, while 17:58:59 is kept. A stop 20 s after the start moves to the start plus
    // one minute.
    EXPECT_EQ(correctedStart(at(17, 59, 30), at(18, 0)), at(17, 59));
    EXPECT_EQ(correctedStart(at(17, 58, 59), at(18, 0)), at(17, 58, 59));
    EXPECT_EQ(correctedStop(at(10, 0), at(10, 0, 20)), at(10, 1));

    // Editors show clock time marked UTC; in local mode it is the site's clock.
    const QDateTime shown = toEditor(at(9, 30), true, 7200);
    // With local mode and offset 7200, 9:30 UTC shows as 11:30. Reading it back returns the same
    // moment carrying a +2 h offset, and with local mode off the editor value passes through
    // unchanged.
    EXPECT_EQ(shown.time(), QTime(11, 30));
    EXPECT_EQ(fromEditor(shown, true, 7200), at(9, 30));
    EXPECT_EQ(fromEditor(shown, true, 7200).offsetFromUtc(), 7200);
    EXPECT_EQ(fromEditor(shown, false, 7200), shown);
}

// Both places have zones offset by a half hour (+5:30, and -3:30 in January), so any rounding of
// the offset to whole hours would shift the times. Each parsed time must lie within 60 s of the
// listed one.
TEST(TimeframeRulesTest, SunTimesUseTheExactZoneOffset) {
    struct Case {
        const char* place;
        double lat, lon;
        const char* zone;
        QDate day;
        QTime sunrise, sunset;
    };
    const Case cases[] = {
        {"New Delhi", 28.6139, 77.2090, "Asia/Kolkata", QDate(2021, 6, 21), QTime(5, 23), QTime(19, 22)},
        {"St. John's", 47.5615, -52.7126, "America/St_Johns", QDate(2021, 1, 15), QTime(7, 44), QTime(16, 37)},
    };
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        // Noon UTC on the day serves both as the instant for the zone's offset and as the day
        // passed to sunTimesText.
        const QDateTime dayStart(c.day, QTime(12, 0), Qt::UTC);
        const QString text = TimeframeRules::sunTimesText(c.lat, c.lon, zone.offsetFromUtc(dayStart), dayStart);
        const QStringList parts = text.split('\t');
        ASSERT_EQ(parts.size(), 2) << text.toStdString();
        // The text is "Sunrise: HH:mm" and "Sunset: HH:mm" joined by a tab; each label prefix is
        // cut off by its length before parsing.
        const QTime rise = QTime::fromString(parts[0].mid(QString("Sunrise: ").size()), "HH:mm");
        const QTime set = QTime::fromString(parts[1].mid(QString("Sunset: ").size()), "HH:mm");
        EXPECT_LE(std::abs(rise.secsTo(c.sunrise)), 60) << c.place << " " << text.toStdString();
        EXPECT_LE(std::abs(set.secsTo(c.sunset)), 60) << c.place << " " << text.toStdString();
    }
}

// Recordings run 8:00–20:00 and 9:30–18:00, so the common span is 510 minutes. Neither sets a zone
// in its metadata, so only UTC is offered: zone type 0 and offset 0.
TEST(TimeframeSelectorTest, SpanSlidersAndEditorCorrections) {
    Selector s;
    s.lib.add("10131", utc(2021, 3, 4, 8, 0), 12 * 3600);
    s.lib.add("10132", utc(2021, 3, 4, 9, 30), 8 * 3600 + 1800);
    s.lib.load();
    s.widget.refreshTimeframe(s.rows());

    EXPECT_TRUE(s.widget.isSpanValid());
    EXPECT_EQ(s.widget.spanMinutes, 510);
    EXPECT_EQ(s.startSlider()->value(), 0);
    EXPECT_EQ(s.stopSlider()->value(), 510);
    EXPECT_EQ(s.widget.chosenStart, at(9, 30));
    EXPECT_EQ(s.widget.chosenStop, at(18, 0));
    EXPECT_EQ(s.duration(), "Duration: 8h 30m");
    // UTC site: GPS only, no sun times.
    EXPECT_FALSE(s.w<QRadioButton>("radioLocal")->isEnabled());
    EXPECT_TRUE(s.w<QRadioButton>("radioUTC")->isChecked());
    EXPECT_TRUE(s.w<QLabel>("lblSun")->text().isEmpty());
    EXPECT_EQ(s.widget.getTimeZoneType(), 0);
    EXPECT_EQ(s.widget.timeZoneOffset(), 0);

    // Stop step 100 is 9:30 plus 100 minutes, which is 11:10.
    s.stopSlider()->setValue(100);
    EXPECT_EQ(s.widget.chosenStop, at(11, 10));
    // Moving the start onto the stop's step is pulled back to 99 (11:09), leaving exactly one
    // minute.
    s.startSlider()->setValue(100); // pushed onto the stop slider: one step back
    EXPECT_EQ(s.startSlider()->value(), 99);
    EXPECT_EQ(s.widget.chosenStart, at(11, 9));
    EXPECT_EQ(s.duration(), "Duration: 60s"); // the shared duration text keeps a minute in seconds

    s.startSlider()->setValue(0);
    // Moving the start slider back to 0 first makes the editor entry the only change. The entry
    // lands 30 s before the stop and is corrected to 11:09, as correctedStart does, and both the
    // editor and the slider follow.
    s.w<QDateTimeEdit>("timeStart")->setDateTime(at(11, 9, 30)); // 30 s before the stop
    EXPECT_EQ(s.widget.chosenStart, at(11, 9));
    EXPECT_EQ(s.w<QDateTimeEdit>("timeStart")->dateTime(), at(11, 9));
    EXPECT_EQ(s.startSlider()->value(), 99);
}

// A July recording from 08:00 UTC in Europe/Athens (+3 h): local mode is enabled and chosen, the
// editor shows 11:00, sun times appear, and the stored offset is 10800.
TEST(TimeframeSelectorTest, LocalClockAndZoneOffset) {
    Selector s;
    // Athens in summer is three hours ahead of UTC.
    SetupLibrary::setZone(s.lib.add("10131", utc(2021, 7, 4, 8, 0), 4 * 3600), "Europe/Athens");
    s.lib.load();
    s.widget.refreshTimeframe(s.rows());

    auto* local = s.w<QRadioButton>("radioLocal");
    EXPECT_TRUE(local->isEnabled());
    EXPECT_TRUE(local->isChecked());
    EXPECT_TRUE(local->text().startsWith("Site time zone: ")) << local->text().toStdString();
    EXPECT_TRUE(local->text().endsWith("(GPS+03:00)")) << local->text().toStdString();
    EXPECT_TRUE(s.w<QLabel>("lblSun")->text().startsWith("Sunrise: "));
    EXPECT_EQ(s.w<QDateTimeEdit>("timeStart")->dateTime().time(), QTime(11, 0));
    // Default span in local mode: the stored offset is the zone's, not the UTC start's 0.
    EXPECT_EQ(s.widget.getTimeZoneType(), 1);
    EXPECT_EQ(s.widget.timeZoneOffset(), 10800);

    const QDateTime start = s.widget.chosenStart, stop = s.widget.chosenStop;
    // Switching to UTC keeps both chosen moments. Only the editor's clock (now 08:00) and the sun
    // label change, and the zone type stays 1.
    s.w<QRadioButton>("radioUTC")->setChecked(true);
    EXPECT_EQ(s.widget.chosenStart, start);
    EXPECT_EQ(s.widget.chosenStop, stop);
    EXPECT_EQ(s.w<QDateTimeEdit>("timeStart")->dateTime().time(), QTime(8, 0));
    EXPECT_TRUE(s.w<QLabel>("lblSun")->text().isEmpty());
    EXPECT_EQ(s.widget.getTimeZoneType(), 1); // the site's zone stays; only the clock shown changes

    // An entry in local mode carries the site offset and means the same moment.
    local->setChecked(true);
    // In local mode, 12:00 in the editor is read as site clock: 09:00 UTC with offset 10800. That
    // is one hour after the 08:00 start, so start step 60.
    s.w<QDateTimeEdit>("timeStart")->setDateTime(QDateTime(QDate(2021, 7, 4), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(s.widget.chosenStart.offsetFromUtc(), 10800);
    EXPECT_EQ(s.widget.chosenStart.toUTC(), QDateTime(QDate(2021, 7, 4), QTime(9, 0), Qt::UTC));
    EXPECT_EQ(s.startSlider()->value(), 60);
}

// Recordings 8:00–9:00 and 8:59:30–9:59:30 overlap for 30 s, less than a minute. The span is
// invalid, so both sliders get maximum 0, the start slider is disabled, and the duration label
// reports it.
TEST(TimeframeSelectorTest, TooShortSpanIsReportedNotOffered) {
    Selector s;
    s.lib.add("10131", utc(2021, 3, 4, 8, 0), 3600);
    s.lib.add("10132", utc(2021, 3, 4, 8, 59, 30), 3600); // shares 30 s
    s.lib.load();
    s.widget.refreshTimeframe(s.rows());
    EXPECT_FALSE(s.widget.isSpanValid());
    EXPECT_EQ(s.startSlider()->maximum(), 0);
    EXPECT_EQ(s.stopSlider()->maximum(), 0);
    EXPECT_FALSE(s.startSlider()->isEnabled());
    EXPECT_TRUE(s.duration().startsWith("Invalid time frame")) << s.duration().toStdString();
}
