/*
 * Tests the KML and CSV writers against files they write into temporary folders. Recordings are
 * built in memory with channels of chosen type and on/off state, and sites come from the shared
 * export fixtures. The KML output is read back with a streaming XML parser that collects each
 * placemark's name, description and coordinates, so an escaping or layout fault shows up as a
 * parse error or a mismatch. The other cases check the CSV column layout, how separators inside
 * notes are replaced, and what happens with an unwritable target or an empty path.
 */
#include "exports/MTKmlCsvExporter.h"

#include "ExportFixtures.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "vtlib/base/VtException.h"

#include <QFile>
#include <QGeoCoordinate>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString readAll(const QString& path) {
    QFile f(path);
    // A missing file gives an empty string, which the callers' checks then reject.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

struct Placemark {
    QString name, description, coordinates;
};

// Parses the document as XML; a parse error fails the test.
QList<Placemark> placemarks(const QString& path, QString* docName = nullptr) {
    QXmlStreamReader xml(readAll(path));
    QList<Placemark> out;
    // stack holds the names of the open elements, so each text run is routed by its innermost
    // element and by whether a Placemark encloses it.
    QStringList stack;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            stack << xml.name().toString();
            if (xml.name() == QLatin1String("Placemark"))
                out.append(Placemark{});
        } else if (xml.isEndElement()) {
            stack.removeLast();
        } else if (xml.isCharacters() && !stack.isEmpty()) {
            const QString& top = stack.last();
            // Text inside any Placemark goes to the last one opened; name text outside placemarks
            // is the document name, collected only when docName is given.
            if (stack.contains("Placemark")) {
                if (top == "name") out.last().name += xml.text();
                if (top == "description") out.last().description += xml.text();
                if (top == "coordinates") out.last().coordinates += xml.text();
            } else if (top == "name" && docName) {
                *docName += xml.text();
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The layout puts a tab before "</name>".
    for (Placemark& p : out) {
        EXPECT_TRUE(p.name.endsWith('\t'));
        // Removing the tab just checked lets the names be compared exactly.
        p.name.chop(1);
    }
    return out;
}

std::unique_ptr<RecordingDataItem> recording(int type, const QString& notes, const QGeoCoordinate& at) {
    auto rec = std::make_unique<RecordingDataItem>();
    rec->setData(RecordingDataCol::UniqueID, "R");
    rec->setData(RecordingDataCol::RecordingTypeCol, type);
    // Station name and notes hold XML special characters, so unescaped output would fail the parse
    // or the comparisons.
    rec->setData(RecordingDataCol::StationName, "ST & <7>");
    rec->setData(RecordingDataCol::Notes, notes);
    rec->setData(RecordingDataCol::InstrumentID, "10001");
    rec->setData(RecordingDataCol::Location, QVariant::fromValue(at));
    return rec;
}

void addChannel(RecordingDataItem& rec, const QString& tag, int type, bool on) {
    auto* chan = new ChannelDataItem(tag);
    chan->setData(ChannelDataCols::ChanTypeCol, type);
    chan->setData(ChannelDataCols::ChanOn, on);
    rec.appendChild(chan);
}

}  // namespace

TEST(MTKmlCsvExporterTest, RecordingKmlIsValidXmlWithPointsPerElectricChannel) {
    orvtest::TempDir dir("orvkml");
    const QString path = QString::fromStdString(dir.path()) + "/r.kml";
    const QGeoCoordinate at(-27.5, 153.25, 42.0);

    // Three enabled E channels give the three channel points; E4 is switched off and H1 has the
    // other type, so neither adds a point.
    auto csamt = recording(REC_TYPE_CSAMT, "a & b < c \"q\"; x\ny", at);
    addChannel(*csamt, "E1", 0, true);
    addChannel(*csamt, "E2", 0, true);
    addChannel(*csamt, "E3", 0, true);
    addChannel(*csamt, "E4", 0, false);
    addChannel(*csamt, "H1", 1, true);
    auto csamtNoE = recording(REC_TYPE_CSAMT, "n", at);
    addChannel(*csamtNoE, "H1", 1, true);
    auto mt = recording(REC_TYPE_MT, "m", at);
    // An invalid coordinate: this recording must give no placemark, which keeps the total at five
    // and the text free of nan.
    auto lost = recording(REC_TYPE_MT, "no position", QGeoCoordinate());

    MTKmlCsvExporter exporter("Survey & <North>", path);
    ASSERT_TRUE(exporter.exportRecordingToKml({csamt.get(), csamtNoE.get(), mt.get(), lost.get()}));

    QString docName;
    const QList<Placemark> marks = placemarks(path, &docName);
    EXPECT_EQ(docName, "Survey & <North>");
    ASSERT_EQ(marks.size(), 5);
    for (int i = 0; i < 3; ++i) {
        // The description is the instrument id, " : ", then the notes with the ';' and the line
        // break each turned into a space, so "; x\ny" becomes "  x y".
        EXPECT_EQ(marks[i].description, "10001 : a & b < c \"q\"  x y");
        // Channel points carry longitude and latitude only.
        EXPECT_EQ(marks[i].coordinates.count(','), 1) << "no altitude for channel points";
    }
    EXPECT_EQ(marks[0].name, csamt->child(0)->data(ChannelDataCols::ChanDipoleName, Qt::UserRole).toString());
    // The CSAMT recording without an enabled E channel gives one point named N/A, at the
    // recording's position in longitude, latitude, altitude order with 15 decimals.
    EXPECT_EQ(marks[3].name, "N/A");
    EXPECT_EQ(marks[3].coordinates,
              "153.250000000000000,-27.500000000000000,42.000000000000000");
    EXPECT_EQ(marks[4].name, mt->data(RecordingDataCol::StationNameWithDuration, Qt::DisplayRole).toString());
    EXPECT_TRUE(marks[4].name.startsWith("ST & <7>"));
    EXPECT_FALSE(readAll(path).contains("nan"));
    // The file must end exactly with the closing tags, with no trailing newline.
    EXPECT_TRUE(readAll(path).endsWith("</Document>\n</kml>"));
}

TEST(MTKmlCsvExporterTest, SiteCsvHasHeaderAndOneRowOfNineValuesPerSite) {
    exporttest::Project project;
    auto a = project.site("u1", "A", exporttest::halfSpace({10.0}, 2));
    auto b = project.site("u2", "B", exporttest::halfSpace({10.0}, 2));
    a->saveNameAndNote("A", "line; one\r\ntwo");
    QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>> sites{{a, {0}}, {b, {0}}};
    const QString path = QString::fromStdString(project.dir.path()) + "/s.csv";
    // Each of the nine fields in a site row is followed by ';', so the row ends in ';' and holds
    // nine separators.
    ASSERT_TRUE(MTKmlCsvExporter("Survey", path).exportSiteToCsv(sites));
    const QStringList lines = readAll(path).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Site Name;Instrument ID;Operator;Notes;Start Time;End Time;Latitude;Longitude;Elevation (m)");
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(lines[i].endsWith(';'));
        EXPECT_EQ(lines[i].count(';'), 9);
    }
    // The notes "line; one\r\ntwo" become "line  one  two": the ';', the '\r' and the '\n' are
    // each replaced by a space.
    EXPECT_TRUE(readAll(path).contains("line  one  two;"));
}

TEST(MTKmlCsvExporterTest, UnwritableTargetThrowsAndEmptyPathWritesNothing) {
    exporttest::Project project;
    auto a = project.site("u1", "A", exporttest::halfSpace({10.0}, 2));
    QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>> sites{{a, {0}}};
    // A path under a folder that does not exist, so opening the target fails.
    const QString gone = QString::fromStdString(project.dir.path()) + "/removed/s";
    for (bool kml : {true, false}) {
        MTKmlCsvExporter exporter("Survey", gone + (kml ? ".kml" : ".csv"));
        try {
            kml ? exporter.exportSiteToKml(sites) : exporter.exportSiteToCsv(sites);
            ADD_FAILURE() << "no error for an unwritable target";
        } catch (const VtException& e) {
            // Both formats throw a VtException whose type is 15 and leave no file behind.
            EXPECT_EQ(int(e.type), 15);
        }
        EXPECT_FALSE(QFile::exists(gone + (kml ? ".kml" : ".csv")));
    }
    // An empty path is answered with false instead of an exception.
    EXPECT_FALSE(MTKmlCsvExporter("Survey", QString()).exportSiteToCsv(sites));
}
