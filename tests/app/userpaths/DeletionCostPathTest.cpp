// Deleting a recording from the library, as the user does it on the timeline: before the user
// confirms, the question says what goes with each kind of recording besides its data.
#include "TimelineClick.h"
#include "UserPathFixture.h"

#include "recordings/RecordingModel.h"

#include <QMessageBox>

namespace userpaths {
namespace {

using DeletionCostPath = UserPath;

// The confirmation of a Delete pressed on the recording's bar, answered No.
QString confirmationOf(ProjectWindow& window, const QString& id) {
    clickBar(&window, id);
    if (::testing::Test::HasFatalFailure())
        return "not selected";
    QString text;
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                [&](QWidget* w) {
                    auto* box = static_cast<QMessageBox*>(w);
                    text = box->windowTitle() + "|" + box->text();
                    orvtest::pictureWhenAsked(box, "delete-confirmation-" + id);
                    box->button(QMessageBox::No)->click();
                });
    QTest::keyClick(window.timeline(), Qt::Key_Delete);
    EXPECT_TRUE(driver.done()) << "no confirmation was asked";
    return text;
}

TEST_F(DeletionCostPath, TheConfirmationSaysWhatDeletingEachKindOfRecordingRemoves) {
    const auto window = importIntoNewProject(
        "Delete costs", {demo().mtLocal, demo().csamt, demo().csamtTx, demo().tdem, demo().calibration}, 4);
    ASSERT_NE(window, nullptr);
    window->resize(1366, 768);
    window->show();

    const QString layoutEdits = "the edits made to it in the layout pane";
    const QString untouched = "The receiver's own folder is not touched";
    const QString mtResults = "MT and PNT results already processed from it stay in the project";
    const QString csamtSites = "all its processed CSAMT sites with their stack masks";
    const QString tdemMasks = "the stack masks of its TDEM sites";
    const QString txSite = "its transmitter site with its stack masks";
    const struct {
        std::string folder;
        QString told;
        QStringList notTold;
    } cases[] = {
        {demo().mtLocal, mtResults, {csamtSites, tdemMasks, txSite}},
        {demo().csamt, csamtSites, {mtResults, tdemMasks, txSite}},
        {demo().tdem, tdemMasks, {mtResults, csamtSites, txSite}},
        {demo().csamtTx, txSite, {mtResults, csamtSites, tdemMasks}},
    };
    for (const auto& c : cases) {
        const QString id = QDir(qs(c.folder)).dirName();
        SCOPED_TRACE(id.toStdString());
        const QString text = confirmationOf(*window, id);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(text.startsWith("Confirm Delete|")) << text.toStdString();
        for (const QString& phrase : {layoutEdits, c.told, untouched})
            EXPECT_TRUE(text.contains(phrase)) << "not told: " << phrase.toStdString() << "\n"
                                               << text.toStdString();
        for (const QString& phrase : c.notTold)
            EXPECT_FALSE(text.contains(phrase)) << "told: " << phrase.toStdString() << "\n"
                                                << text.toStdString();
        EXPECT_TRUE(window->recordingModel()->recIndex(id).isValid()) << "No deleted the recording";
    }
    EXPECT_TRUE(boxes.noneShown());
}

} // namespace
} // namespace userpaths
