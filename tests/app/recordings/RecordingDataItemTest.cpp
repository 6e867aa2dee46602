/*
 * Checks RecordingDataItem and its MT, CSAMT receiver, transmitter and TDEM receiver subclasses.
 * It covers the type each stores, their defaults, and how derived columns are built from stored
 * ones: times shown in a zone with suffixes, durations, station text from channel children,
 * summary HTML and warnings, channel presence by tag, magnetic source text, azimuth wrapping, and
 * grid values read from a project settings file above the recording folder. The fixture pins the
 * default locale to US English for every test and restores the system locale afterwards, because
 * the expected strings contain month and day names and zone display names.
 */
#include "RowFixtures.h"

#include "recordings/CsamtRxRecordingDataItem.h"
#include "recordings/MtRecordingDataItem.h"
#include "recordings/TdemRxRecordingDataItem.h"
#include "recordings/TxRecordingDataItem.h"

#include "common/VeltropUtil.h"
#include "maps/GeonamesCity.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QGeoCoordinate>
#include <QLocale>
#include <QTextDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace RecordingDataCol;
using rowtest::addChannel;
using rowtest::makeMap;

namespace {

class RecordingRow : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // DisplayRole text of one column, the form most expectations compare against.
    static QString display(const RecordingDataItem& rec, int column) {
        return rec.data(column, Qt::DisplayRole).toString();
    }
};

// A project folder with the given grids and a recording folder inside it.
struct Project {
    orvtest::TempDir dir;
    QString recordingFolder;
    explicit Project(const std::string& gridsJson) {
        // The caller's JSON is spliced verbatim into the grids array, so it must be one or more
        // grid objects separated by commas.
        dir.writeText("projectSettings.json", R"({"version":2,"grids":[)" + gridsJson + "]}");
        // The recording folder sits inside the project folder, so a recording whose FilePath is
        // this folder finds projectSettings.json one level up.
        recordingFolder = QString::fromStdString(dir.subdir("10128_2021-03-04-050607"));
    }
};

// Returns a new row the caller must own. Times run from 2021-03-04 05:06:07 to 2021-03-05 06:07:08
// UTC, and 90061 s is 1 d (86400) + 1 h (3600) + 1 min (60) + 1 s.
MtRecordingDataItem* utcRecording() {
    auto* rec = new MtRecordingDataItem();
    rec->setData(UniqueID, "10128_2021-03-04-050607");
    rec->setData(StartDateTime, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC));
    rec->setData(StopDateTime, QDateTime(QDate(2021, 3, 5), QTime(6, 7, 8), Qt::UTC));
    rec->setData(Timezone, QVariant::fromValue(QTimeZone::utc()));
    rec->setData(LocalTime, false);
    rec->setData(GpsTimeSuffix, " (GPS)");
    rec->setData(Duration, 90061u);
    return rec;
}

} // namespace

TEST_F(RecordingRow, KindsStoreTheirTypeAndTheirOwnDefaults) {
    const RecordingDataItem plain;
    // A base row reports -1 as its type. The subclasses store 0 (MT), 1 (CSAMT), 2 (Tx) and 3
    // (TDEM) as a RecordingType variant, which the typeName check confirms.
    EXPECT_EQ(plain.data(RecordingTypeCol, Qt::DisplayRole).toInt(), -1);
    EXPECT_EQ(MtRecordingDataItem().data(RecordingTypeCol, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(CsamtRxRecordingDataItem().data(RecordingTypeCol, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(TxRecordingDataItem().data(RecordingTypeCol, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(TxRecordingDataItem().data(TxRampTime, Qt::UserRole).toDouble(), 0.0);
    const TdemRxRecordingDataItem tdem;
    EXPECT_EQ(tdem.data(RecordingTypeCol, Qt::UserRole).toInt(), 3);
    EXPECT_EQ(tdem.data(DecayNormalisation, Qt::UserRole).toInt(), 1000);
    EXPECT_EQ(QString(tdem.data(RecordingTypeCol, Qt::UserRole).typeName()), "RecordingType");

    // A bare row: nothing stored, conversions of nothing.
    EXPECT_FALSE(plain.data(SurveyName, Qt::DisplayRole).isValid());
    EXPECT_EQ(display(plain, Duration), "");
    // With no name and no duration stored, the combined text is still assembled as name + " (" +
    // duration + ")".
    EXPECT_EQ(display(plain, StationNameWithDuration), " ()");
    EXPECT_EQ(plain.data(Declination, Qt::DisplayRole).toDouble(), 0.0);
    EXPECT_FALSE(plain.data(StartDateTime, Qt::DisplayRole).toDateTime().isValid());
    // The row has 127 columns, but only 46 of them carry header text, as the next test counts.
    EXPECT_EQ(plain.columnCount(), 127);
}

TEST_F(RecordingRow, OtherRolesGiveNothingAndRowsAreTheSameRecordingByUniqueId) {
    std::unique_ptr<RecordingDataItem> rec(utcRecording());
    rec->setData(Notes, "n");
    for (int column = 0; column < rec->columnCount(); ++column) {
        EXPECT_FALSE(rec->data(column, Qt::DecorationRole).isValid()) << column;
        EXPECT_FALSE(rec->data(column, Qt::ToolTipRole).isValid()) << column;
    }
    MtRecordingDataItem other;
    other.setData(UniqueID, "10128_2021-03-04-050607");
    other.setData(Notes, "different");
    // Equality compares UniqueID only: different notes still match, while IDs one second apart do
    // not.
    EXPECT_TRUE(*rec == other);
    other.setData(UniqueID, "10128_2021-03-04-050608");
    EXPECT_FALSE(*rec == other);
}

TEST_F(RecordingRow, HeaderTextsAreTheFortySixNamedColumns) {
    const RecordingDataItem rec;
    QStringList texts;
    for (int column = 0; column < rec.columnCount(); ++column)
        if (rec.headerData(column).isValid())
            texts << rec.headerData(column).toString();
    ASSERT_EQ(texts.size(), 46);
    EXPECT_EQ(texts.first(), "Recording Unique ID");
    EXPECT_EQ(rec.headerData(Operators).toString(), "Operator");
    EXPECT_EQ(rec.headerData(DecimationScheme).toString(), "Dec Scheme");
    EXPECT_EQ(texts.last(), "File Path");
    EXPECT_FALSE(rec.headerData(StartTimeText).isValid());
}

TEST_F(RecordingRow, TimesShowInTheRecordingsZoneWithTheirSuffix) {
    std::unique_ptr<RecordingDataItem> utc(utcRecording());
    // With LocalTime false, the stored UTC time is shown with month abbreviation, day, year and
    // time, followed by GpsTimeSuffix.
    EXPECT_EQ(display(*utc, StartTimeText), "Mar 04 2021 05:06:07 (GPS)");
    EXPECT_EQ(display(*utc, StopTimeText), "Mar 05 2021 06:07:08 (GPS)");
    utc->setData(InProgress, true);
    // InProgress appends " (Ongoing)" after the suffix on the stop time only.
    EXPECT_EQ(display(*utc, StopTimeText), "Mar 05 2021 06:07:08 (GPS) (Ongoing)");

    // Local zone: local time, the closest city's zone name for that date, the offset from GPS.
    const std::string cities =
        "1\tEdmonton\tEdmonton\t\t53.55014\t-113.46871\tP\tPPLA\tCA\t\t01\t\t\t\t932546\t\t668\tAmerica/Edmonton\t2019-09-05\n"
        "2\tRegina\tRegina\t\t50.45008\t-104.6178\tP\tPPLA\tCA\t\t11\t\t\t\t176183\t\t577\tAmerica/Regina\t2019-09-05\n"
        "3\tBerlin\tBerlin\t\t52.52437\t13.41053\tP\tPPLC\tDE\t\t16\t\t\t\t3426354\t\t74\tEurope/Berlin\t2019-09-05\n";
    orvtest::TempDir dir;
    QFile list(QString::fromStdString(dir.writeText("cities.txt", cities)));
    GeonamesCity* cityList = GeonamesCity::instance();
    // The city list is a shared singleton. It is cleared before loading and again after the
    // lookup, so other tests never see these three cities.
    cityList->clear();
    ASSERT_TRUE(cityList->loadGeonamesCityFile(list));
    WGS84_Location near;
    near.x = -113.4;
    near.y = 53.5;
    // x is longitude and y latitude; the point (-113.4, 53.5) lies nearest Edmonton.
    const Geoname city = cityList->getNearestCity(near);
    cityList->clear();
    ASSERT_EQ(city.name, "Edmonton");

    std::unique_ptr<RecordingDataItem> local(utcRecording());
    const QTimeZone zone("America/Edmonton");
    local->setData(Timezone, QVariant::fromValue(zone));
    local->setData(LocalTime, true);
    local->setData(ClosestCity, QVariant::fromValue(city));
    local->setData(GpsTimeSuffix, " (GPS -07:00)");
    const QDateTime localStart = local->data(StartDateTime, Qt::DisplayRole).toDateTime();
    // 05:06:07 UTC on 4 March becomes 22:06:07 on 3 March at UTC-7. QDateTime equality compares
    // the instant, so the converted value still equals the stored UTC time.
    EXPECT_EQ(localStart.time(), QTime(22, 6, 7));
    EXPECT_EQ(localStart, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC));
    const QString zoneName = zone.displayName(localStart, QTimeZone::LongName, QLocale());
    // Local text is the zone-converted time, " (Local) ", the zone's long name for that date in
    // the current locale, then the suffix.
    EXPECT_EQ(display(*local, StartTimeText), "Mar 03 2021 22:06:07 (Local) " + zoneName + " (GPS -07:00)");
    // The Timezone column shows the standard-time long name, whatever the recording's date.
    EXPECT_EQ(display(*local, Timezone), zone.displayName(QTimeZone::StandardTime, QTimeZone::LongName, QLocale()));
    EXPECT_EQ(display(*local, ClosestCity), "Edmonton");

    // Without a zone the stored time comes back as it is.
    std::unique_ptr<RecordingDataItem> noZone(utcRecording());
    noZone->setData(Timezone, QVariant());
    // With no zone stored, DisplayRole returns exactly the UserRole value.
    EXPECT_EQ(noZone->data(StopDateTime, Qt::DisplayRole), noZone->data(StopDateTime, Qt::UserRole));
}

TEST_F(RecordingRow, DurationsLeaveOutZeroParts) {
    // Zero parts are dropped: 3660 is 1 h + 1 min + 0 s, giving "1h 1m", and 59 gives only "59s".
    const std::vector<std::pair<unsigned, QString>> cases = {
        {3660, "1h 1m"}, {90061, "1d 1h 1m 1s"}, {59, "59s"}};
    for (const auto& [seconds, text] : cases) {
        MtRecordingDataItem rec;
        rec.setData(Duration, seconds);
        rec.setData(StationName, "S1");
        // Trimmed before comparing, while the combined station text below must embed the untrimmed
        // duration text.
        EXPECT_EQ(display(rec, Duration).trimmed(), text) << seconds;
        EXPECT_EQ(display(rec, StationNameWithDuration), "S1 (" + display(rec, Duration) + ")");
    }
}

TEST_F(RecordingRow, CsamtStationTextSpansTheElectricDipoles) {
    CsamtRxRecordingDataItem rec;
    rec.setData(LineIndex, 3);
    rec.setData(StationName, "ignored");
    // CSAMT station text is "L" + LineIndex + ": S" + lowest - highest station index of the
    // electric channels. The stored StationName is ignored, and H1's index 2 does not lower the
    // range.
    for (int station : {12, 10, 11})
        addChannel(rec, "E1")->setData(ChannelDataCols::ChanStationIndex, station);
    addChannel(rec, "H1")->setData(ChannelDataCols::ChanStationIndex, 2);
    // A channel added with false still widens the span, giving S13. Removing it, as the last
    // child, drops the top back to S12.
    addChannel(rec, "E2", false)->setData(ChannelDataCols::ChanStationIndex, 13);
    EXPECT_EQ(display(rec, StationName), "L3: S10-S13");
    rec.removeChild(rec.childCount() - 1);
    EXPECT_EQ(display(rec, StationName), "L3: S10-S12");
    MtRecordingDataItem mt;
    // Other kinds show the stored name unchanged.
    mt.setData(StationName, "Site 7");
    EXPECT_EQ(display(mt, StationName), "Site 7");
}

TEST_F(RecordingRow, SummaryIsTheRecordingsHtmlWithItsWarnings) {
    std::unique_ptr<RecordingDataItem> rec(utcRecording());
    rec->setData(InstrumentID, "10128");
    rec->setData(StationName, "North <1>");
    rec->setData(Location, QVariant::fromValue(QGeoCoordinate(51.5, -114.25, 1234.5)));
    rec->setData(Operators, "Ann & Bo");
    rec->setData(Notes, "a<b & c");
    const QString lat = VeltropUtil::getFormattedLatitudeCoord(51.5);
    const QString lon = VeltropUtil::getFormattedLongitudeCoord(-114.25);
    const QString body = "<html>10128<br/>Start Time: Thu Mar 04 2021 05:06:07 (GPS)<br/>"
                         "Stop Time: Fri Mar 05 2021 06:07:08 (GPS)<br/>";
    const QString place = "Latitude: " + lat + "<br/>Longtitude: " + lon + "<br/>Altitude: 1234.5<br/>"
                          "Operator: Ann &amp; Bo<br/>Notes: a&lt;b &amp; c";
    // Station name, operators and notes are HTML-escaped, and the body lines are joined with
    // <br/>.
    EXPECT_EQ(display(*rec, SummaryHtml), body + "Station Name: North &lt;1&gt;<br/>" + place + "</html>");

    // Any missing frames add a warnings heading and numbered messages before </html>.
    rec->setData(MissingFrames, 4);
    EXPECT_EQ(display(*rec, SummaryHtml),
              body + "Station Name: North &lt;1&gt;<br/>" + place +
                  "<br/><br/>The following warnings were detected for this recording:<br/>"
                  "1. Missing frames were found</html>");

    CsamtRxRecordingDataItem csamt;
    csamt.setData(InstrumentID, "10128");
    // CSAMT summaries leave out the Station Name line entirely.
    EXPECT_FALSE(display(csamt, SummaryHtml).contains("Station Name"));

    // The tool tip shows the notes as typed.
    QTextDocument doc;
    rec->setData(MissingFrames, 0);
    // Parsing the HTML turns the escaped entities back into the characters as typed.
    doc.setHtml(display(*rec, SummaryHtml));
    EXPECT_TRUE(doc.toPlainText().contains("Notes: a<b & c"));
}

TEST_F(RecordingRow, WarningsNumberMissingFramesThenTheBoardMismatch) {
    MtRecordingDataItem rec;
    // A row with no warnings returns a default-constructed WarningInfo.
    EXPECT_EQ(rec.data(RecordingWarnings, Qt::UserRole).value<WarningInfo>(), WarningInfo());
    rec.setData(MissingFrames, 2);
    rec.setData(ChannelMapCol, QVariant::fromValue(makeMap({{0, "E1"}}, true)));
    const WarningInfo info = rec.data(RecordingWarnings, Qt::UserRole).value<WarningInfo>();
    // Missing frames plus a map built with true give flags 2 and two messages: the numbered
    // missing-frames line, then the icon-led board message.
    EXPECT_EQ(info.flags, 2);
    ASSERT_EQ(info.messages.size(), 2);
    EXPECT_EQ(info.messages[0], "1. Missing frames were found");
    EXPECT_EQ(info.messages[1], "<img src=':/icons/fugue/exclamation-red.png'> Unsupported channel board "
                                "combination. Contact customer support.");
}

TEST_F(RecordingRow, ChannelPresenceFollowsTheTagsNotTheRowPositions) {
    const QStringList tags = {"E1", "E2", "E3", "E4", "E5", "H1", "H2", "H3", "H4", "H5", "H6"};
    // An ordinary map: indexes 0..4 in tag order; E2 off.
    MtRecordingDataItem plain;
    // HasE1..HasH6 are consecutive columns in tag order, so HasE1 + i reads the flag for tags[i].
    plain.setData(ChannelMapCol, QVariant::fromValue(makeMap({{0, "E1"}, {1, "E2"}, {2, "H1"}, {3, "H2"}, {4, "H6"}})));
    for (const char* tag : {"E1", "E2", "H1", "H2", "H6"})
        addChannel(plain, tag, QString(tag) != "E2");
    // A map whose indexes skip 2: rows are appended in tag order all the same.
    MtRecordingDataItem gapped;
    // Rows are matched to the map by tag, not by index, so skipping index 2 still lines up: E2 and
    // H1 are off, and the rest count as present.
    gapped.setData(ChannelMapCol, QVariant::fromValue(makeMap({{0, "E1"}, {1, "E2"}, {3, "H1"}, {4, "H2"}, {5, "H6"}})));
    for (const char* tag : {"E1", "E2", "H1", "H2", "H6"})
        addChannel(gapped, tag, QString(tag) != "E2" && QString(tag) != "H1");
    for (int i = 0; i < tags.size(); ++i) {
        const bool inMap = QStringList({"E1", "E2", "H1", "H2", "H6"}).contains(tags[i]);
        EXPECT_EQ(plain.data(HasE1 + i, Qt::UserRole).toBool(), inMap && tags[i] != "E2") << tags[i].toStdString();
        EXPECT_EQ(plain.data(HasE1 + i, Qt::DisplayRole), plain.data(HasE1 + i, Qt::UserRole));
        EXPECT_EQ(gapped.data(HasE1 + i, Qt::UserRole).toBool(), inMap && tags[i] != "E2" && tags[i] != "H1")
            << tags[i].toStdString();
    }
    // A tag in the map without a row is absent.
    gapped.removeChild(gapped.childCount() - 1);
    EXPECT_FALSE(gapped.data(HasH6, Qt::UserRole).toBool());
}

TEST_F(RecordingRow, MagneticSourceSaysWhetherItIsTheRecordingsOwn) {
    MtRecordingDataItem rec;
    rec.setData(UniqueID, "A_1");
    rec.setData(MagSourceChannel, "H1");
    // The text is channel + " - " + source recording + a tag. "Local" appears only when the source
    // equals the row's own UniqueID; an empty source reads "Borrowed" with a blank name.
    EXPECT_EQ(display(rec, MagSourceText), "H1 -  (Borrowed)");
    rec.setData(MagSourceRecording, "A_1");
    EXPECT_EQ(display(rec, MagSourceText), "H1 - A_1 (Local)");
    rec.setData(MagSourceRecording, "B_2");
    EXPECT_EQ(display(rec, MagSourceText), "H1 - B_2 (Borrowed)");
}

TEST_F(RecordingRow, TrueAzimuthWrapsByWholeTurns) {
    const std::vector<std::pair<double, double>> cases = {
        {200, -160}, {360, 0}, {365, 5}, {-200, 160}, {-400, -40}, {540, 180}, {180, 180}, {-180, -180}, {45, 45}};
    for (const auto& [in, out] : cases)
        EXPECT_DOUBLE_EQ(RecordingDataItem::wrapAzimuth(in), out) << in;
}

TEST_F(RecordingRow, GridColumnsComeFromTheRecordingsOwnProject) {
    // Both projects use the same grid id with different values, so every result shows that each
    // row reads its own project's settings.
    Project east(R"({"id":"{g1}","name":"A","lat":51.0,"lon":-114.0,"azimuth":350,"declination":15,"isDefault":true})");
    Project west(R"({"id":"{g1}","name":"B","lat":40.0,"lon":-100.0,"azimuth":30,"declination":-10,"isDefault":true})");
    const QGeoCoordinate receiver(50.0, -110.0, 900.0);
    auto csamtIn = [&](const Project& project, const QString& gridId) {
        auto* rec = new CsamtRxRecordingDataItem();
        rec->setData(FilePath, project.recordingFolder);
        rec->setData(GridId, gridId);
        rec->setData(Location, QVariant::fromValue(receiver));
        rec->setData(DipoleLocationRef, QVariant::fromValue(GridOrigin));
        rec->setData(H1Azimuth, 7);
        return rec;
    };
    std::unique_ptr<RecordingDataItem> a(csamtIn(east, "{g1}"));
    std::unique_ptr<RecordingDataItem> b(csamtIn(west, "{g1}"));
    // A second round returns the same values, so repeated reads do not mix the two projects.
    for (int round = 0; round < 2; ++round) {
        EXPECT_DOUBLE_EQ(a->data(GridAzimuth, Qt::UserRole).toDouble(), 350.0);
        EXPECT_DOUBLE_EQ(b->data(GridAzimuth, Qt::UserRole).toDouble(), 30.0);
        EXPECT_DOUBLE_EQ(a->data(GridDeclination, Qt::DisplayRole).toDouble(), 15.0);
        EXPECT_DOUBLE_EQ(b->data(LineTrueAzimuth, Qt::UserRole).toDouble(), 20.0);
    }
    // Line true azimuth is grid azimuth plus declination, so 350 + 15 gives 365 under UserRole and
    // 5 once wrapped for display.
    EXPECT_DOUBLE_EQ(a->data(LineTrueAzimuth, Qt::UserRole).toDouble(), 365.0);
    EXPECT_DOUBLE_EQ(a->data(LineTrueAzimuth, Qt::DisplayRole).toDouble(), 5.0);
    // CSAMT H1 and H4 show line true azimuth minus 90, taken into [0, 360); the stored 7 is
    // ignored. For a, 365 - 90 = 275; for b, 20 - 90 = -70, which becomes 290.
    EXPECT_DOUBLE_EQ(a->data(H1Azimuth, Qt::DisplayRole).toDouble(), 275.0);
    EXPECT_DOUBLE_EQ(b->data(H4Azimuth, Qt::DisplayRole).toDouble(), 290.0);
    EXPECT_TRUE(a->data(GridExists, Qt::UserRole).toBool());
    // With GridOrigin as the reference, the map location is the grid's origin, shown as formatted
    // latitude, a space, then formatted longitude.
    EXPECT_EQ(a->data(MapLocation, Qt::UserRole).value<QGeoCoordinate>(), QGeoCoordinate(51.0, -114.0));
    EXPECT_EQ(display(*a, MapLocation), VeltropUtil::getFormattedLatitudeCoord(51.0) + " " +
                                           VeltropUtil::getFormattedLongitudeCoord(-114.0));

    // A grid id the project lacks: zeros, no grid, the receiver's own location.
    std::unique_ptr<RecordingDataItem> lost(csamtIn(east, "{nope}"));
    EXPECT_EQ(lost->data(GridAzimuth, Qt::UserRole).toDouble(), 0.0);
    EXPECT_EQ(lost->data(GridDeclination, Qt::UserRole).toDouble(), 0.0);
    EXPECT_EQ(lost->data(LineTrueAzimuth, Qt::UserRole).toDouble(), 0.0);
    EXPECT_FALSE(lost->data(GridExists, Qt::UserRole).toBool());
    EXPECT_EQ(lost->data(MapLocation, Qt::UserRole).value<QGeoCoordinate>(), receiver);

    // H1 and H4 of a CSAMT line: 45 -> 315, 90 -> 0; MT rows give their stored integers.
    Project at45(R"({"id":"{g}","lat":1,"lon":1,"azimuth":40,"declination":5})");
    Project at90(R"({"id":"{g}","lat":1,"lon":1,"azimuth":90,"declination":0})");
    std::unique_ptr<RecordingDataItem> r45(csamtIn(at45, "{g}"));
    std::unique_ptr<RecordingDataItem> r90(csamtIn(at90, "{g}"));
    // 40 + 5 = 45, and 45 - 90 = -45 becomes 315. For the second project, 90 + 0 - 90 = 0.
    EXPECT_DOUBLE_EQ(r45->data(H1Azimuth, Qt::DisplayRole).toDouble(), 315.0);
    EXPECT_DOUBLE_EQ(r90->data(H4Azimuth, Qt::DisplayRole).toDouble(), 0.0);
    MtRecordingDataItem mt;
    mt.setData(H1Azimuth, 12);
    mt.setData(H4Azimuth, 102);
    // MT rows return their stored integers unchanged.
    EXPECT_EQ(mt.data(H1Azimuth, Qt::DisplayRole), QVariant(12));
    EXPECT_EQ(mt.data(H4Azimuth, Qt::DisplayRole), QVariant(102));
}
