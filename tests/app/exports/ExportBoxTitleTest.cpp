// The box that tells how an export went, on a desktop without tray balloons, as start-up routes
// the announcement: its title shows whole in a title bar, however short the box's text.
#include "ExportFixtures.h"

#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtApplication.h"
#include "core/VtExceptionHandler.h"
#include "exports/ExportProcessSitesDlg.h"
#include "exports/MTSiteExportMan.h"
#include "plots/TrayMessageHook.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Shown {
    QString title, text;
    int width = 0;
};

// Shows every box as the program would, long enough to lay it out, and keeps its width.
class ShownBoxes : public MessageBoxPresenter {
public:
    ShownBoxes() : m_previous(VtExceptionHandler::presenter()) {
        VtExceptionHandler::setPresenter(this);
        TrayMessageHook::setHandler(&VtApplication::pushSavedMessage);
    }
    ~ShownBoxes() override {
        TrayMessageHook::setHandler(nullptr);
        VtExceptionHandler::setPresenter(m_previous);
    }
    int execBox(QMessageBox& box) override {
        box.show();
        QCoreApplication::processEvents();
        boxes.push_back({box.windowTitle(), box.text(), box.width()});
        const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            box.grab().save(folder + "/export-box-" + QString::number(boxes.size()) + ".png");
        box.hide();
        return QMessageBox::Ok;
    }
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        errors << title + "|" + text;
    }
    std::vector<Shown> boxes;
    QStringList errors;

private:
    MessageBoxPresenter* m_previous;
};

// What a title bar needs: the title in its bold font beside the window's icon and its close,
// maximise and minimise buttons, each a square about one and a half lines of that font high.
int titleBarNeeds(const QString& title) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 4 * (metrics.height() * 3 / 2);
}

} // namespace

TEST(ExportBoxTitle, TheBoxAfterAnExportIsWideEnoughForItsTitle) {
    exporttest::Project project;
    auto site = project.site("u1", "A", exporttest::halfSpace({10.0}, 2));
    // A short folder, as a user's own often is: the text then leaves the box narrow.
    QTemporaryDir shortFolder(QDir::tempPath() + "/XXXXXX");
    ASSERT_TRUE(shortFolder.isValid());
    const struct {
        const char* what;
        QString target;
        const char* title;
    } cases[] = {
        {"written", shortFolder.path() + "/a.edi", "Data export successful"},
        {"refused", shortFolder.path() + "/gone/a.edi", "Data export aborted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShownBoxes shown;
        VtFileDialog::setAnswerer([&](const VtFileDialog::Request&) { return QStringList{c.target}; });
        ModalDriver driver;
        driver.then([](QWidget* w) { return qobject_cast<ExportProcessSitesDlg*>(w) != nullptr; },
                    [](QWidget* w) {
                        w->findChild<QAbstractButton*>("exportMtExchangeRadioBtn")->click();
                        w->findChild<QAbstractButton*>("exportEDIRadioBtn")->click();
                        qobject_cast<QDialog*>(w)->accept();
                    });
        MTSiteExportMan::runExport(project.path(), EDIExport, {{site, {0}}});
        VtFileDialog::setAnswerer({});
        EXPECT_TRUE(driver.done());
        ASSERT_EQ(shown.boxes.size(), 1u) << shown.errors.join("\n").toStdString();
        const Shown& box = shown.boxes[0];
        EXPECT_EQ(box.title, c.title);
        EXPECT_GE(box.width, titleBarNeeds(box.title)) << box.text.toStdString();
    }
}
