/*
 * Drives TDEMStackRejectionDialog over sites made by TDEMSiteController and checks its buttons,
 * combos, titles and plots against the site's StackRejectionModel. The fixture builds a site from
 * a loaded TDEM recording, optionally linked to a JEX recording. It can also add an "Edited"
 * workbench with chosen stacks rejected before the dialog opens on a given workbench id. Widgets
 * are found by object name, and ModalDriver answers the boxes and dialogs that button presses
 * raise. Stack edits go through the model's undo stacks, so tests check that undo, redo and
 * edit-log picks keep the count, curves and button text in step.
 */
#include "tdem/TDEMStackRejectionDialog.h"
#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMSiteController.h"

#include "csamt/StackRejectionModel.h"
#include "plots/SpecialCheckboxLegendItem.h"
#include "plots/VtMultiStackedAvgPlot.h"
#include "plots/VtSinglePlot.h"
#include "vtlib/base/VtException.h"

#include "support/ModalDriver.h"

#include "TdemFixtures.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <QUndoView>

#include <memory>

using namespace tdemtest;
using SitePtr = QSharedPointer<TDEMProcessSite>;
using Dialog = TDEMStackRejectionDialog;

namespace {

const uint32_t kT0 = 1600000000u;

class TdemStackDialogTest : public TdemProject {
protected:
    // When jexRow is given, the recording is linked before generation so the site includes the
    // transmitter channel. The fixture expects one site and returns null if none was made.
    SitePtr site(const QModelIndex& row, const QModelIndex& jexRow = {}) {
        if (jexRow.isValid())
            link(row, jexRow);
        const auto list = controller.generateSites(row);
        EXPECT_EQ(list.size(), 1);
        return list.value(0);
    }
    // A site of `count` stacks with a workbench (id 1) in which the given rows are rejected.
    SitePtr siteWithRejected(unsigned count, std::initializer_list<int> rejected, const TdemLayout& layout = {}) {
        SitePtr s = site(load(tdem("S1", kT0, layout, count)));
        StackRejectionModel* m = s->getStackMaskModel(TdemChan);
        // The new workbench takes the next id, 1 here, since only workbench 0 exists before it.
        const int wb = m->createWorkbench("Edited", m->key());
        // The new workbench is current while its flags are written, and workbench 0 is restored
        // afterwards, so the dialog's starting workbench comes only from its constructor argument.
        m->setCurrentWBIndex(m->indexByID(unsigned(wb), 0));
        for (int row : rejected)
            m->setData(m->index(row, StackRejectionModel::StackAccepted, m->indexByID(unsigned(wb), 0)), false);
        m->setCurrentWBIndex(m->indexByID(0, 0));
        return s;
    }
    std::unique_ptr<Dialog> open(const SitePtr& s, unsigned wb) {
        auto d = std::make_unique<Dialog>(s, wb, &parent);
        return d;
    }
    template <class T>
    static T* child(QWidget* d, const char* name) {
        // A missing child is reported as a non-fatal failure that names the object, and null is
        // still returned.
        T* w = d->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QString resultsTitle(QWidget* d) { return child<QGroupBox>(d, "resultsGroupbox")->title(); }
    static QPushButton* button(QWidget* d, const char* name) { return child<QPushButton>(d, name); }
    static QComboBox* combo(QWidget* d, const char* name) { return child<QComboBox>(d, name); }
    // Legend texts of the visible curves of a results plot.
    static QStringList visibleCurves(VtMultiStackedAvgPlot* plot) {
        QStringList out;
        // Hidden legend items are skipped, so only the curves the plot shows are listed.
        for (SpecialCheckboxLegendItem* item : plot->curveItems)
            if (item->visible())
                out << item->text;
        return out;
    }
    static bool accepted(StackRejectionModel* m, int row) {
        // Reads the flag under the current workbench, so it follows whichever workbench the dialog
        // has made current.
        return m->index(row, StackRejectionModel::StackAccepted, m->getCurrentWBIndex(0)).data().toBool();
    }

    QWidget parent;
    TDEMSiteController controller{&model, &sites};
};

} // namespace

// Workbench 0 is read-only: only the all-stacks curves, the form's results title, and texts from
// the schedule's first frequency and the recording's instrument and channel.
TEST_F(TdemStackDialogTest, OpensReadOnlyOnTheUneditedWorkbench) {
    TdemLayout layout;
    // The combo and the curve labels are expected to show the first schedule entry, 0.125.
    layout.schedule = {0.125f, 4.0f};
    SitePtr s = site(load(tdem("S1", kT0, layout, 10)));
    auto d = open(s, 0);
    EXPECT_FALSE(button(d.get(), "removeWBBtn")->isEnabled());
    EXPECT_FALSE(button(d.get(), "rejectStackBtn")->isEnabled());
    EXPECT_FALSE(button(d.get(), "viewLogBtn")->isEnabled());
    EXPECT_EQ(resultsTitle(d.get()), "Results");
    // On workbench 0 only the all-stacks average and the gate markers are visible, and the edited
    // curve stays hidden.
    EXPECT_EQ(visibleCurves(d->waveformResultsPlot()), (QStringList{"0.125Hz Bz All Stacks", "Time Gates"}));
    EXPECT_EQ(visibleCurves(d->decayResultsPlot()), QStringList{"0.125Hz Bz All Stacks"});
    EXPECT_FALSE(d->waveformResultsPlot()->gateLines.isEmpty());
    EXPECT_EQ(d->windowTitle(), "Stack Rejection - S1 - H1");
    EXPECT_EQ(combo(d.get(), "freqCombo")->currentText(), "0.125 Hz");
    // Stack labels are one-based, so the first of ten shows as 1/10.
    EXPECT_EQ(combo(d.get(), "stackSelectionCombo")->currentText(), "Stack 1/10");
    // No transmitter recording: the two-line warning; the title still follows the stack.
    EXPECT_TRUE(d->transmitterPlot()->noDataLabel->visible());
    EXPECT_EQ(d->transmitterPlot()->noDataLabel->text(), "No Transmitter\nWaveform Available");
    EXPECT_EQ(d->transmitterPlot()->title->text(), "Transmitter Waveform Stack Bz Stack 1/10");
    EXPECT_EQ(d->rawWaveformPlot()->plot->graphCount() > 0, true);

    // Another workbench and back: the count names the total twice.
    StackRejectionModel* m = d->model();
    m->createWorkbench("W", m->key());
    combo(d.get(), "wbCombo")->setCurrentIndex(1);
    EXPECT_TRUE(button(d.get(), "rejectStackBtn")->isEnabled());
    combo(d.get(), "wbCombo")->setCurrentIndex(0);
    EXPECT_EQ(resultsTitle(d.get()), "Results (Currently using 10/10 stacks)");
}

TEST_F(TdemStackDialogTest, EmptyScheduleShowsNoFrequency) {
    // An empty layout has no schedule, so the frequency combo is empty and the curve labels lose
    // their frequency prefix.
    SitePtr s = site(load(tdem("S1", kT0, {}, 4)));
    auto d = open(s, 0);
    EXPECT_EQ(combo(d.get(), "freqCombo")->count(), 0);
    EXPECT_EQ(d->frequencyText(), "");
    EXPECT_EQ(d->waveformResultsPlot()->curveItems.first()->text, "Bz All Stacks");
    EXPECT_EQ(d->waveformResultsPlot()->curveItems.last()->text, "Bz Edited");
}

TEST_F(TdemStackDialogTest, OpensOnAnEditedWorkbenchWithItsCountAndRedCurves) {
    // Forty stacks with rows 3, 7 and 30 rejected on workbench 1 give 40 - 3 = 37 in the count.
    SitePtr s = siteWithRejected(40, {3, 7, 30});
    auto d = open(s, 1);
    EXPECT_EQ(resultsTitle(d.get()), "Results (Currently using 37/40 stacks)");
    EXPECT_EQ(d->rejectedCount(), 3);
    // In both result plots the last legend item, the edited average, is visible, red and
    // non-empty.
    for (VtMultiStackedAvgPlot* plot : {d->waveformResultsPlot(), d->decayResultsPlot()}) {
        ASSERT_TRUE(plot->curveItems.last()->visible());
        EXPECT_EQ(plot->curveItems.last()->text, "Bz Edited");
        EXPECT_EQ(plot->curveItems.last()->graph->pen().color(), QColor(Qt::red));
        EXPECT_FALSE(plot->curveItems.last()->graph->data()->isEmpty());
    }
    EXPECT_TRUE(button(d.get(), "removeWBBtn")->isEnabled());
    EXPECT_EQ(combo(d.get(), "wbCombo")->currentText(), "Edited");
}

// The button and the combo follow the current stack; undo and redo restore flag, count, curves
// and button; the last accepted stack cannot be rejected.
TEST_F(TdemStackDialogTest, TogglingUndoRedoAndTheLastAcceptedStack) {
    // Three stacks with row 1 already rejected, so 2/3 are accepted at the start.
    SitePtr s = siteWithRejected(3, {1});
    auto d = open(s, 1);
    StackRejectionModel* m = d->model();
    QPushButton* reject = button(d.get(), "rejectStackBtn");
    QComboBox* stacks = combo(d.get(), "stackSelectionCombo");
    EXPECT_EQ(reject->text(), "Reject Stack");
    // The combo's style-sheet colour marks the current stack's state, and it must change once
    // stack 1 is rejected.
    EXPECT_TRUE(stacks->styleSheet().contains("#adebad")) << stacks->styleSheet().toStdString();
    // Copies the decay plot's y values so the states before and after undo can be compared
    // exactly.
    const auto editedDecay = [&d] {
        const QVector<double>& y = d->decayResultsPlot()->yValues;
        return std::vector<double>(y.cbegin(), y.cend());
    };
    const std::vector<double> twoStacks = editedDecay();
    ASSERT_FALSE(twoStacks.empty());

    // Each toggle must trigger exactly one recomputation on the site.
    const int computed = s->computationCount();
    // Rejecting row 0 leaves only row 2 accepted: 1/3.
    emit reject->pressed(); // stack 1 rejected: one accepted left
    EXPECT_EQ(s->computationCount(), computed + 1);
    EXPECT_FALSE(accepted(m, 0));
    EXPECT_EQ(reject->text(), "Accept Stack");
    EXPECT_TRUE(stacks->styleSheet().contains("#ebadad"));
    EXPECT_EQ(resultsTitle(d.get()), "Results (Currently using 1/3 stacks)");

    // Undo must restore the decay curve to exactly the two-stack values, not just the flag and
    // count.
    d->undoAction()->trigger();
    EXPECT_TRUE(accepted(m, 0));
    EXPECT_EQ(reject->text(), "Reject Stack");
    EXPECT_EQ(resultsTitle(d.get()), "Results (Currently using 2/3 stacks)");
    EXPECT_EQ(editedDecay(), twoStacks);
    d->redoAction()->trigger();
    EXPECT_FALSE(accepted(m, 0));
    EXPECT_EQ(reject->text(), "Accept Stack");
    EXPECT_EQ(resultsTitle(d.get()), "Results (Currently using 1/3 stacks)");

    // Stack 3 is the only accepted one: refused with the box, nothing changes.
    emit button(d.get(), "nextStackBtn")->pressed();
    // Together with the press above, this moves from index 0 to index 2, now the only accepted
    // stack.
    emit button(d.get(), "nextStackBtn")->pressed();
    ASSERT_EQ(stacks->currentIndex(), 2);
    // Recorded to show that the refused rejection pushes no undo command.
    const int undoCount = m->undoGroup()->activeStack()->count();
    {
        ModalDriver driver;
        // The driver answers the error box raised by the refused rejection and records its title
        // and text.
        driver.answerBox();
        emit reject->pressed();
        ASSERT_EQ(driver.boxes().size(), 1u);
        EXPECT_EQ(driver.boxes()[0].title, "Stack Rejection Error");
        EXPECT_EQ(driver.boxes()[0].text, "At least one stack must be accepted.");
    }
    EXPECT_TRUE(accepted(m, 2));
    EXPECT_EQ(m->undoGroup()->activeStack()->count(), undoCount);
    EXPECT_EQ(resultsTitle(d.get()), "Results (Currently using 1/3 stacks)");

    // A rejected stack can be accepted again.
    stacks->setCurrentIndex(0);
    // Row 0 is rejected, so the same button now accepts it, giving 2/3.
    emit reject->pressed();
    EXPECT_TRUE(accepted(m, 0));
    EXPECT_EQ(resultsTitle(d.get()), "Results (Currently using 2/3 stacks)");
}

TEST_F(TdemStackDialogTest, PreviousAndNextStopAtTheEnds) {
    SitePtr s = site(load(tdem("S1", kT0, {}, 3)));
    auto d = open(s, 0);
    QComboBox* stacks = combo(d.get(), "stackSelectionCombo");
    // At the first stack, previous leaves the index at 0.
    emit button(d.get(), "prevStackBtn")->pressed();
    EXPECT_EQ(stacks->currentIndex(), 0);
    emit button(d.get(), "nextStackBtn")->pressed();
    EXPECT_EQ(stacks->currentIndex(), 1);
    // Plot titles and the model's current stack follow the combo. The title is one-based (2/3),
    // while the model row is 1.
    EXPECT_EQ(d->rawDecayPlot()->title->text(), "Raw Decay Stack 2/3");
    EXPECT_EQ(d->model()->getCurrentStack(0).row(), 1);
    // Two presses from index 1 stop at the last index, 2.
    emit button(d.get(), "nextStackBtn")->pressed();
    emit button(d.get(), "nextStackBtn")->pressed();
    EXPECT_EQ(stacks->currentIndex(), 2);
}

// A pick in the edit log moves the history; count, curves and button follow the restored flags.
TEST_F(TdemStackDialogTest, EditLogPickLeavesCountAndButtonMatching) {
    // Five stacks with none rejected, opened on workbench 1.
    SitePtr s = siteWithRejected(5, {});
    auto d = open(s, 1);
    QPushButton* reject = button(d.get(), "rejectStackBtn");
    // Rejecting rows 0 and 1 leaves 3/5. Stepping back to row 0 makes the later button check refer
    // to a stack that the log pick restores.
    emit reject->pressed();
    emit button(d.get(), "nextStackBtn")->pressed();
    emit reject->pressed();
    ASSERT_EQ(resultsTitle(d.get()), "Results (Currently using 3/5 stacks)");
    emit button(d.get(), "prevStackBtn")->pressed();

    ModalDriver driver;
    QString emptyLabel;
    // When a window containing a QUndoView appears, the handler records the view's empty label,
    // clicks row 0 and accepts the dialog.
    driver.then([](QWidget* w) { return w->findChild<QUndoView*>() != nullptr; },
                [&](QWidget* w) {
                    auto* view = w->findChild<QUndoView*>();
                    emptyLabel = view->emptyLabel();
                    // Row 0 is the clean state before any edit.
                    const QModelIndex start = view->model()->index(0, 0);
                    view->setCurrentIndex(start);
                    // The press and release go to the viewport at the row's centre, as a user's
                    // pick would.
                    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->visualRect(start).center());
                    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->visualRect(start).center());
                    static_cast<QDialog*>(w)->accept();
                });
    emit button(d.get(), "viewLogBtn")->pressed();
    EXPECT_TRUE(driver.done());
    // The clean-state row is labelled with the workbench name.
    EXPECT_EQ(emptyLabel, "Start of editing of Edited");
    // Returning to the clean state undoes both rejections, giving 5/5, and row 0 is accepted
    // again.
    EXPECT_EQ(resultsTitle(d.get()), "Results (Currently using 5/5 stacks)");
    EXPECT_TRUE(accepted(d->model(), 0));
    EXPECT_EQ(reject->text(), "Reject Stack");
}

// A new workbench is proposed as "Workbench <next id>", starts all accepted with an empty history
// and becomes current; removing it shows workbench 0 again.
TEST_F(TdemStackDialogTest, AddAndRemoveWorkbenches) {
    // Workbenches 0 and 1 exist, so the proposed name uses the next id, 2.
    SitePtr s = siteWithRejected(4, {2});
    auto d = open(s, 1);
    StackRejectionModel* m = d->model();
    QString proposed;
    {
        ModalDriver driver;
        // Captures the name the input dialog proposes and accepts it unchanged.
        driver.then([](QWidget* w) { return qobject_cast<QInputDialog*>(w) != nullptr; },
                    [&](QWidget* w) {
                        auto* input = qobject_cast<QInputDialog*>(w);
                        proposed = input->textValue();
                        input->accept();
                    });
        emit button(d.get(), "addWBBtn")->pressed();
        EXPECT_TRUE(driver.done());
    }
    EXPECT_EQ(proposed, "Workbench 2");
    EXPECT_EQ(m->getCurrentWBID(), 2u);
    EXPECT_EQ(combo(d.get(), "wbCombo")->currentText(), "Workbench 2");
    // The new workbench starts with all four stacks accepted and no undo history, even though
    // workbench 1 has a rejection.
    EXPECT_EQ(m->getCurrentMask(), std::vector<bool>(4, true));
    EXPECT_EQ(m->undoGroup()->activeStack()->count(), 0);
    EXPECT_EQ(resultsTitle(d.get()), "Results (Currently using 4/4 stacks)");

    // Removing the current workbench falls back to 0. Id 2 no longer resolves, rejection is
    // disabled and the edited curve is hidden.
    emit button(d.get(), "removeWBBtn")->pressed();
    EXPECT_EQ(m->getCurrentWBID(), 0u);
    EXPECT_EQ(m->indexByID(2, 0).isValid(), false);
    EXPECT_EQ(combo(d.get(), "wbCombo")->currentIndex(), 0);
    EXPECT_EQ(resultsTitle(d.get()), "Results (Currently using 4/4 stacks)");
    EXPECT_FALSE(button(d.get(), "rejectStackBtn")->isEnabled());
    EXPECT_FALSE(d->decayResultsPlot()->curveItems.last()->visible());
}

// Closing writes the mask file and names the workbench opened with and the one current at close.
TEST_F(TdemStackDialogTest, ClosingSavesTheMaskAndReportsBothWorkbenches) {
    SitePtr s = siteWithRejected(4, {});
    // The mask file is deleted first, so its existence afterwards shows that closing wrote it.
    const QString maskPath = s->getStackMaskModel(TdemChan)->maskFilePath();
    QFile::remove(maskPath);
    auto d = open(s, 1);
    // editorClosing carries two fingerprints: the site with the workbench opened on, then the site
    // with the workbench current at close.
    QSignalSpy closing(d.get(), &Dialog::editorClosing);
    // Rejects row 0 on workbench 1, then switches to 0 before closing, so the two fingerprints
    // differ.
    emit button(d.get(), "rejectStackBtn")->pressed();
    combo(d.get(), "wbCombo")->setCurrentIndex(0);
    d->close();
    d.reset();
    // Exactly one editorClosing must have been seen across close() and destruction.
    ASSERT_EQ(closing.count(), 1);
    EXPECT_EQ(closing[0][0].value<SiteFingerprint>(), (SiteFingerprint{s->getUuid(), 1}));
    EXPECT_EQ(closing[0][1].value<SiteFingerprint>(), (SiteFingerprint{s->getUuid(), 0}));
    ASSERT_TRUE(QFileInfo::exists(maskPath));
    EXPECT_EQ(QFileInfo(maskPath).fileName(), "mask.bin");
    // A fresh model read from the saved path, given four per-stack entries for the four stacks,
    // must return workbench 1's mask with only the first stack rejected.
    StackRejectionModel reread(maskPath, QVector<float>(4, 25.f), QVector<float>(4, 24000.f),
                               QVector<unsigned>(4, kT0), "x");
    EXPECT_EQ(reread.getMask(1), (std::vector<bool>{false, true, true, true}));
}

TEST_F(TdemStackDialogTest, SiteWithoutStackedFileCannotBeOpened) {
    auto& r = tdem("S1", kT0, {}, 3);
    const QModelIndex row = load(r);
    // The stacked file is removed after loading but before the site is built, so the site exists
    // without stacked data.
    ASSERT_TRUE(QFile::remove(qs(stackedFile(r))));
    SitePtr s = site(row);
    try {
        // The constructor must throw, and reaching FAIL means the dialog opened.
        Dialog d(s, 0, &parent);
        FAIL() << "opened";
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, "The selected site does not contain valid data");
        EXPECT_EQ(int(e.type), 13);
    }
}

// With a linked transmitter recording the current stack's current is drawn, without a warning.
TEST_F(TdemStackDialogTest, LinkedTransmitterShowsTheCurrentStack) {
    auto& j = jex("J", kT0);
    // Each of the three stacks carries +10 before 0.02 s and -10 after, matching the three stacks
    // of the TDEM recording.
    j.channel("C1").stacks = stacks(3, kT0 + 1, [](double t) { return t < 0.02 ? 10.0 : -10.0; });
    const QModelIndex jexRow = load(j);
    // Passing the JEX row links it before the site is generated.
    SitePtr s = site(load(tdem("S1", kT0, {}, 3)), jexRow);
    auto d = open(s, 0);
    // With linked data the no-data warning is hidden and the transmitter plot draws at least one
    // graph.
    EXPECT_FALSE(d->transmitterPlot()->noDataLabel->visible());
    EXPECT_EQ(d->transmitterPlot()->plot->graphCount() > 0, true);
}
