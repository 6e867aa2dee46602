// The notes a user types for a processed MT site stay what they typed in a "Full JSON" export
// beside the program's own lines, and through the EDI merger, also for a file of the previous
// release, whose lines came after the document.
#include "MergerSteps.h"
#include "MtSiteExports.h"
#include "SiteTreeClick.h"
#include "UserPathFixture.h"

#include "common/VtMessageWidget.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "sites/DialogProcessSite.h"
#include "sites/MTProcessSite.h"
#include "support/ValueBlocks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>

namespace userpaths {
namespace {

using orvtest::blockValues;

class MtJsonNotesPath : public UserPath {
protected:
    void TearDown() override {
        delete main;
        UserPath::TearDown();
    }

    // Tools > EDI Merger: A over B at the split; the merged text.
    QString mergeWithTool(const QString& a, const QString& b, double split) {
        const QString merged = a + ".merged.edi";
        userpaths::mergeWithTool(main, dialogAnswers, a, b, split, merged);
        return readText(merged);
    }

    ManageMainWindow* main = nullptr;
};

QString infoOf(const QString& edi) {
    const int at = edi.indexOf(">INFO");
    return at < 0 ? QString() : edi.mid(at, edi.indexOf(">=DEFINEMEAS") - at);
}

// The object of a JSON information block, which is nothing but the document, its characters
// counted in MAXINFO.
QJsonObject jsonInfo(const QString& edi) {
    const QString block = infoOf(edi);
    const int maxInfo = QRegularExpression("^>INFO +MAXINFO=(\\d+)\n").match(block).captured(1).toInt();
    const QString text = block.mid(block.indexOf('\n') + 1).trimmed() + "\n";
    EXPECT_EQ(maxInfo, text.size()) << block.toStdString();
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    EXPECT_TRUE(document.isObject()) << block.toStdString();
    return document.object();
}

void writeText(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

TEST_F(MtJsonNotesPath, TypedNotesStayThroughTheJsonExportAndTheMergerOfEitherLayout) {
    ProjectWindow* page = processDemoMt(main, "Json notes", {"MT01 notes"});
    ASSERT_NE(page, nullptr);
    ProjectWindow& window = *page;
    const QSharedPointer<MTProcessSite> site = window.getAvailableMTSites().first();

    // The site's row clicked on the Processed MT Data page, its notes typed in the site panel
    // and saved with the panel's bar.
    window.setCurrentTab(ProjectWindow::ProcessedMTTab);
    ProcessSiteTab* tab = window.getMTSiteTab();
    clickSiteRow(tab, window.processDataModel(), site->getUuid());
    DialogProcessSite* panel = tab->sitePanel();
    auto* notes = panel->findChild<QTextEdit*>("txtNotes");
    ASSERT_TRUE(waitUntil([&] { return notes->isEnabled(); }, 10000));
    notes->setFocus();
    QTest::keyClicks(notes, "Fence 40 m north of Ex.");
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, "\"Gate\" locked; key at the farm");
    panel->findChild<VtMessageWidget*>("messageSave")->buttonForRole(VtMessageWidget::AcceptRole)->click();
    const QString typed = "Fence 40 m north of Ex.\n\"Gate\" locked; key at the farm";
    ASSERT_EQ(site->getNotes(), typed);

    // File > Export, MT exchange, EDI, "INFO layout:" Full JSON.
    const std::map<QString, QString> files = MtSiteExports(dialogAnswers).edi(window, 1);
    ASSERT_EQ(files.size(), 1u);
    const QString edi = files.begin()->second;
    const QJsonObject info = jsonInfo(edi);
    EXPECT_EQ(info.value("notes"), QJsonValue(typed)) << infoOf(edi).toStdString();
    // The demo's lowest frequencies rest on too few windows: the program's line names them.
    const QJsonArray program = info.value("processing_notes").toArray();
    ASSERT_EQ(program.size(), 1) << infoOf(edi).toStdString();
    const QString leftOut = program.at(0).toString();
    EXPECT_TRUE(QRegularExpression("^LEFT OUT: [^H]+ Hz, whose impedances rest on too few windows to give an "
                                   "error$")
                    .match(leftOut)
                    .hasMatch())
        << leftOut.toStdString();

    // The export merged with itself at its middle frequency.
    const std::vector<double> freq = blockValues(edi, ">FREQ");
    ASSERT_GT(freq.size(), 20u);
    const double split = freq[freq.size() / 2];
    orvtest::TempDir dir("orv_json_notes");
    const QString exported = QString::fromStdString(dir.path()) + "/site.edi";
    writeText(exported, edi);
    const QJsonObject merged = jsonInfo(mergeWithTool(exported, exported, split));
    EXPECT_EQ(merged.value("notes"), QJsonValue(typed));
    EXPECT_EQ(merged.value("processing_notes").toArray(), program);

    // The same file as the previous release wrote it: the document with the user's notes, its
    // own lines after it; B also merged before, with a warning and a rotation change.
    QJsonObject document = info;
    document.remove("processing_notes");
    const QString json = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
    const auto previous = [&](const QStringList& lines) {
        QString block = ">INFO  MAXINFO=" + QString::number(json.size()) + "\n" + json + "\n";
        for (const QString& line : lines)
            block += "    " + line + "\n";
        return QString(edi).replace(infoOf(edi), block + "\n");
    };
    const QString warning = "WARNING: old.edi (below 0.001 Hz): Errors too narrow";
    const QString rotation = "ROTATION: The rotation changes at 0.001 Hz: the frequencies from new.edi are "
                             "at 0 degrees, those from old.edi at 90 degrees.";
    const QString previousA = QString::fromStdString(dir.path()) + "/previous-a.edi";
    const QString previousB = QString::fromStdString(dir.path()) + "/previous-b.edi";
    writeText(previousA, previous({leftOut}));
    writeText(previousB, previous({warning, rotation, leftOut}));
    const QJsonObject fromPrevious = jsonInfo(mergeWithTool(previousA, previousB, split));
    EXPECT_EQ(fromPrevious.value("notes"), QJsonValue(typed));
    // B's warning, named with the file it came from; the left-out frequencies once, from B's side.
    const QJsonArray expected{"WARNING: previous-b.edi (below " + QString::number(split, 'g', 6) +
                                  " Hz): old.edi (below 0.001 Hz): Errors too narrow",
                              leftOut};
    EXPECT_EQ(fromPrevious.value("processing_notes").toArray(), expected)
        << QJsonDocument(fromPrevious).toJson().toStdString();
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
