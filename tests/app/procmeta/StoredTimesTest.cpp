// Processing times read from a stored "procmeta.json": a value outside the 32-bit seconds the
// program writes is damaged and reads as unknown, never as a wrapped-around number.
#include "WarningLog.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "sitebrowser/ProcessSiteLoader.h"
#include "sites/ProcmetaHandler.h"
#include "support/SyntheticProcessedSites.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The start the first case stores; the expected times in that case are offsets from it.
constexpr qint64 T0 = 1600001000;

// Outcome of one load: what loadFromProcMetaFile returned, plus the handler's data.
struct Read {
    bool loaded;
    ProcmetaData data;
};

// Writes text as procmeta.json in a new temporary directory and loads it. A failed open is only
// recorded by EXPECT_TRUE, so the load still runs. getData is taken before deleteRecItems runs.
Read readStored(const QByteArray& text) {
    orvtest::TempDir dir{"orv-times"};
    const QString path = QString::fromStdString(dir.file("procmeta.json"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    ProcmetaHandler handler;
    const bool loaded = handler.loadFromProcMetaFile(path, "nohash");
    const ProcmetaData data = handler.getData();
    handler.deleteRecItems();
    return {loaded, data};
}

} // namespace

TEST(StoredTimesTest, TimesOutsideTheirRangeReadAsUnknown) {
    const qint64 unknown = -1;
    // A time of -1 must read as an invalid QDateTime; any other value must equal toSecsSinceEpoch.
    // In the first row duration is stop minus start: 1600004600 - 1600001000 = 3600. Where a time
    // reads as unknown the row expects duration 0. In version-3 rows an absent stop or
    // processDateTime is expected to read as 0, not as unknown.
    const struct {
        const char* document;
        qint64 start, stop, made; // seconds; -1: unknown (a version-1 document may give no "made")
        int duration;
    } cases[] = {
        {R"({"version":3,"start":1600001000,"stop":1600004600,"processDateTime":1600005000})", T0, T0 + 3600,
         T0 + 4000, 3600},
        {R"({"version":3,"start":7e77})", unknown, 0, 0, 0},
        {R"({"version":3,"start":-7e77,"stop":7e77,"processDateTime":1e300})", unknown, unknown, unknown, 0},
        {R"({"version":3,"start":1600001000,"stop":1e10})", T0, unknown, 0, 0},
        {R"({"version":3,"start":-1,"stop":4294967295})", unknown, 4294967295, 0, 0},
        {R"({"version":2,"start":0,"stop":4294967295})", 0, 4294967295, 0, 0}, // longer than an int holds
        {R"({"version":1,"start":-7e77,"stop":1600001000})", unknown, T0, unknown, 0},
        {R"({"version":1,"start":1600001000,"stop":"9e99"})", T0, unknown, unknown, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        WarningLog log;
        const Read r = readStored(c.document);
        ASSERT_TRUE(r.loaded);
        EXPECT_FALSE(r.data.loadFailed);
        // On failure the invalid time is printed, so a wrapped-around value shows up in the
        // message.
        const auto check = [](const QDateTime& t, qint64 expected, const char* which) {
            if (expected == unknown)
                EXPECT_FALSE(t.isValid()) << which << " " << t.toString().toStdString();
            else
                EXPECT_EQ(t.toSecsSinceEpoch(), expected) << which;
        };
        check(r.data.processStart, c.start, "start");
        check(r.data.processStop, c.stop, "stop");
        check(r.data.processDateTime, c.made, "processDateTime");
        EXPECT_EQ(r.data.duration, c.duration);
    }
}

// A stored site whose start lies far outside any range still opens, with the time unknown.
TEST(StoredTimesTest, ASiteWithADamagedStartOpensWithItUnknown) {
    // Collects each box's text and detail instead of showing a dialog, and answers Ok. The text is
    // printed only if the site fails to load.
    struct Quiet : MessageBoxPresenter {
        int execBox(QMessageBox& box) override {
            shown << box.text() + "\n" + box.detailedText();
            return QMessageBox::Ok;
        }
        QStringList shown;
    } boxes;
    // Installed before loading so that any box raised by the loader goes to the collector.
    VtExceptionHandler::setPresenter(&boxes);
    orvtest::ProcessedProject project;
    const QString uuid = orvtest::siteUuid(1);
    ASSERT_TRUE(project.writeMTSite("Damaged", uuid));
    const QString path = project.sitePath(uuid) + "/procmeta.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject document = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    // Only start is replaced; the rest of the written site stays as writeMTSite made it.
    document.insert("start", 7e77);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(document).toJson());
    f.close();

    QList<QSharedPointer<MTProcessSite>> mt;
    QList<QSharedPointer<PNTProcessSite>> pnt;
    ProcessSiteLoader(project.path()).loadSitesOnDisk(mt, pnt);
    // Reset before the assertions, because a failing ASSERT returns while the presenter still
    // points at the local boxes.
    VtExceptionHandler::setPresenter(nullptr);
    ASSERT_EQ(mt.size(), 1) << boxes.shown.join("\n").toStdString();
    EXPECT_EQ(mt.first()->getName(), "Damaged");
    EXPECT_FALSE(mt.first()->getStartTime(Qt::UTC).isValid());
    // The stop comes from the untouched stop field, so the damaged start does not hide it.
    EXPECT_EQ(mt.first()->getStopTime(Qt::UTC).toSecsSinceEpoch(), 1600000000 + 3 * 3600);
}
