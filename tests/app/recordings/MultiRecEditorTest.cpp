/*
 * Tests the multi-recording editor dialog end to end. The dialog builds its editor proxy over the
 * library model and fills the type, mode and channel combos from the recordings it was opened
 * with. It then drives the table, the filter toolbar, the batch prompt and the save button.
 * Message boxes and tray messages are captured through hooks set in SetUp and cleared in TearDown.
 * The prompt runner and delegate factory are static hooks that a test may replace, so TearDown
 * empties them to keep tests apart. Each test adds recordings to the library fixture, loads it and
 * opens an editor.
 */
#include "recordings/MultiRecEditor.h"

#include "FindChild.h"
#include "LibraryFixture.h"

#include "recordings/MultiRecEditorPrompt.h"
#include "recordings/MultiRecEditorProxyModel.h"

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "filters/FilterCriterion.h"
#include "filters/RecLibraryFilterToolbar.h"
#include "filters/RecordingFilterLayer.h"
#include "plots/TrayMessageHook.h"

#include <QFont>
#include <QItemDelegate>
#include <QPushButton>
#include <QStandardItemModel>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// One message box as the presenter saw it, copied out of the box.
struct CapturedBox {
    QMessageBox::Icon icon;
    QString title, text, details;
};

class CapturingPresenter : public MessageBoxPresenter {
public:
    // Records each box instead of showing it and answers Ok, so the dialog never waits for a user.
    int execBox(QMessageBox& box) override {
        boxes.push_back({box.icon(), box.windowTitle(), box.text(), box.detailedText()});
        return QMessageBox::Ok;
    }
    std::vector<CapturedBox> boxes;
};

// A delegate that stores each edit mode the registered mode callback hands it.
class ModeRecordingDelegate : public QItemDelegate {
public:
    using QItemDelegate::QItemDelegate;
    QList<int> modes;
};

class MultiRecEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sends error boxes to the capturing presenter and tray messages into tray as
        // "title|text", so tests can assert on what a user would see.
        VtExceptionHandler::setPresenter(&presenter);
        TrayMessageHook::setHandler([this](const QString& title, const QString& text) { tray << title + "|" + text; });
    }
    void TearDown() override {
        VtExceptionHandler::setPresenter(nullptr);
        TrayMessageHook::setHandler({});
        // Static hooks outlive a test. Each is reset to empty so that a runner or factory set in
        // one test cannot reach the next.
        MultiRecEditor::setPromptRunner({});
        MultiRecEditor::setDelegateFactory({}, {});
    }

    // Opens an editor on the given ids, or on every recording in the library when none are given.
    // Its filters are set up before it is returned.
    std::unique_ptr<MultiRecEditor> open(QSet<QString> ids = {}) {
        if (ids.isEmpty())
            for (int i = 0; i < int(lib.recs.size()); ++i)
                ids << lib.id(i);
        auto editor = std::make_unique<MultiRecEditor>(lib.project, &sensorProxy, &lib.model, ids);
        editor->initFilters(0, 0);
        return editor;
    }
    static QStringList entries(const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Gives the editor-table column that shows a source column, or -1 when the current mode hides
    // it.
    static int column(MultiRecEditor& e, int sourceColumn) {
        const MultiRecEditorProxyModel* m = e.editorModel();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->mapToSource(m->index(0, c)).column() == sourceColumn)
                return c;
        return -1;
    }
    static QPushButton* save(MultiRecEditor& e) { return child<QDialogButtonBox>(e, "buttonBox")->button(QDialogButtonBox::Save); }
    static int selectedRows(MultiRecEditor& e) { return child<QTableView>(e, "recInfoTable")->selectionModel()->selectedRows().size(); }
    // Row 1 of the editor-mode combo is the electric-channel entry. The static_cast assumes the
    // combo's model is a QStandardItemModel.
    static bool electricEntryEnabled(MultiRecEditor& e) {
        return static_cast<QStandardItemModel*>(child<QComboBox>(e, "editorMode")->model())->item(1)->isEnabled();
    }

    libtest::Library lib;
    SensorModel sensors;
    // The sensor proxy wraps sensors, so it is declared after it; members are initialised in
    // declaration order.
    SensorProxyModel sensorProxy{&sensors};
    CapturingPresenter presenter;
    QStringList tray;
};

TEST_F(MultiRecEditorTest, OffersEachRecordingTypeOnceAndShowsOneTypeAtATime) {
    lib.add(REC_TYPE_MT, "A");
    lib.add(REC_TYPE_TDEM, "T");
    lib.add(REC_TYPE_MT, "B");
    lib.load();
    auto editor = open();
    // Types are sorted before comparing, since combo order is not part of the check. MT appears
    // once although two recordings have it.
    QStringList types = entries(child<QComboBox>(*editor, "recTypeCombo"));
    types.sort();
    EXPECT_EQ(types, (QStringList{"MT", "TDEM"}));
    for (int i = 0; i < child<QComboBox>(*editor, "recTypeCombo")->count(); ++i) {
        child<QComboBox>(*editor, "recTypeCombo")->setCurrentIndex(i);
        const bool mt = child<QComboBox>(*editor, "recTypeCombo")->currentText() == "MT";
        // Only recordings of the chosen type are rows: two for MT and one for TDEM. The single
        // TDEM row must be recording T.
        EXPECT_EQ(editor->editorModel()->rowCount(), mt ? 2 : 1);
        for (int row = 0; row < editor->editorModel()->rowCount(); ++row) {
            const QString id = editor->editorModel()->headerData(row, Qt::Vertical).toString();
            EXPECT_EQ(id == lib.id(1), !mt) << id.toStdString();
        }
    }
}

TEST_F(MultiRecEditorTest, RecordingsOfNoKnownTypeGiveAnEmptyComboAndNoRows) {
    lib.add(REC_TYPE_MT, "A");
    lib.load();
    // Marking the only recording as unknown type leaves no type to offer, so no rows are shown.
    ASSERT_TRUE(lib.model.setData(lib.rec(0, RC::RecordingTypeCol), QVariant::fromValue(REC_TYPE_UNKNOWN), Qt::EditRole));
    auto editor = open();
    EXPECT_EQ(child<QComboBox>(*editor, "recTypeCombo")->count(), 0);
    EXPECT_EQ(editor->editorModel()->rowCount(), 0);
}

TEST_F(MultiRecEditorTest, ModesAndChannelsFollowTheRecordingType) {
    lib.add(REC_TYPE_JEX, "J");
    lib.add(REC_TYPE_TDEM, "T");
    lib.add(REC_TYPE_MT, "M");
    lib.load();
    struct Case {
        QString type;
        bool electric;
        QString thirdMode;
        QStringList magnetic;
    };
    // For each type, a case gives whether the electric entry is enabled, the label of the third
    // mode entry, and the channels it lists. JEX lists current channel C1, while the others list
    // six magnetic channels.
    const Case cases[] = {
        {"JEX", false, "Current Channels", {"C1"}},
        {"TDEM", false, "Magnetic Channels", {"H1", "H2", "H3", "H4", "H5", "H6"}},
        {"MT", true, "Magnetic Channels", {"H1", "H2", "H3", "H4", "H5", "H6"}},
    };
    auto editor = open();
    for (const Case& c : cases) {
        child<QComboBox>(*editor, "recTypeCombo")->setCurrentText(c.type);
        ASSERT_EQ(child<QComboBox>(*editor, "recTypeCombo")->currentText(), c.type);
        EXPECT_EQ(electricEntryEnabled(*editor), c.electric) << c.type.toStdString();
        EXPECT_EQ(child<QComboBox>(*editor, "editorMode")->itemText(2), c.thirdMode);
        child<QComboBox>(*editor, "editorMode")->setCurrentIndex(2);
        EXPECT_EQ(entries(child<QComboBox>(*editor, "channelSelection")), c.magnetic);
        EXPECT_TRUE(child<QComboBox>(*editor, "channelSelection")->isEnabled());
        // Entering a channel mode selects the first listed channel in the proxy.
        EXPECT_EQ(editor->editorModel()->channel(), c.magnetic.front());
        child<QComboBox>(*editor, "editorMode")->setCurrentIndex(0);
        // Recording-info mode has no channel, so the combo holds a single dash entry and is
        // disabled.
        EXPECT_EQ(entries(child<QComboBox>(*editor, "channelSelection")), QStringList{"---"});
        EXPECT_FALSE(child<QComboBox>(*editor, "channelSelection")->isEnabled());
    }
    child<QComboBox>(*editor, "editorMode")->setCurrentIndex(1);
    EXPECT_EQ(entries(child<QComboBox>(*editor, "channelSelection")), (QStringList{"E1", "E2", "E3", "E4", "E5"}));
}

TEST_F(MultiRecEditorTest, TheEditButtonFollowsTheSelectionUnlessChannelsCannotBeEdited) {
    lib.add(REC_TYPE_CSAMT, "C");
    lib.add(REC_TYPE_MT, "M1");
    lib.add(REC_TYPE_MT, "M2");
    lib.load();
    auto editor = open();
    auto* table = child<QTableView>(*editor, "recInfoTable");
    auto* button = child<QPushButton>(*editor, "editSelected");

    // CSAMT channels cannot be edited. In electric mode the warning button shows, and the edit
    // button stays off even with a row selected.
    child<QComboBox>(*editor, "recTypeCombo")->setCurrentText("CSAMT");
    child<QComboBox>(*editor, "editorMode")->setCurrentIndex(1);
    EXPECT_FALSE(child<QToolButton>(*editor, "warningBtn")->isHidden());
    table->selectAll();
    EXPECT_EQ(selectedRows(*editor), 1);
    EXPECT_FALSE(button->isEnabled());

    child<QComboBox>(*editor, "editorMode")->setCurrentIndex(0);
    EXPECT_TRUE(child<QToolButton>(*editor, "warningBtn")->isHidden());
    EXPECT_EQ(selectedRows(*editor), 0) << "a mode change clears the selection";
    table->selectRow(0);
    EXPECT_TRUE(button->isEnabled());
    table->clearSelection();
    EXPECT_FALSE(button->isEnabled());

    child<QComboBox>(*editor, "recTypeCombo")->setCurrentText("MT");
    table->selectAll();
    ASSERT_EQ(selectedRows(*editor), 2);
    // MT magnetic channels can be edited, so the warning button hides.
    child<QComboBox>(*editor, "editorMode")->setCurrentIndex(2);
    EXPECT_TRUE(child<QToolButton>(*editor, "warningBtn")->isHidden());
    EXPECT_EQ(selectedRows(*editor), 0);
    table->selectAll();
    EXPECT_TRUE(button->isEnabled());
    child<QComboBox>(*editor, "channelSelection")->setCurrentText("H2");
    EXPECT_EQ(editor->editorModel()->channel(), "H2");
    EXPECT_EQ(selectedRows(*editor), 2) << "a channel change keeps the selection";
    child<QComboBox>(*editor, "recTypeCombo")->setCurrentText("CSAMT");
    EXPECT_EQ(selectedRows(*editor), 0) << "a type change clears the selection";
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(MultiRecEditorTest, ToolbarFiltersNarrowOnlyTheEditor) {
    lib.add(REC_TYPE_MT, "ALPHA");
    lib.add(REC_TYPE_MT, "BETA");
    lib.load();
    QList<QVariant> visible;
    for (int i = 0; i < 2; ++i)
        visible << lib.rec(i, RC::Visible).data(Qt::UserRole);
    auto editor = open();
    child<QTableView>(*editor, "recInfoTable")->selectAll();
    ASSERT_EQ(selectedRows(*editor), 2);

    // The toolbar search narrows only the editor's table. It clears the selection and the edit
    // button, while library rows keep their Visible flag and the library proxy still has two rows.
    editor->filterToolbar()->searchSelectionChanged("ALPHA");
    EXPECT_EQ(editor->editorModel()->rowCount(), 1);
    EXPECT_EQ(selectedRows(*editor), 0);
    EXPECT_FALSE(child<QPushButton>(*editor, "editSelected")->isEnabled());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(lib.rec(i, RC::Visible).data(Qt::UserRole), visible.at(i)) << "library row " << i;
    EXPECT_EQ(lib.proxy.rowCount(), 2);
    editor->filterToolbar()->searchSelectionChanged("");
    EXPECT_EQ(editor->editorModel()->rowCount(), 2);
}

TEST_F(MultiRecEditorTest, AGroupFromTheToolbarNarrowsTheTableAndClearsTheSelection) {
    lib.add(REC_TYPE_MT, "ALPHA");
    lib.add(REC_TYPE_MT, "BETA");
    lib.load();
    RecordingFilterLayer group("G");
    group.useType = GroupFilter;
    group.criteria = {FilterCriterion(1, RecordingData, RC::UniqueID, OneOf, QVariantList{lib.id(1)})};
    auto editor = open();
    auto* table = child<QTableView>(*editor, "recInfoTable");

    table->selectAll();
    // A group layer whose criterion picks recording B's id leaves one row and clears the
    // selection. Recording A stays visible in the library.
    emit editor->filterToolbar()->groupDataChanged(QVariant::fromValue(&group));
    ASSERT_EQ(editor->editorModel()->rowCount(), 1);
    EXPECT_EQ(editor->editorModel()->headerData(0, Qt::Vertical).toString(), lib.id(1));
    EXPECT_EQ(selectedRows(*editor), 0);
    EXPECT_EQ(lib.rec(0, RC::Visible).data(Qt::UserRole).toBool(), true);

    // A value without a layer changes no filter but still resets the selection.
    table->selectAll();
    emit editor->filterToolbar()->filterDataChanged(QVariant(42));
    EXPECT_EQ(editor->editorModel()->rowCount(), 1);
    EXPECT_EQ(selectedRows(*editor), 0);
    editor.reset();
}

TEST_F(MultiRecEditorTest, SaveFollowsPendingEditsAndCancelWritesNothing) {
    lib.add(REC_TYPE_MT, "A");
    lib.add(REC_TYPE_MT, "B");
    lib.load();
    // Folder checksums taken before opening prove afterwards that no file changed.
    QList<QByteArray> before;
    for (const auto& r : lib.recs)
        before << libtest::folderChecksum(libtest::Library::folder(r));
    {
        auto editor = open();
        EXPECT_FALSE(save(*editor)->isEnabled());
        MultiRecEditorProxyModel* m = editor->editorModel();
        ASSERT_TRUE(m->setData(m->index(0, column(*editor, RC::SurveyName)), "Changed"));
        EXPECT_TRUE(save(*editor)->isEnabled());
        // Reset discards pending edits and disables Save again.
        child<QDialogButtonBox>(*editor, "buttonBox")->button(QDialogButtonBox::Reset)->click();
        EXPECT_FALSE(save(*editor)->isEnabled());
        ASSERT_TRUE(m->setData(m->index(1, column(*editor, RC::SurveyName)), "Changed"));
        // Rejecting with an edit still pending writes nothing and raises no box or tray message.
        editor->reject();
    }
    for (int i = 0; i < int(lib.recs.size()); ++i)
        EXPECT_EQ(libtest::folderChecksum(libtest::Library::folder(lib.recs[size_t(i)])), before.at(i));
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_TRUE(tray.isEmpty());
}

TEST_F(MultiRecEditorTest, APartialSaveStaysOpenWithTheFailuresAndAFullSaveCloses) {
    lib.add(REC_TYPE_MT, "A");
    lib.add(REC_TYPE_MT, "B");
    lib.load();
    auto editor = open();
    MultiRecEditorProxyModel* m = editor->editorModel();
    for (int row = 0; row < 2; ++row)
        ASSERT_TRUE(m->setData(m->index(row, column(*editor, RC::Operators)), "Crew"));
    // Recording A becomes read-only, so the first save fails for A and succeeds for B.
    ASSERT_TRUE(lib.model.setData(lib.rec(0, RC::Writable), false, Qt::EditRole));

    save(*editor)->click();
    ASSERT_EQ(presenter.boxes.size(), 1u);
    const CapturedBox& box = presenter.boxes.front();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.title, "Save Error");
    // The box text adds a pointer to the details, and the details hold one line per failed
    // recording: name, id and error.
    EXPECT_EQ(box.text, "Editions of 1 out of 2 recording(s) have been saved.\n\n"
                        "See details for a list of recordings with unsaved data.");
    EXPECT_EQ(box.details, QString("A (%1). Error [Read only]").arg(lib.id(0)));
    // A partial save keeps the dialog open with Save enabled, since A's edit is still pending.
    EXPECT_NE(editor->result(), QDialog::Accepted);
    EXPECT_TRUE(save(*editor)->isEnabled());
    EXPECT_TRUE(tray.isEmpty());

    // With A writable again, the second save succeeds with no new box. The dialog is accepted and
    // a tray message reports the count.
    ASSERT_TRUE(lib.model.setData(lib.rec(0, RC::Writable), true, Qt::EditRole));
    save(*editor)->click();
    EXPECT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(tray, QStringList{"Data saved|Editions to 2 recording(s) have been saved."});
    for (const auto& r : lib.recs)
        EXPECT_EQ(libtest::Library::onDisk(r, RC::Operators).toString(), "Crew");
}

TEST_F(MultiRecEditorTest, EditSelectedRowsAppliesThePromptToEverySelectedRow) {
    lib.add(REC_TYPE_MT, "A");
    lib.add(REC_TYPE_MT, "B");
    lib.add(REC_TYPE_MT, "C");
    lib.load();
    auto editor = open();
    int prompts = 0;
    // Stands in for running the prompt. It fills the survey name on the recording-info page, or
    // the positive dipole length on a channel page, and then accepts.
    MultiRecEditor::setPromptRunner([&](MultiRecEditorPrompt& prompt) {
        ++prompts;
        if (child<QStackedWidget>(prompt, "stackedWidget")->currentIndex() == 0) {
            child<QCheckBox>(prompt, "changeSurveyName")->setChecked(true);
            child<QLineEdit>(prompt, "surveyName")->setText("Batch");
        } else {
            child<QCheckBox>(prompt, "changePosDist")->setChecked(true);
            child<QDoubleSpinBox>(prompt, "posDist")->setValue(12.5);
        }
        return true;
    });
    auto* table = child<QTableView>(*editor, "recInfoTable");
    MultiRecEditorProxyModel* m = editor->editorModel();
    // Rows 0 and 2 are selected and row 1 is left out, so only those two rows get the batch value.
    table->selectRow(0);
    table->selectionModel()->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    editor->editSelectedRows();
    const int survey = column(*editor, RC::SurveyName);
    EXPECT_EQ(m->index(0, survey).data().toString(), "Batch");
    EXPECT_NE(m->index(1, survey).data().toString(), "Batch");
    EXPECT_EQ(m->index(2, survey).data().toString(), "Batch");

    child<QComboBox>(*editor, "editorMode")->setCurrentIndex(1);
    child<QComboBox>(*editor, "channelSelection")->setCurrentText("E2");
    table->selectAll();
    // The prompt ran twice, once per call. In electric mode the value goes to E2 of every row,
    // which the loop confirms by tag, while E1 still shows 50.0.
    editor->editSelectedRows();
    EXPECT_EQ(prompts, 2);
    for (int row = 0; row < 3; ++row) {
        const QModelIndex rec = lib.rec(row);
        const QModelIndex e2 = lib.model.index(1, CC::ChanTag, rec);
        ASSERT_EQ(e2.data().toString(), "E2");
        EXPECT_EQ(m->index(row, column(*editor, CC::ChanDipoleLengthPos)).data().toDouble(), 12.5);
    }
    child<QComboBox>(*editor, "channelSelection")->setCurrentText("E1");
    EXPECT_EQ(m->index(0, column(*editor, CC::ChanDipoleLengthPos)).data().toDouble(), 50.0);

    // A runner that returns false acts as a cancelled prompt, so nothing is applied.
    MultiRecEditor::setPromptRunner([](MultiRecEditorPrompt&) { return false; });
    child<QComboBox>(*editor, "editorMode")->setCurrentIndex(0);
    table->selectAll();
    editor->editSelectedRows();
    EXPECT_NE(m->index(1, survey).data().toString(), "Batch");
}

TEST_F(MultiRecEditorTest, ARegisteredDelegateFactoryGivesTheTableItsDelegateAndMode) {
    lib.add(REC_TYPE_MT, "A");
    lib.load();
    {
        auto editor = open();
        // Without a registered factory the table gets no custom delegate.
        EXPECT_EQ(editor->findChildren<ModeRecordingDelegate*>().size(), 0);
    }
    MultiRecEditorProxyModel* given = nullptr;
    // The factory receives the editor's proxy and a parent for the new delegate. The second
    // callback gets that delegate and the mode on mode changes, and here it records the mode.
    MultiRecEditor::setDelegateFactory(
        [&](MultiRecEditorProxyModel* model, QObject* parent) {
            given = model;
            return new ModeRecordingDelegate(parent);
        },
        [](QAbstractItemDelegate* d, EditMode mode) { static_cast<ModeRecordingDelegate*>(d)->modes << mode; });
    auto editor = open();
    auto* delegate = dynamic_cast<ModeRecordingDelegate*>(child<QTableView>(*editor, "recInfoTable")->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(given, editor->editorModel());
    child<QComboBox>(*editor, "editorMode")->setCurrentIndex(2);
    ASSERT_FALSE(delegate->modes.isEmpty());
    // Choosing mode entry 2 passes mode 2 to the callback.
    EXPECT_EQ(delegate->modes.back(), 2);
}

} // namespace
