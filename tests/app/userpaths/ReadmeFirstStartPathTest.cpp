// The README's first start read as a newcomer follows it: the table that says which demo folder
// holds which station, and the button it tells them to press on the MT recording, are what the
// program shows.
#include "UserPathFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>

#include <map>

namespace userpaths {
namespace {

using ReadmeFirstStart = UserPath;

QString readme() {
    QFile f(QStringLiteral(ORV_README));
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

// The section between "## First start" and the next heading.
QString firstStart() {
    const QString text = readme();
    const int from = text.indexOf("## First start");
    const int to = text.indexOf("\n## ", from + 1);
    return from < 0 ? QString() : text.mid(from, to < 0 ? -1 : to - from);
}

// The station the receiver wrote into the folder's metadata, read here from the file itself.
QString stationWritten(const std::string& folder) {
    QFile f(qs(folder) + "/recmeta.json");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value("layout").toObject().value("Station_Name").toString();
}

TEST_F(ReadmeFirstStart, NamesTheStationOfEveryDemoFolder) {
    const QString section = firstStart();
    ASSERT_FALSE(section.isEmpty());
    // Rows "| `folder` | stations |".
    std::map<QString, QString> rows;
    const QRegularExpression row(QStringLiteral("^\\s*\\|\\s*`([^`]+)`\\s*\\|([^|]*)\\|"),
                                 QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(section); it.hasNext();) {
        const auto m = it.next();
        rows[m.captured(1)] = m.captured(2);
    }
    ASSERT_EQ(rows.size(), demo().recordings().size());
    for (const std::string& folder : demo().recordings()) {
        const QString name = QDir(qs(folder)).dirName();
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(rows.count(name), 1u) << "the README does not list the folder";
        const QString station = stationWritten(folder);
        ASSERT_FALSE(station.isEmpty());
        EXPECT_TRUE(rows[name].contains(QRegularExpression("\\b" + station + "\\b"))) << rows[name].toStdString();
    }
}

TEST_F(ReadmeFirstStart, TheButtonItNamesOnTheMtRecordingIsTheOneTheLayoutPaneShows) {
    const QRegularExpression step(QStringLiteral("select MT01 in the library, \\*\\*([^*]+)\\*\\* in the layout pane"));
    const auto named = step.match(firstStart());
    ASSERT_TRUE(named.hasMatch()) << "the README's MT step is not found";

    const auto window = importIntoNewProject("README route", {demo().mtLocal, demo().mtRemote, demo().calibration}, 2);
    ASSERT_NE(window, nullptr);
    window->show();
    const QModelIndex mt01 = window->recordingModel()->recIndex(QDir(qs(demo().mtLocal)).dirName());
    ASSERT_TRUE(mt01.isValid());
    window->layoutPanel()->setRecording(QPersistentModelIndex(mt01));
    auto* process = window->layoutPanel()->findChild<QPushButton*>("buttonProcess");
    ASSERT_NE(process, nullptr);
    EXPECT_TRUE(process->isVisible());
    EXPECT_EQ(process->text().remove('&').toStdString(), named.captured(1).toStdString());
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
