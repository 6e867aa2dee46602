// The site editor panel: its modes, its edit states, saving and the rules of each kind of site.
#include "sites/DialogProcessSite.h"

#include "common/VtLineEdit.h"
#include "common/VtMessageWidget.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "sites/ProcessSite.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
// Fixed site uuid: it names the site folder, goes into the procmeta data and is the uuid part of
// every fingerprint the panel emits.
const QString uuid = "{5c1e0000-0000-4000-8000-0000000000aa}";

// A site of any kind; the workbench answers are set by the test.
class PanelSite : public ProcessSite {
public:
    // The base is built from the folder and handler, then `siteType` is overwritten, so one test
    // class can stand in for any kind of site.
    PanelSite(const QString& folder, const ProcmetaHandler& h, PSiteType type) : ProcessSite(folder, h) {
        siteType = type;
    }
    // Workbench ids put in `statuses` answer with the test's value; any other id falls back to the
    // real `ProcessSite` answer.
    int getWorkbenchStatus(unsigned id) override {
        return statuses.contains(id) ? statuses.value(id) : ProcessSite::getWorkbenchStatus(id);
    }
    // An id in `blocked` reports not editable and writes its stored text through `reason`, so
    // callers asking about a blocked id must pass a non-null pointer; other ids use the base
    // answer.
    bool isWorkbenchEditable(unsigned id, QString* reason) override {
        if (!blocked.contains(id))
            return ProcessSite::isWorkbenchEditable(id, reason);
        *reason = blocked.value(id);
        return false;
    }
    // The panel uses this to decide whether status follows editability, as the stack-mask case in
    // `RulesOfEachKindOfSite` expects.
    bool isStatusLockedWithEditor() const override { return stackMask; }

    // Gives the test the same reason text the site builds for an unusable mask, so the expected
    // tooltip is not spelled out twice.
    static QString maskReason(const QString& details) { return unusableStackMaskReason(details); }

    QMap<unsigned, int> statuses;
    QMap<unsigned, QString> blocked;
    bool stackMask = false;
};

// Records each error box as "title|text" plus its icon instead of showing it, so a test can check
// the title prefix and the file path in the text.
class BoxRecorder : public MessageBoxPresenter {
public:
    void showError(const QString& title, const QString& text, QMessageBox::Icon icon) override {
        boxes << title + "|" + text;
        icons << icon;
    }
    QStringList boxes;
    QList<QMessageBox::Icon> icons;
};

// Each fixture gets its own temporary tree holding `_process_sites/<uuid>` with a `procmeta.json`
// of "{}".
struct Fixture {
    orvtest::TempDir dir{"orv-sitepanel"};
    QString folder = QString::fromStdString(dir.subdir("_process_sites/" + uuid.toStdString()));

    // The file's content is a bare "{}"; the sites get their real data from the in-memory handler
    // built by `site()`.
    Fixture() {
        QFile f(folder + "/procmeta.json");
        f.open(QIODevice::WriteOnly);
        f.write("{}");
    }

    // Builds the metadata in memory, with `loadFailed` false, name "Site 7", notes "windy" and the
    // given status text. A panel reverting on cancel or on a failed save shows these values.
    QSharedPointer<PanelSite> site(PSiteType type, const QString& status = "approved") const {
        ProcmetaHandler h;
        ProcmetaData& d = h.getData();
        d.loadFailed = false;
        d.uuid = uuid;
        d.processedSiteName = "Site 7";
        d.notes = "windy";
        d.status = status;
        return QSharedPointer<PanelSite>::create(folder, h, type);
    }
};

// Finds the panel's widgets by object name; `findChild` gives null for a name that is not there,
// so a renamed widget makes the test crash rather than fail.
struct Panel {
    explicit Panel(DialogProcessSite::TabMode mode) : panel(mode) {}
    template <class T> T* get(const char* name) const { return panel.findChild<T*>(name); }
    VtLineEdit* name() const { return get<VtLineEdit>("editName"); }
    QTextEdit* notes() const { return get<QTextEdit>("txtNotes"); }
    VtMessageWidget* bar() const { return get<VtMessageWidget>("messageSave"); }
    QRadioButton* radio(const char* which) const { return get<QRadioButton>(which); }
    QPushButton* button(const char* which) const { return get<QPushButton>(which); }
    // In these tests `AcceptRole` saves the edit and `RejectRole` cancels it.
    void pressBar(VtMessageWidget::ButtonRole role) const { bar()->buttonForRole(role)->click(); }
    DialogProcessSite panel;
};

using Arguments = QList<QVariant>;
} // namespace

// One row per tab mode: which buttons are visible, whether name and notes can be typed in, and the
// editor tooltip. For example, CSAMT hides delete and coherence, keeps info and the editor, and
// locks name and notes.
TEST(DialogProcessSiteTest, ControlsOfEachMode) {
    struct Case {
        DialogProcessSite::TabMode mode;
        bool del, coherence, info, editor, nameAndNotes;
        const char* editorTip;
    };
    const std::vector<Case> cases{
        {DialogProcessSite::TabMT, true, true, true, true, true, "Open the crosspower editor"},
        {DialogProcessSite::TabCSAMT, false, false, true, true, false, "Open the stack editor"},
        {DialogProcessSite::TabTDEM, false, false, false, true, false, "Open the stack editor"},
        {DialogProcessSite::TabPNT, true, false, true, false, true, "Open the stack editor"},
    };
    for (const Case& c : cases) {
        Panel p(c.mode);
        SCOPED_TRACE(int(c.mode));
        // Before any `setSite` the panel is disabled, shows no save bar and stays in `Filling`.
        EXPECT_FALSE(p.panel.isEnabled());
        EXPECT_TRUE(p.bar()->isHidden());
        EXPECT_EQ(p.panel.editState(), DialogProcessSite::Filling);
        EXPECT_EQ(!p.button("buttonDelete")->isHidden(), c.del);
        EXPECT_EQ(!p.button("viewCoherence")->isHidden(), c.coherence);
        EXPECT_EQ(!p.button("viewMetaData")->isHidden(), c.info);
        EXPECT_EQ(!p.button("buttonEdit")->isHidden(), c.editor);
        // `isEnabledTo(&p.panel)` ignores the disabled panel and tests the field's own state as
        // the mode left it.
        EXPECT_EQ(p.name()->isEnabledTo(&p.panel), c.nameAndNotes);
        EXPECT_EQ(p.notes()->isEnabledTo(&p.panel), c.nameAndNotes);
        EXPECT_EQ(p.button("buttonEdit")->toolTip(), c.editorTip);
    }
}

TEST(DialogProcessSiteTest, EditingAndSaving) {
    // Registration lets `QSignalSpy` store arguments of these custom types.
    qRegisterMetaType<SiteFingerprint>();
    qRegisterMetaType<ItemStatus>();
    Fixture f;
    const auto site = f.site(PSITE_MT);
    site->statuses.insert(4, ITEM_REJECTED);
    Panel p(DialogProcessSite::TabMT);
    QSignalSpy changed(&p.panel, &DialogProcessSite::itemStateChanged);

    // The third argument is the status lock: `RulesOfEachKindOfSite` shows that `true` disables
    // the status radios.
    p.panel.setSite(site, 4, false);
    EXPECT_TRUE(p.panel.isEnabled());
    EXPECT_TRUE(p.bar()->isHidden()) << "filling never starts an edit";
    EXPECT_EQ(p.panel.editState(), DialogProcessSite::Idle);
    EXPECT_EQ(p.name()->text(), "Site 7");
    EXPECT_EQ(p.notes()->toPlainText(), "windy");
    EXPECT_TRUE(p.radio("radioRejected")->isChecked());

    // Any change to a field moves `Idle` to `Editing` and shows the bar with its message.
    p.name()->setText("");
    EXPECT_EQ(p.panel.editState(), DialogProcessSite::Editing);
    EXPECT_FALSE(p.bar()->isHidden());
    EXPECT_EQ(p.bar()->text(), "Process Site information is being edited");

    struct Attempt {
        QString name;
        int result;
        QString message;
    };
    // Each refused name leaves the panel in `Editing` with the reason on the bar: an empty name
    // gives `EmptyName`, and both ':' and '*' give `InvalidName`.
    for (const Attempt& a : {Attempt{"", DialogProcessSite::EmptyName, "Cannot save site without a name"},
                             Attempt{"a:b", DialogProcessSite::InvalidName, "Cannot save site name with invalid characters"},
                             Attempt{"North*", DialogProcessSite::InvalidName, "Cannot save site name with invalid characters"}}) {
        p.name()->setText(a.name);
        EXPECT_EQ(p.panel.save(), a.result) << a.name.toStdString();
        p.pressBar(VtMessageWidget::AcceptRole);
        EXPECT_EQ(p.bar()->text(), a.message);
        EXPECT_FALSE(p.bar()->isHidden());
        EXPECT_EQ(p.panel.editState(), DialogProcessSite::Editing);
    }
    // No refused attempt may emit `itemStateChanged`.
    EXPECT_EQ(changed.count(), 0);

    p.name()->setText("Site 7b");
    // Rich notes are emitted as plain text: "<b>calm</b> <i>later</i>" arrives as "calm later".
    p.notes()->setHtml("<b>calm</b> <i>later</i>");
    p.radio("radioApproved")->setChecked(true);
    p.pressBar(VtMessageWidget::AcceptRole);
    // One accepted save emits once, with fingerprint {uuid, 4}, the checked status, the new name
    // and the plain notes. The bar is then hidden and the state is back to `Idle`.
    ASSERT_EQ(changed.count(), 1);
    const Arguments args = changed.takeFirst();
    EXPECT_EQ(args.at(0).value<SiteFingerprint>(), (SiteFingerprint{uuid, 4}));
    EXPECT_EQ(args.at(1).value<ItemStatus>(), ITEM_APPROVED);
    EXPECT_EQ(args.at(2).toString(), "Site 7b");
    EXPECT_EQ(args.at(3).toString(), "calm later");
    EXPECT_TRUE(p.bar()->isHidden());
    EXPECT_EQ(p.panel.editState(), DialogProcessSite::Idle);

    // Cancel puts the site's own values back.
    p.name()->setText("scratch");
    p.radio("radioUndefined")->setChecked(true);
    p.pressBar(VtMessageWidget::RejectRole);
    EXPECT_EQ(p.name()->text(), "Site 7");
    EXPECT_TRUE(p.radio("radioRejected")->isChecked());
    EXPECT_TRUE(p.bar()->isHidden());
    EXPECT_EQ(p.panel.editState(), DialogProcessSite::Idle);
    // Zero because `takeFirst` removed the save's entry and cancelling emits nothing.
    EXPECT_EQ(changed.count(), 0);

    // The screenshot is taken only when the variable is set. The edit is cancelled afterwards so
    // the panel is back in `Idle` for the checks below.
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        p.panel.resize(320, 380);
        p.panel.show();
        p.name()->setText("Site 7 edited");
        // Pending events are run so the shown panel has painted before `grab`.
        QCoreApplication::processEvents();
        p.panel.grab().save(QDir(shots).filePath("site_panel.png"));
        p.pressBar(VtMessageWidget::RejectRole);
    }

    // After `clearFields` there is no site, so the panel is disabled, the name is empty and `save`
    // refuses with `NotSaved`.
    p.panel.clearFields();
    EXPECT_FALSE(p.panel.isEnabled());
    EXPECT_TRUE(p.name()->text().isEmpty());
    EXPECT_EQ(p.panel.save(), DialogProcessSite::NotSaved);
}

// Each action button emits for the current site with fingerprint {uuid, 9}; only the metadata
// button emits the bare uuid string.
TEST(DialogProcessSiteTest, ButtonsCarryTheFingerprint) {
    qRegisterMetaType<SiteFingerprint>();
    Fixture f;
    Panel p(DialogProcessSite::TabMT);
    p.panel.setSite(f.site(PSITE_MT), 9, false);
    QSignalSpy edit(&p.panel, &DialogProcessSite::editSite);
    QSignalSpy coherence(&p.panel, &DialogProcessSite::viewCoherenceClicked);
    QSignalSpy meta(&p.panel, &DialogProcessSite::viewMetaData);
    QSignalSpy deleted(&p.panel, &DialogProcessSite::itemDeleted);
    p.button("buttonEdit")->click();
    p.button("viewCoherence")->click();
    p.button("viewMetaData")->click();
    p.button("buttonDelete")->click();
    const SiteFingerprint expected{uuid, 9};
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit.at(0).at(0).value<SiteFingerprint>(), expected);
    ASSERT_EQ(coherence.count(), 1);
    EXPECT_EQ(coherence.at(0).at(0).value<SiteFingerprint>(), expected);
    ASSERT_EQ(meta.count(), 1);
    EXPECT_EQ(meta.at(0).at(0).toString(), uuid);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).value<SiteFingerprint>(), expected);
}

// PNT sites have no workbench id: `setSite(site, processing)`. While processing, delete turns into
// Cancel and every field is locked.
TEST(DialogProcessSiteTest, PntSiteWhileProcessing) {
    qRegisterMetaType<SiteFingerprint>();
    Fixture f;
    Panel p(DialogProcessSite::TabPNT);
    QSignalSpy canceled(&p.panel, &DialogProcessSite::siteCanceled);
    QSignalSpy deleted(&p.panel, &DialogProcessSite::itemDeleted);
    // Stored with a capital: read without regard to case.
    p.panel.setSite(f.site(PSITE_PNT, "Approved"), true);
    EXPECT_TRUE(p.radio("radioApproved")->isChecked());
    EXPECT_TRUE(p.bar()->isHidden());

    // True only when the name, the notes, all three radios and the metadata button are disabled.
    auto locked = [&p] {
        return !p.name()->isEnabled() && !p.notes()->isEnabled() && !p.radio("radioApproved")->isEnabled() &&
               !p.radio("radioUndefined")->isEnabled() && !p.radio("radioRejected")->isEnabled() &&
               !p.button("viewMetaData")->isEnabled();
    };
    EXPECT_EQ(p.button("buttonDelete")->text(), "Cancel");
    EXPECT_EQ(p.button("buttonDelete")->toolTip(), "Cancel the process");
    EXPECT_EQ(p.button("viewMetaData")->toolTip(), "Unable to view while processing");
    EXPECT_TRUE(locked());
    p.button("buttonDelete")->click();
    ASSERT_EQ(canceled.count(), 1);
    EXPECT_EQ(canceled.at(0).at(0).toString(), uuid);

    // A finish for another uuid leaves this site locked; only its own uuid unlocks it.
    p.panel.siteFinishedProcess("{another}");
    EXPECT_EQ(p.button("buttonDelete")->text(), "Cancel");
    EXPECT_TRUE(locked());

    p.panel.siteFinishedProcess(uuid);
    EXPECT_EQ(p.button("buttonDelete")->text(), "Delete");
    EXPECT_EQ(p.button("viewMetaData")->toolTip(), "View site metadata");
    EXPECT_TRUE(p.name()->isEnabled());
    EXPECT_TRUE(p.button("viewMetaData")->isEnabled());
    // Once processing has finished, the same button deletes with workbench 0 and emits no further
    // cancel.
    p.button("buttonDelete")->click();
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).value<SiteFingerprint>(), (SiteFingerprint{uuid, 0}));
    EXPECT_EQ(canceled.count(), 1);

    // Anything but approved or rejected reads Unapproved.
    p.panel.setSite(f.site(PSITE_PNT, "pending"), false);
    EXPECT_TRUE(p.radio("radioUndefined")->isChecked());
}

// With the metadata file impossible to write, MT and PNT refuse the save: one critical "Saving
// Failed" box naming the path, no signal, and the fields back to "Site 7" and approved. CSAMT
// emits its change and shows no box.
TEST(DialogProcessSiteTest, UnwritableMetadataFileRefusesTheSave) {
    qRegisterMetaType<SiteFingerprint>();
    qRegisterMetaType<ItemStatus>();
    BoxRecorder boxes;
    // The presenter is global to the exception handler, so it is reset to null at the end to keep
    // it out of later tests.
    VtExceptionHandler::setPresenter(&boxes);
    for (auto mode : {DialogProcessSite::TabMT, DialogProcessSite::TabPNT, DialogProcessSite::TabCSAMT}) {
        SCOPED_TRACE(int(mode));
        // Cleared for each mode so the size check counts only that mode's box.
        boxes.boxes.clear();
        Fixture f;
        // A directory where the file should be: not writable, for root too.
        QFile::remove(f.folder + "/procmeta.json");
        QDir().mkpath(f.folder + "/procmeta.json");
        Panel p(mode);
        QSignalSpy changed(&p.panel, &DialogProcessSite::itemStateChanged);
        // Only CSAMT gets a CSAMT site; the PNT tab is given an MT site here.
        const auto site = f.site(mode == DialogProcessSite::TabCSAMT ? PSITE_CSAMT : PSITE_MT);
        if (mode == DialogProcessSite::TabPNT)
            p.panel.setSite(site, false);
        else
            p.panel.setSite(site, 1, false);
        p.radio("radioRejected")->setChecked(true);
        p.name()->setText("Renamed");
        p.pressBar(VtMessageWidget::AcceptRole);
        // In every mode the edit ends, with the bar hidden and the panel in `Idle`, whether or not
        // the file was written.
        EXPECT_TRUE(p.bar()->isHidden());
        EXPECT_EQ(p.panel.editState(), DialogProcessSite::Idle);
        if (mode == DialogProcessSite::TabCSAMT) {
            EXPECT_TRUE(boxes.boxes.isEmpty());
            EXPECT_EQ(changed.count(), 1);
            continue;
        }
        EXPECT_EQ(changed.count(), 0);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes.first().startsWith("Saving Failed|"));
        EXPECT_TRUE(boxes.boxes.first().contains(f.folder + "/procmeta.json"));
        EXPECT_EQ(boxes.icons.last(), QMessageBox::Critical);
        EXPECT_EQ(p.name()->text(), "Site 7");
        EXPECT_TRUE(p.radio("radioApproved")->isChecked());
    }
    VtExceptionHandler::setPresenter(nullptr);
}

// Three cases: a blocked MT workbench, a workbench with no status, and a stack-mask kind whose
// mask is unusable.
TEST(DialogProcessSiteTest, RulesOfEachKindOfSite) {
    qRegisterMetaType<SiteFingerprint>();
    qRegisterMetaType<ItemStatus>();
    Fixture f;
    {
        // MT: a legacy uncombined workbench locks the editor only.
        const auto site = f.site(PSITE_MT);
        site->statuses.insert(2, ITEM_APPROVED);
        // Workbench 3 is blocked: the editor is disabled with the reason as its tooltip, but the
        // status radios stay usable.
        site->blocked.insert(3, "Uncombined mode no longer supported, workbench cannot be edited");
        Panel p(DialogProcessSite::TabMT);
        p.panel.setSite(site, 3, false);
        EXPECT_FALSE(p.button("buttonEdit")->isEnabled());
        EXPECT_EQ(p.button("buttonEdit")->toolTip(),
                  "Uncombined mode no longer supported, workbench cannot be edited");
        EXPECT_TRUE(p.radio("radioApproved")->isEnabled());
        // Workbench 2 is editable, so its tooltip is empty; with the lock argument `true` its
        // radios show approved but are disabled.
        p.panel.setSite(site, 2, true);
        EXPECT_TRUE(p.button("buttonEdit")->isEnabled());
        EXPECT_TRUE(p.button("buttonEdit")->toolTip().isEmpty());
        EXPECT_TRUE(p.radio("radioApproved")->isChecked());
        EXPECT_FALSE(p.radio("radioApproved")->isEnabled()) << "status locked by the tab";
    }
    {
        // A workbench without a status leaves the buttons; none checked saves Approved.
        const auto site = f.site(PSITE_MT);
        // A status of -1 checks no radio; saving then emits `ITEM_APPROVED`.
        site->statuses.insert(5, -1);
        Panel p(DialogProcessSite::TabMT);
        QSignalSpy changed(&p.panel, &DialogProcessSite::itemStateChanged);
        p.panel.setSite(site, 5, false);
        EXPECT_FALSE(p.radio("radioApproved")->isChecked() || p.radio("radioUndefined")->isChecked() ||
                     p.radio("radioRejected")->isChecked());
        EXPECT_EQ(p.panel.save(), DialogProcessSite::Saved);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(1).value<ItemStatus>(), ITEM_APPROVED);
    }
    {
        // Stack-mask kinds: an unusable mask locks status and editor, whatever the tab asked.
        const auto site = f.site(PSITE_CSAMT);
        // With `stackMask` set, status follows editability: the blocked workbench 1 disables the
        // radios even though the lock argument is false. The unblocked workbench 0 enables them
        // even with it true.
        site->stackMask = true;
        site->statuses.insert(1, ITEM_UNAPPROVED);
        site->blocked.insert(1, PanelSite::maskReason("bad header"));
        Panel p(DialogProcessSite::TabCSAMT);
        p.panel.setSite(site, 1, false);
        EXPECT_TRUE(p.radio("radioUndefined")->isChecked());
        EXPECT_FALSE(p.button("buttonEdit")->isEnabled());
        EXPECT_FALSE(p.radio("radioRejected")->isEnabled());
        // The reason text is the fixed message plus "\n\nDetails: " and the given details.
        EXPECT_EQ(p.button("buttonEdit")->toolTip(),
                  "Mask file unsupported, site cannot be edited\n\nDetails: bad header");
        p.panel.setSite(site, 0, true);
        EXPECT_TRUE(p.button("buttonEdit")->isEnabled());
        EXPECT_TRUE(p.radio("radioRejected")->isEnabled());
    }
}
