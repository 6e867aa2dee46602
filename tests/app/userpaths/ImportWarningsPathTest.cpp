// Path of imports the program refuses in part: the import's warnings box says what happened to
// each folder and what to do instead.
#include "UserPathFixture.h"

#include "recordings/RecordingModel.h"
#include "support/SyntheticRecording.h"
#include "windows/ProjectWindow.h"

namespace userpaths {
namespace {

using ImportWarningsPath = UserPath;

// The folder the demo writes is refused, with the advice to choose the recording folders inside it.
TEST_F(ImportWarningsPath, AFolderOfRecordingFoldersIsRefusedWithAdvice) {
    ProjectWindow window(newProject("Survey W"));
    const QString parent = qs(demo().receiverData);
    dialogAnswers << QStringList{parent};
    window.addDataProject();
    ASSERT_TRUE(waitForCopies());
    EXPECT_EQ(window.recordingModel()->rowCount(), 0);

    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The advice is in the box's text, not only behind Show Details.
    const QString text = boxes.boxes[0].text;
    EXPECT_TRUE(
        text.contains("The folder " + parent + " (holds 7 recording folders) is not a recording itself"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Select the recording folders inside it instead")) << text.toStdString();
    const QString details = boxes.boxes[0].details;
    EXPECT_TRUE(details.contains("hold recording folders")) << details.toStdString();
    EXPECT_TRUE(details.contains("Select the recording folders inside them")) << details.toStdString();
    EXPECT_TRUE(details.contains(parent + " (holds 7 recording folders)")) << details.toStdString();
    EXPECT_FALSE(details.contains("do not contain a valid recording")) << details.toStdString();
}

// A channel map longer than any receiver's is refused: the recording comes in without channels,
// and the warnings box names it with the reason.
TEST_F(ImportWarningsPath, ARefusedChannelMapIsListedWithItsRecordingAndReason) {
    const QString card = home("card");
    QDir().mkpath(card);
    orvtest::SyntheticRecording rec(card.toStdString());
    rec.instrumentId = "10260";
    rec.start = 1718200000;
    rec.durationSeconds = 60;
    rec.addStandardMTChannels();
    rec.editRecmeta = [](nlohmann::json& j) {
        nlohmann::json& mapping = j["channel_map"]["mapping"];
        for (int idx = static_cast<int>(mapping.size()); idx < 9; ++idx)
            mapping.push_back({{"tag", "X" + std::to_string(idx)}, {"idx", idx}});
    };
    const QString source = qs(rec.write());

    ProjectWindow window(newProject("Survey M"));
    dialogAnswers << QStringList{source};
    window.addDataProject();
    ASSERT_TRUE(waitForCopies());
    ASSERT_TRUE(waitUntil([&] { return window.recordingModel()->rowCount() == 1; }));
    EXPECT_EQ(window.recordingModel()->rowCount(window.recordingModel()->index(0, 0)), 0);

    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.empty(); }));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const QString details = boxes.boxes[0].details;
    const QString copy = window.projectPath() + "/" + QDir(source).dirName();
    EXPECT_TRUE(details.contains("channel maps of the following recordings were refused")) << details.toStdString();
    EXPECT_TRUE(details.contains(copy + ": The recording metadata lists more channels than any receiver has (9, "))
        << details.toStdString();
}

} // namespace
} // namespace userpaths
