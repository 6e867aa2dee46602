/*
 * Exercises the list of robust templates backed by robust_templates.json in a project folder:
 * loading, adding, removing, choosing the default, editing through the embedded setup form, and
 * saving. Helpers build the file text from JSON fragments, capture tray messages, read back what
 * save wrote and turn a thrown VtException into its type. The Manager fixture finds the list, form
 * and buttons by object name and checks that exactly one template is default whenever any exist,
 * with list text and bold font agreeing with the records. Some tests change file permissions to
 * force read and write failures, skipping when run as root.
 */
#include "ProjectFolder.h"

#include "plots/TrayMessageHook.h"
#include "projectsettings/RobustSetupWidget.h"
#include "projectsettings/RobustTemplateManager.h"
#include "vtlib/base/VtException.h"

#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds one template object; every template uses the same algorithm value and a 0.25 ratio. When
// isDefault is null the key is left out; otherwise its text is spliced in raw, so "1" or
// "\"true\"" give a number or a string instead of a bool.
QByteArray templateJson(const QString& name, double threshold, const char* isDefault = nullptr) {
    QString object = QString(R"({"algorithm": 2, "threshold": %1, "maxRejectionRatio": 0.25, "name": "%2")")
                         .arg(threshold)
                         .arg(name);
    if (isDefault)
        object += QString(", \"isDefault\": %1").arg(isDefault);
    return (object + "}").toUtf8();
}

// Joins the fragments with commas inside the robustTemplates array; an empty list gives an empty
// array.
QByteArray templatesFile(const QList<QByteArray>& templates) {
    QByteArray joined;
    for (const QByteArray& t : templates)
        joined += (joined.isEmpty() ? "" : ",") + t;
    return "{\"robustTemplates\": [" + joined + "]}";
}

// Captures the tray announcements while it lives.
struct TrayCapture {
    TrayCapture() {
        // Each message is stored as title|text.
        TrayMessageHook::setHandler([this](const QString& title, const QString& text) { messages << title + "|" + text; });
    }
    // Clears the handler so no later call reaches this capture after it is destroyed.
    ~TrayCapture() { TrayMessageHook::setHandler(nullptr); }
    QStringList messages;
};

struct Manager {
    RobustTemplateManager widget;
    QListWidget* list = widget.findChild<QListWidget*>("robustList");
    RobustSetupWidget* form = widget.findChild<RobustSetupWidget*>("robustWidget");
    QPushButton* setDefault = widget.findChild<QPushButton*>("setDefaultRobust");
    QPushButton* add = widget.findChild<QPushButton*>("addRobust");
    QPushButton* remove = widget.findChild<QPushButton*>("removeRobust");

    // Current list texts in row order.
    QStringList texts() const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    // Exactly one default while there are templates, and the records agree with the drawing.
    void expectOneDefault() const {
        int defaults = 0;
        for (const RobustMetadata& r : widget.getRobusts())
            defaults += r.isDefault ? 1 : 0;
        // With templates present exactly one default; with none, zero.
        EXPECT_EQ(defaults, list->count() > 0 ? 1 : 0);
        for (int i = 0; i < list->count(); ++i) {
            const bool marked = list->item(i)->text().endsWith(" (Default)");
            // Assumes list row i shows getRobusts()[i].
            EXPECT_EQ(marked, widget.getRobusts()[i].isDefault) << i;
            EXPECT_EQ(list->item(i)->font().bold(), marked) << i;
        }
    }
};

// Returns the VtException type, or -1 when the action returns normally; other exception types pass
// through.
int thrownType(const std::function<void()>& action) {
    try {
        action();
    } catch (const VtException& e) {
        return e.type;
    }
    return -1;
}

// Parses the saved file back; a missing or broken file gives an empty array.
QJsonArray writtenTemplates(const ProjectFolder& project) {
    return QJsonDocument::fromJson(project.read("robust_templates.json")).object().value("robustTemplates").toArray();
}

} // namespace

TEST(RobustTemplateManager, WithoutAFileTheListIsEmptyAndOnlyAddIsEnabled) {
    ProjectFolder project;
    Manager m;
    m.widget.loadRobustTemplates(project.path());
    EXPECT_EQ(m.list->count(), 0);
    EXPECT_TRUE(m.add->isEnabled());
    EXPECT_FALSE(m.remove->isEnabled());
    EXPECT_FALSE(m.setDefault->isEnabled());
    // With no template selected the form is disabled along with remove and set-default.
    EXPECT_FALSE(m.form->isEnabled());
}

TEST(RobustTemplateManager, AFileOfFourLoadsThreeAndSavesThree) {
    ProjectFolder project;
    project.write("robust_templates.json", templatesFile({templateJson("A", 0.2), templateJson("B", 0.3),
                                                          templateJson("C", 0.4), templateJson("D", 0.5)}));
    Manager m;
    m.widget.loadRobustTemplates(project.path());
    // Only the first three load, each shown as name and threshold in brackets; with none flagged,
    // the first becomes default.
    EXPECT_EQ(m.texts(), QStringList({"A [0.2] (Default)", "B [0.3]", "C [0.4]"}));
    // The list is full at three, so add is disabled.
    EXPECT_FALSE(m.add->isEnabled());
    m.expectOneDefault();
    m.widget.save(project.path());
    const QJsonArray written = writtenTemplates(project);
    ASSERT_EQ(written.size(), 3);
    const QJsonObject first = written[0].toObject();
    EXPECT_EQ(first.value("algorithm").toInt(), 2);
    EXPECT_DOUBLE_EQ(first.value("threshold").toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(first.value("maxRejectionRatio").toDouble(), 0.25);
    EXPECT_EQ(first.value("name").toString(), "A");
    // QJsonObject keys come sorted; the saved object holds exactly these five, isDefault included
    // although the file lacked it.
    EXPECT_EQ(first.keys(), QStringList({"algorithm", "isDefault", "maxRejectionRatio", "name", "threshold"}));
}

TEST(RobustTemplateManager, TheLastFlaggedTemplateIsTheDefaultAndOnlyOneIsWritten) {
    struct Case {
        const char* label;
        QList<QByteArray> templates;
        int defaultRow;
    };
    // Worked cases: no true flag makes row 0 default; two true flags leave the later, row 1,
    // default; a 1 or a "true" string is not a bool true, so none counts and row 0 is chosen.
    const QVector<Case> cases = {
        {"none flagged", {templateJson("A", 0.2, "false"), templateJson("B", 0.3)}, 0},
        {"two flagged", {templateJson("A", 0.2, "true"), templateJson("B", 0.3, "true"), templateJson("C", 0.1)}, 1},
        {"not a bool", {templateJson("A", 0.2, "1"), templateJson("B", 0.3, "\"true\"")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProjectFolder project;
        project.write("robust_templates.json", templatesFile(c.templates));
        Manager m;
        m.widget.loadRobustTemplates(project.path());
        m.expectOneDefault();
        EXPECT_TRUE(m.widget.getRobusts()[c.defaultRow].isDefault);
        m.widget.save(project.path());
        int written = 0;
        for (const QJsonValue& v : writtenTemplates(project))
            written += v.toObject().value("isDefault").toBool() ? 1 : 0;
        EXPECT_EQ(written, 1);
        EXPECT_TRUE(writtenTemplates(project)[c.defaultRow].toObject().value("isDefault").toBool());
    }
}

TEST(RobustTemplateManager, FilesWithoutTemplatesLoadNothingAndBrokenJsonThrows) {
    // A top-level array, an object without the key and a key holding a number all load as empty.
    for (const QByteArray& text : {QByteArray("[]"), QByteArray("{}"), QByteArray("{\"robustTemplates\": 5}")}) {
        ProjectFolder project;
        project.write("robust_templates.json", text);
        Manager m;
        // A template added first shows that loading such a file clears the list rather than
        // leaving it as it was.
        m.widget.addRobust();
        m.widget.loadRobustTemplates(project.path());
        EXPECT_EQ(m.list->count(), 0) << text.constData();
    }
    ProjectFolder project;
    project.write("robust_templates.json", templatesFile({templateJson("Kept", 0.2)}));
    Manager m;
    m.widget.loadRobustTemplates(project.path());
    // Overwrites with invalid JSON after a good load.
    project.write("robust_templates.json", "{");
    try {
        m.widget.loadRobustTemplates(project.path());
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_DATA_FILE);
        // The message names the full file path.
        EXPECT_EQ(QString::fromStdString(e.message),
                  QString("Failed to parse data in the file %1.\n\nThe file may be damaged or corrupted.")
                      .arg(project.file("robust_templates.json")));
    }
    // A failed parse leaves the list as the last good load made it.
    EXPECT_EQ(m.texts(), QStringList({"Kept [0.2] (Default)"}));
}

TEST(RobustTemplateManager, TextUpToAZeroByteIsReadAsUtf8) {
    ProjectFolder project;
    QByteArray bytes = templatesFile({templateJson(QString::fromUtf8("Ängström"), 0.35, "true")});
    // The length is given so the zero byte and what follows are written; the load still succeeds,
    // so only the text before the zero byte is parsed.
    bytes += QByteArray("\0garbage", 8);
    project.write("robust_templates.json", bytes);
    Manager m;
    m.widget.loadRobustTemplates(project.path());
    ASSERT_EQ(m.list->count(), 1);
    EXPECT_EQ(m.widget.getRobusts()[0].name, "Ängström");
    m.widget.save(project.path());
    // The non-ASCII name survives load and save as UTF-8.
    EXPECT_EQ(writtenTemplates(project)[0].toObject().value("name").toString(), QString::fromUtf8("Ängström"));
}

TEST(RobustTemplateManager, AddingRemovingAndEditingKeepOneDefault) {
    Manager m;
    m.add->click();
    // A new template takes the first rule's name, threshold 0.1 and ratio 0.1, and as the only one
    // it is default.
    EXPECT_EQ(m.texts(), QStringList({"Multiple Coherence [0.1] (Default)"}));
    EXPECT_TRUE(m.list->item(0)->font().bold());
    EXPECT_TRUE(m.form->isEnabled());
    EXPECT_TRUE(m.remove->isEnabled());
    const RobustMetadata made = m.widget.getRobusts()[0];
    EXPECT_DOUBLE_EQ(made.threshold, 0.1);
    EXPECT_DOUBLE_EQ(made.maxRejectionRatio, 0.1);
    m.add->click();
    m.add->click();
    EXPECT_FALSE(m.add->isEnabled());
    // Calling addRobust directly at the limit adds nothing either.
    m.widget.addRobust();
    EXPECT_EQ(m.list->count(), 3);
    m.expectOneDefault();

    // Make the last one default, edit it, then remove it.
    m.list->setCurrentRow(2);
    m.setDefault->click();
    m.expectOneDefault();
    EXPECT_TRUE(m.widget.getRobusts()[2].isDefault);
    auto* name = m.form->findChild<QLineEdit*>("robustMaskField");
    name->selectAll();
    QTest::keyClicks(name, "Quiet nights");
    m.form->findChild<QDoubleSpinBox*>("robustSpinBox")->setValue(0.8);
    // Edits in the form redraw the current row at once, keeping the default marker.
    EXPECT_EQ(m.list->item(2)->text(), "Quiet nights [0.8] (Default)");
    m.expectOneDefault();

    m.remove->click();
    EXPECT_EQ(m.list->count(), 2);
    // Removing the default hands it to the first remaining template, and the list is below its
    // limit again.
    EXPECT_TRUE(m.widget.getRobusts()[0].isDefault);
    EXPECT_TRUE(m.add->isEnabled());
    m.expectOneDefault();
    m.remove->click();
    m.remove->click();
    EXPECT_EQ(m.list->count(), 0);
    EXPECT_FALSE(m.form->isEnabled());
    EXPECT_FALSE(m.remove->isEnabled());
    EXPECT_FALSE(m.setDefault->isEnabled());
    // Remove on an empty list does nothing.
    m.remove->click();
    EXPECT_EQ(m.list->count(), 0);
}

TEST(RobustTemplateManager, SelectingATemplateShowsItWithoutChangingIt) {
    ProjectFolder project;
    project.write("robust_templates.json",
                  templatesFile({templateJson("First", 0.2), templateJson("Second", 0.7, "true")}));
    Manager m;
    m.widget.loadRobustTemplates(project.path());
    const QStringList before = m.texts();
    m.list->setCurrentRow(1);
    EXPECT_EQ(m.form->getMetadata().name, "Second");
    EXPECT_DOUBLE_EQ(m.form->getMetadata().threshold, 0.7);
    m.list->setCurrentRow(0);
    EXPECT_EQ(m.form->getMetadata().name, "First");
    // Showing a template in the form writes nothing back into the list texts.
    EXPECT_EQ(m.texts(), before);
    // With a row selected, set-default is enabled.
    EXPECT_TRUE(m.setDefault->isEnabled());
}

TEST(RobustTemplateManager, ASaveIsAnnouncedOnlyAfterTheFileIsWritten) {
    ProjectFolder project;
    TrayCapture tray;
    Manager m;
    m.add->click();
    m.widget.save(project.path());
    // The announcement carries the file path and comes after the save.
    ASSERT_EQ(tray.messages.size(), 1);
    EXPECT_EQ(tray.messages[0],
              "Robust Templates Saved|File saved to " + project.file("robust_templates.json"));
    EXPECT_EQ(writtenTemplates(project).size(), 1);

    // Root can write in read-only folders, so the failing half cannot be forced.
    if (runningAsRoot())
        GTEST_SKIP() << "root writes into read-only folders";
    const QByteArray before = project.read("robust_templates.json");
    m.add->click();
    // The folder loses its write permission, so the save is expected to fail with
    // VT_WRITING_FAILED.
    QFile::setPermissions(project.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const int type = thrownType([&] { m.widget.save(project.path()); });
    // Write access is restored right after the call, before any check, so the folder is usable
    // again whatever the checks find.
    QFile::setPermissions(project.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(type, VT_WRITING_FAILED);
    // A failed save adds no tray message.
    EXPECT_EQ(tray.messages.size(), 1);
    // The earlier file stays as it was.
    EXPECT_EQ(project.read("robust_templates.json"), before);
}

TEST(RobustTemplateManager, AnUnreadableFileThrowsAndLeavesTheList) {
    if (runningAsRoot())
        GTEST_SKIP() << "root reads unreadable files";
    ProjectFolder project;
    project.write("robust_templates.json", templatesFile({templateJson("A", 0.2)}));
    // Write-only, so opening it for reading fails for a user other than root.
    QFile::setPermissions(project.file("robust_templates.json"), QFileDevice::WriteOwner);
    Manager m;
    m.add->click();
    EXPECT_EQ(thrownType([&] { m.widget.loadRobustTemplates(project.path()); }), VT_READING_FAILED);
    // The template added before the failed load is still listed.
    EXPECT_EQ(m.list->count(), 1);
}
