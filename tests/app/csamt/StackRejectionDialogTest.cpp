// The stack editor on a real CSAMT site over a half-space: what the user sees on opening, the
// road of one rejected stack (button, colours, average, result, undo), workbench creation and
// the mask file written on closing.
#include "HalfSpaceFixture.h"

#include "csamt/CSAMTProcessOutput.h"
#include "csamt/StackRejectionDialog.h"
#include "csamt/StackRejectionModel.h"
#include "csamt/VtStackedAvgPlot.h"
#include "plots/VtTimeSeriesPlot.h"
#include "support/ModalDriver.h"
#include "vtlib/base/VtException.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <memory>

using namespace csamttest;

namespace {

// The two colours the stack combo takes for an accepted and for a rejected stack. The model test
// expects the same RGB values from the stack rows' BackgroundRole. They are kept as name()
// strings, for example "#adebad" for the green, because background() compares them with text cut
// out of a style sheet.
const QString kGreen = QColor(173, 235, 173).name();
const QString kRed = QColor(235, 173, 173).name();

// Ten stacks at 8 Hz and ten at 64 Hz; the first 8 Hz stack carries three times the E field.
struct EditorFixture {
    HalfSpace survey;
    QSharedPointer<CSAMTProcessSite> site;

    EditorFixture() {
        survey.writeStacks({8, 64}, 10, 0, 3.0);
        site = survey.site();
    }
    // Workbench id 0 is "Unedited", so the default opens the editor with no workbench selected for
    // editing.
    std::unique_ptr<StackRejectionDialog> open(unsigned wb = 0) {
        return std::make_unique<StackRejectionDialog>(site, wb);
    }
};

// findChild looks widgets up by objectName. The tests use the result without a null check, so
// every name passed here must match an object name in the dialog.
QPushButton* button(QDialog& d, const char* name) { return d.findChild<QPushButton*>(name); }
QComboBox* combo(QDialog& d, const char* name) { return d.findChild<QComboBox*>(name); }

// Scans the frequencies of workbench wb's output for one within 1e-6 of f and returns rhoXY at the
// same index. The -1 returned when no frequency matches can never pass the checks near 100.
double rhoAt(CSAMTProcessSite& site, unsigned wb, double f) {
    const CSAMTProcessOutput* out = site.getOutputByID(wb);
    for (int i = 0; i < out->frequencies.size(); ++i)
        if (std::abs(out->frequencies[i] - f) < 1e-6)
            return out->rhoXY[i];
    return -1;
}

// Takes the text after the first "background-color: " up to the next ';'. For a sheet holding
// "background-color: #adebad;" it gives "#adebad". A sheet without that phrase gives an empty
// string, which never equals either colour.
QString background(QDialog& d) {
    const QString sheet = combo(d, "stackSelectionCombo")->styleSheet();
    return sheet.section("background-color: ", 1).section(';', 0, 0);
}

} // namespace

TEST(StackRejectionDialog, OpensOnUneditedWithEditingDisabled) {
    EditorFixture f;
    auto d = f.open(0);
    EXPECT_EQ(combo(*d, "wbCombo")->currentText(), "Unedited");
    for (const char* name : {"removeWBBtn", "rejectStackBtn", "viewLogBtn"})
        EXPECT_FALSE(button(*d, name)->isEnabled()) << name;
    EXPECT_EQ(button(*d, "rejectStackBtn")->text(), "Reject Stack");
    EXPECT_EQ(background(*d), kGreen);
    // Two frequencies with ten stacks each give 20 entries, one per stack.
    EXPECT_EQ(combo(*d, "stackSelectionCombo")->count(), 20);
    EXPECT_EQ(d->windowTitle(), "Stack Rejection - " + f.site->getSiteName() + " - E1 dipole");
    EXPECT_FALSE(d->averagePlot()->values().isEmpty());

    // Neither end wraps around.
    QTest::mousePress(button(*d, "prevStackBtn"), Qt::LeftButton);
    EXPECT_EQ(combo(*d, "stackSelectionCombo")->currentIndex(), 0);
    combo(*d, "stackSelectionCombo")->setCurrentIndex(19);
    QTest::mousePress(button(*d, "nextStackBtn"), Qt::LeftButton);
    EXPECT_EQ(combo(*d, "stackSelectionCombo")->currentIndex(), 19);
    QTest::mousePress(button(*d, "prevStackBtn"), Qt::LeftButton);
    EXPECT_EQ(combo(*d, "stackSelectionCombo")->currentIndex(), 18);
}

TEST(StackRejectionDialog, RejectingTheOddStackMendsTheResultAndUndoRevertsIt) {
    EditorFixture f;
    StackRejectionModel* model = f.site->getMaskModel(CsamtE);
    // Three workbenches are created before opening, so the next id is 4. The name "Workbench 4"
    // and the current id below are both checked against that id.
    for (int i = 1; i <= 3; ++i)
        model->createWorkbench(QString("Old %1").arg(i), model->key());
    ASSERT_EQ(model->nextWorkbenchId(), 4u);
    auto d = f.open(0);

    {
        ModalDriver driver;
        // The handler matches the visible "Create Workbench" input box that addWBBtn opens and
        // accepts it without typing. The name the dialog proposes is therefore kept.
        driver.then([](QWidget* w) { return qobject_cast<QInputDialog*>(w) && w->isVisible(); },
                    [](QWidget* w) {
                        auto* in = qobject_cast<QInputDialog*>(w);
                        EXPECT_EQ(in->windowTitle(), "Create Workbench");
                        in->accept();
                    });
        QTest::mousePress(button(*d, "addWBBtn"), Qt::LeftButton);
        // done() returning true shows that the handler actually ran during the button press.
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(combo(*d, "wbCombo")->currentText(), "Workbench 4");
    // The new workbench is appended as the last combo entry and becomes current, which is what
    // enables rejectStackBtn.
    EXPECT_EQ(combo(*d, "wbCombo")->currentIndex(), combo(*d, "wbCombo")->count() - 1);
    const unsigned wb = model->getCurrentWBID();
    EXPECT_EQ(wb, 4u);
    EXPECT_TRUE(button(*d, "rejectStackBtn")->isEnabled());

    const double before = rhoAt(*f.site, wb, 8.0);
    // With one tripled stack among ten, the averaged 8 Hz field is larger, so rho lies more than 5
    // away from the 100 that clean data give.
    EXPECT_GT(std::abs(before - 100.0), 5.0) << before;
    // Keeps the average curve that still includes the tripled stack, for the ratio checks after
    // rejecting and after undoing.
    const QVector<double> oddAverage = d->averagePlot()->values();

    // The stack combo starts at row 0, the tripled 8 Hz stack, so that is the stack this press
    // rejects.
    QTest::mousePress(button(*d, "rejectStackBtn"), Qt::LeftButton);
    EXPECT_EQ(button(*d, "rejectStackBtn")->text(), "Accept Stack");
    EXPECT_EQ(background(*d), kRed);
    // Each workbench has its own undo stack. The single entry here is the toggle that was just
    // made.
    QUndoStack* undo = model->undoStackOf(wb);
    ASSERT_NE(undo, nullptr);
    ASSERT_EQ(undo->count(), 1);
    EXPECT_TRUE(undo->text(0).startsWith("REJECTED: ")) << undo->text(0).toStdString();
    // Rho falls back near 100 after rejection, so the result is recomputed as soon as a stack is
    // toggled.
    EXPECT_NEAR(rhoAt(*f.site, wb, 8.0), 100.0, 1.0);
    const QVector<double> mended = d->averagePlot()->values();
    ASSERT_EQ(mended.size(), oddAverage.size());
    // Nine equal stacks instead of ten with one tripled: the peak drops by 12/10 * 9/9.
    const auto peak = [](const QVector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    EXPECT_NEAR(peak(oddAverage) / peak(mended), 1.2, 0.01);

    // Undo through the dialog's action reverts everything together: the button text, the combo
    // colour, the model's flag for row 0 and the average curve, which matches the tripled one to
    // 1e-9.
    d->undoAction()->trigger();
    EXPECT_EQ(button(*d, "rejectStackBtn")->text(), "Reject Stack");
    EXPECT_EQ(background(*d), kGreen);
    EXPECT_TRUE(model->index(0, StackRejectionModel::StackAccepted, model->getCurrentWBIndex(0)).data().toBool());
    EXPECT_NEAR(peak(d->averagePlot()->values()) / peak(oddAverage), 1.0, 1e-9);
}

TEST(StackRejectionDialog, RejectingEveryStackOfAFrequencyEmptiesItsAverage) {
    EditorFixture f;
    StackRejectionModel* model = f.site->getMaskModel(CsamtE);
    // The workbench is created before the dialog opens, and the dialog opens on it, so it is
    // current and editing is enabled from the start.
    const int id = model->createWorkbench("all64", model->key());
    auto d = f.open(unsigned(id));
    QComboBox* stacks = combo(*d, "stackSelectionCombo");
    // Rows 10 to 19 are the ten 64 Hz stacks. Each press adds one undo entry, ten in all.
    for (int row = 10; row < 20; ++row) {
        stacks->setCurrentIndex(row);
        QTest::mousePress(button(*d, "rejectStackBtn"), Qt::LeftButton);
    }
    EXPECT_EQ(model->undoStackOf(unsigned(id))->count(), 10);
    const QModelIndex wb = model->getCurrentWBIndex(0);
    // Only rows below 10, the 8 Hz stacks, stay accepted.
    for (int row = 0; row < 20; ++row)
        EXPECT_EQ(model->index(row, StackRejectionModel::StackAccepted, wb).data().toBool(), row < 10) << row;

    // Removing the workbench returns to "Unedited".
    QTest::mousePress(button(*d, "removeWBBtn"), Qt::LeftButton);
    EXPECT_EQ(combo(*d, "wbCombo")->currentText(), "Unedited");
    EXPECT_FALSE(button(*d, "rejectStackBtn")->isEnabled());
}

TEST(StackRejectionDialog, ClosingSavesTheMaskAndReportsBothWorkbenches) {
    EditorFixture f;
    StackRejectionModel* model = f.site->getMaskModel(CsamtE);
    const int first = model->createWorkbench("first", model->key());
    const int second = model->createWorkbench("second", model->key());
    // The mask file is removed first, so its existence at the end comes only from closing the
    // dialog.
    const QString mask = model->maskFilePath();
    QFile::remove(mask);
    auto d = f.open(unsigned(first));
    // Choosing "second" in the workbench combo by its text must make it the model's current
    // workbench.
    combo(*d, "wbCombo")->setCurrentIndex(combo(*d, "wbCombo")->findText("second"));
    ASSERT_EQ(model->getCurrentWBID(), unsigned(second));

    // A list of other sites leaves the result plot alone.
    QSignalSpy closing(d.get(), &StackRejectionDialog::editorClosing);
    d->refreshFreqResultPlot({"someone_else"});
    d->close();
    // The signal count is checked only after the dialog is destroyed, so closing and destroying
    // together must emit editorClosing exactly once.
    d.reset();
    ASSERT_EQ(closing.count(), 1);
    // The signal carries one fingerprint per workbench used during the session, first then second,
    // each paired with the site's uuid.
    EXPECT_EQ(closing[0][0].value<SiteFingerprint>(), (SiteFingerprint{f.site->getUuid(), quint32(first)}));
    EXPECT_EQ(closing[0][1].value<SiteFingerprint>(), (SiteFingerprint{f.site->getUuid(), quint32(second)}));
    EXPECT_TRUE(QFile::exists(mask));
}

namespace {
class SiteWithoutModel : public CSAMTProcessSite {
public:
    using CSAMTProcessSite::CSAMTProcessSite;
    // The site answers every component with no mask model, so the dialog has no electric model to
    // edit.
    StackRejectionModel* getMaskModel(ProcessingComponents) override { return nullptr; }
};
} // namespace

TEST(StackRejectionDialog, ASiteWithoutAnElectricModelIsRefusedAfterItsReadersOpened) {
    EditorFixture f;
    // The site is built on the same project path, with metadata taken from recording rows 0 and 1
    // of the survey.
    auto site = QSharedPointer<SiteWithoutModel>::create(f.survey.project.sitePath(),
                                                         csamtMetadata(f.survey.rec, f.survey.rec.row(0),
                                                                       f.survey.rec, f.survey.rec.row(1)));
    ASSERT_FALSE(site->getDataPath(CsamtE).empty()) << "the readers open before the model is asked";
    // The constructor must throw a VtException. Reaching FAIL means nothing was thrown, and any
    // other exception type escapes the catch and fails the test.
    try {
        StackRejectionDialog d(site, 0);
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(QString::fromStdString(e.message), "The selected site does not contain valid data");
        EXPECT_EQ(int(e.type), 13);
    }
}

// Saves the editor for a look under a real display: ORV_SCREENSHOT_DIR=<folder>.
TEST(StackRejectionDialog, ScreenshotWhenAsked) {
    // The test is skipped unless the variable names a folder. Otherwise it shows the dialog,
    // rejects the current stack, and waits 300 ms with qWait so events are processed before
    // grabbing.
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "ORV_SCREENSHOT_DIR not set";
    EditorFixture f;
    StackRejectionModel* model = f.site->getMaskModel(CsamtE);
    const int id = model->createWorkbench("Workbench 1", model->key());
    auto d = f.open(unsigned(id));
    d->show();
    QTest::mousePress(button(*d, "rejectStackBtn"), Qt::LeftButton);
    QTest::qWait(300);
    d->grab().save(folder + "/stack-rejection-dialog.png");
}
