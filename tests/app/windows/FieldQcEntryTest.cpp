/*
 * Checks that the entry window's Evaluate button leads through the Field QC chooser's View button
 * to a layout dialog in Field QC mode. That dialog must show the station name and instrument ID of
 * a synthetic recording. The recording sits in the folder that every file dialog is made to
 * return.
 */
#include "windows/EntryWindow.h"

#include "common/VtFileDialog.h"
#include "fieldqc/DialogLayout.h"
#include "fieldqc/EvaluateSelectType.h"

#include "support/ModalDriver.h"
#include "support/SyntheticRecording.h"
#include "support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
// While in scope, every VtFileDialog request is answered with the one folder; the destructor sets
// an empty answerer back so later tests are not affected.
struct AnswerFolder {
    explicit AnswerFolder(const QString& folder) {
        VtFileDialog::setAnswerer([folder](const VtFileDialog::Request&) { return QStringList{folder}; });
    }
    ~AnswerFolder() { VtFileDialog::setAnswerer({}); }
};
} // namespace

TEST(FieldQcEntry, ViewDataShowsTheFolderFirstRecording) {
    orvtest::TempDir tmp("orv_entry_fieldqc");
    orvtest::SyntheticRecording rec(tmp.path());
    rec.stationName = "FQ1";
    rec.recmetaFileName = "orvanta_recmeta.json";
    rec.recmetaExtra["orvanta_version"] = "v2.56.1.3";
    rec.writeRaw = true; // a folder without samples is refused by the loader
    rec.writeDecimated = false;
    rec.durationSeconds = 20;
    rec.addStandardMTChannels();
    rec.write();
    // Any file dialog that the View path opens is answered with the recording's folder.
    AnswerFolder answer(QString::fromStdString(rec.folderPath()));

    EntryWindow window;
    auto* evaluate = window.findChild<QPushButton*>("pushButtonEvaluate");
    ASSERT_TRUE(evaluate->isEnabled());
    QString shownStation;
    QString shownId;
    ModalDriver driver;
    // The first step waits for the Field QC chooser and clicks View; the second reads the layout
    // dialog that View opened, checks its mode and closes it.
    driver
        .then([](QWidget* w) { return qobject_cast<EvaluateSelectType*>(w) != nullptr; },
              [&](QWidget* w) {
                  w->findChild<QPushButton*>("pushButtonView")->click();
              })
        .then([](QWidget* w) { return qobject_cast<DialogLayout*>(w) != nullptr; },
              [&](QWidget* w) {
                  auto* layout = static_cast<DialogLayout*>(w);
                  EXPECT_EQ(layout->getLayoutMode(), LayoutFieldQC);
                  shownStation = w->findChild<QLineEdit*>("edtSiteName")->text();
                  shownId = w->findChild<QLabel*>("lblInstrumentID")->text();
                  // The layout dialog is closed rather than rejected.
                  layout->close();
              });
    evaluate->click();
    EXPECT_TRUE(driver.done());
    // The station name written into the recording reaches the site-name field.
    EXPECT_EQ(shownStation, "FQ1");
    EXPECT_EQ(shownId, "10128_2020-09-13-122640");
}
