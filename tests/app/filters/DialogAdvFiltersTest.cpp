/*
 * Tests for the site filter dialog. They cover its start state, the warning on the status row, and
 * saving a FilterData and reopening a dialog from it. They also cover the name check on Save, the
 * radio choices kept in QSettings, and a round trip of dates through the filters file under
 * another zone. The fixture points user-scope native settings at a temporary directory and clears
 * the dialog's group, so no test sees choices another test remembered. The helpers find children
 * by object name and record a failure naming any that is absent.
 */
#include "WarningPresenter.h"
#include "ZoneGuard.h"
#include "common/VtInfoButton.h"
#include "filters/DialogAdvFilters.h"
#include "filters/ProcessFilterModel.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <gtest/gtest.h>

using FC = FilterColumns;

namespace {

// Each test keeps the remembered radio buttons in a settings store of its own.
class SiteFilterDialog : public ::testing::Test {
protected:
    SiteFilterDialog() {
        // home is a member, so it is built before this body runs and its path already exists. The
        // path must be set before the QSettings on the next line and before any dialog reads its
        // settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(home.path()));
        QSettings().remove(DialogAdvFilters::SETTINGS_GROUP);
    }

    template <class T>
    static T* w(QDialog& d, const char* name) {
        // findChild matches on objectName, so these tests depend on the form's object names rather
        // than on layout.
        T* widget = d.findChild<T*>(name);
        // A missing widget records a non-fatal failure carrying its name and then comes back as
        // null.
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // Typed as QAbstractButton so the same helper serves check boxes and radio buttons.
    static QAbstractButton* b(QDialog& d, const char* name) { return w<QAbstractButton>(d, name); }

    orvtest::TempDir home{"advfilters"};
};

// The nine row switches; each one turns on one filter row.
const char* const SWITCHES[] = {"chk_SiteStatus",    "chk_RefType",       "chk_RefLocation",
                                "chk_Tipper",        "chk_ProcDuration",  "chk_ProcStartDate",
                                "chk_ProcEndDate",   "chk_StartDate",     "chk_EndDate"};
// The nineteen controls those switches govern; in a new dialog every one of them is disabled.
const char* const CONTROLS[] = {"chk_FindApproved",  "chk_FindUnapproved", "chk_FindRejected", "radio_FindElecRef",
                                "radio_FindMagRef",  "radio_FindRemoteRef", "radio_FindLocalRef",
                                "radio_FindTipperAvailable", "radio_FindTipperNotAvailable", "combo_Duration",
                                "spin_Duration",     "combo_ProcStartRange", "date_ProcStart", "combo_ProcEndRange",
                                "date_ProcEnd",      "combo_StartRange",   "date_Start",       "combo_EndRange",
                                "date_End"};

} // namespace

TEST_F(SiteFilterDialog, NewDialogStartsSwitchedOffWithTheFormDefaultsAndTodayAtMidnight) {
    DialogAdvFilters d(nullptr);
    EXPECT_EQ(d.windowTitle(), "Advanced Filters");
    for (const char* name : SWITCHES)
        EXPECT_FALSE(b(d, name)->isChecked()) << name;
    for (const char* name : CONTROLS)
        EXPECT_FALSE(w<QWidget>(d, name)->isEnabled()) << name;
    // The defaults inside the disabled rows are all three statuses, the magnetic reference, the
    // local reference and the tipper marked not available.
    for (const char* name : {"chk_FindApproved", "chk_FindUnapproved", "chk_FindRejected", "radio_FindMagRef",
                             "radio_FindLocalRef", "radio_FindTipperNotAvailable"})
        EXPECT_TRUE(b(d, name)->isChecked()) << name;
    const std::pair<const char*, QString> combos[] = {{"combo_Duration", "Longer than"},
                                                      {"combo_ProcStartRange", "Later than"},
                                                      {"combo_ProcEndRange", "Later than"},
                                                      {"combo_StartRange", "Later than"},
                                                      {"combo_EndRange", "Earlier than"}};
    for (const auto& c : combos)
        EXPECT_EQ(w<QComboBox>(d, c.first)->currentText(), c.second) << c.first;
    // The expected value is midnight of the current date, given in UTC.
    const QDateTime today(QDate::currentDate(), QTime(0, 0), Qt::UTC);
    for (const char* name : {"date_Start", "date_End", "date_ProcStart", "date_ProcEnd"})
        EXPECT_EQ(w<QDateTimeEdit>(d, name)->dateTime(), today) << name;
    auto* spin = w<QSpinBox>(d, "spin_Duration");
    // 123456 is above the spin box's range, and setValue clamps it to the maximum of 99999.
    spin->setValue(123456);
    EXPECT_EQ(spin->value(), 99999);

    // Turning a row's switch on enables that row's controls.
    b(d, "chk_ProcDuration")->setChecked(true);
    EXPECT_TRUE(w<QWidget>(d, "spin_Duration")->isEnabled());
}

// With the status row on and all three boxes off, no site could pass. The tooltip gets the extra
// warning line and the icon changes. Checking any one box restores both.
TEST_F(SiteFilterDialog, StatusRowWarnsWhileItCanLetNothingThrough) {
    DialogAdvFilters d(nullptr);
    auto* info = w<VtInfoButton>(d, "info_SiteStatus");
    const QString plain = "Status of the workbenches. Default status is Unapproved.";
    // The icon is rendered at 16 px into an image so that the plain and warning icons can be
    // compared.
    const QImage plainIcon = info->icon().pixmap(16).toImage();
    b(d, "chk_SiteStatus")->setChecked(true);
    for (const char* name : {"chk_FindApproved", "chk_FindUnapproved", "chk_FindRejected"})
        b(d, name)->setChecked(false);
    EXPECT_EQ(info->toolTip(), plain + "\n\nThe current configuration will filter out all results");
    EXPECT_NE(info->icon().pixmap(16).toImage(), plainIcon);
    b(d, "chk_FindRejected")->setChecked(true);
    EXPECT_EQ(info->toolTip(), plain);
    EXPECT_EQ(info->icon().pixmap(16).toImage(), plainIcon);
    // Switched off, the row lets everything through.
    b(d, "chk_FindRejected")->setChecked(false);
    b(d, "chk_SiteStatus")->setChecked(false);
    // The warning depends on the row being on, not only on its boxes.
    EXPECT_EQ(info->toolTip(), plain);
}

// Round trip from getFilter to the FilterData constructor. A row whose switch is off saves both of
// its paired flags as true; the status row saves its switch as StatusFilterChecked.
TEST_F(SiteFilterDialog, PairsSwitchedOffSaveBothFlagsAndEveryRowReopensAsSaved) {
    FilterData saved;
    {
        DialogAdvFilters d(nullptr);
        w<QLineEdit>(d, "filterNameInput")->setText("elec");
        b(d, "chk_RefType")->setChecked(true);
        b(d, "radio_FindElecRef")->setChecked(true);
        b(d, "chk_Tipper")->setChecked(true); // "No" stays
        b(d, "chk_ProcDuration")->setChecked(true);
        w<QComboBox>(d, "combo_Duration")->setCurrentIndex(2);
        w<QSpinBox>(d, "spin_Duration")->setValue(99999);
        // getFilter is taken inside the block, so the first dialog is destroyed before the second
        // opens.
        saved = d.getFilter();
    }
    EXPECT_EQ(saved.value(FC::FilterName), "elec");
    // The reference-type row is on with the electric radio, so ElecRef is true and MagRef is
    // false.
    EXPECT_EQ(saved.value(FC::ElecRef), true);
    EXPECT_EQ(saved.value(FC::MagRef), false);
    EXPECT_EQ(saved.value(FC::RemoteRef), true); // location switched off: both kinds pass
    EXPECT_EQ(saved.value(FC::LocalRef), true);
    // The tipper row is on with its default "No", giving TipperAvailable false and
    // TipperNotAvailable true.
    EXPECT_EQ(saved.value(FC::TipperAvailable), false);
    EXPECT_EQ(saved.value(FC::TipperNotAvailable), true);
    EXPECT_EQ(saved.value(FC::StatusFilterChecked), false);
    // The combo's index 2 is saved as the number 2, and the spin value 99999 is saved unchanged.
    EXPECT_EQ(saved.value(FC::DurationType), 2);
    EXPECT_EQ(saved.value(FC::Duration), 99999);

    DialogAdvFilters again(saved, nullptr);
    EXPECT_EQ(w<QLineEdit>(again, "filterNameInput")->text(), "elec");
    EXPECT_TRUE(b(again, "chk_RefType")->isChecked());
    EXPECT_TRUE(b(again, "radio_FindElecRef")->isChecked());
    EXPECT_FALSE(b(again, "chk_RefLocation")->isChecked());
    EXPECT_TRUE(b(again, "chk_Tipper")->isChecked());
    EXPECT_TRUE(b(again, "radio_FindTipperNotAvailable")->isChecked());
    // Saved with the status row off: its boxes reopen unchecked and disabled.
    for (const char* name : {"chk_FindApproved", "chk_FindUnapproved", "chk_FindRejected"}) {
        EXPECT_FALSE(b(again, name)->isChecked()) << name;
        EXPECT_FALSE(b(again, name)->isEnabled()) << name;
    }
    EXPECT_TRUE(w<QSpinBox>(again, "spin_Duration")->isEnabled());
    // The status flags do not round-trip while their row is off. The reopened boxes are unchecked,
    // so a second getFilter gives false for Approved, Unapproved and Rejected, whatever the first
    // save held. Every other value matches.
    EXPECT_EQ(again.getFilter(), [&] {
        FilterData expected = saved;
        for (FC c : {FC::Approved, FC::Unapproved, FC::Rejected})
            expected.insert(c, false);
        return expected;
    }());
}

TEST_F(SiteFilterDialog, SaveNeedsANameOfAnyCharactersAndTheRadiosAreRememberedEvenWhenCancelled) {
    // presenter collects each warning as its title and text joined by "|", as the expectation
    // below shows.
    WarningPresenter presenter;
    {
        DialogAdvFilters d(nullptr);
        auto* save = w<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Save);
        save->click();
        // Save with an empty name shows the warning and leaves the dialog unaccepted.
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(presenter.warnings, QStringList{"Missing Field|The filter requires a name"});
        // Two spaces count as a name: the check does not trim.
        w<QLineEdit>(d, "filterNameInput")->setText("  ");
        save->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    {
        DialogAdvFilters d(nullptr);
        EXPECT_TRUE(b(d, "radio_FindMagRef")->isChecked());
        b(d, "radio_FindElecRef")->setChecked(true);
        b(d, "radio_FindTipperAvailable")->setChecked(true);
        // The dialog is rejected here, yet the radio choices are still written to settings.
        d.reject();
    }
    // The reference-type choice is stored under the key DialogAdvFilters/RefType, and the electric
    // radio stores true.
    EXPECT_TRUE(QSettings().value("DialogAdvFilters/RefType").toBool());
    DialogAdvFilters next(nullptr);
    EXPECT_TRUE(b(next, "radio_FindElecRef")->isChecked());
    // The location radios were never touched, so their default, local, comes back.
    EXPECT_TRUE(b(next, "radio_FindLocalRef")->isChecked());
    EXPECT_TRUE(b(next, "radio_FindTipperAvailable")->isChecked());
}

TEST_F(SiteFilterDialog, DatesReopenAsEditedAfterTheFileRoundTripInAnotherZone) {
    // St_Johns has a UTC offset that is not a whole number of hours. Any mix of local and UTC time
    // while writing or reading the file would shift the minutes shown.
    ZoneGuard zone("America/St_Johns");
    orvtest::TempDir project("sitefilters");
    const QString file = QString::fromStdString(project.file("filters"));
    const QDateTime bound(QDate(2021, 3, 5), QTime(14, 30), Qt::UTC);
    {
        DialogAdvFilters d(nullptr);
        w<QLineEdit>(d, "filterNameInput")->setText("march");
        b(d, "chk_ProcStartDate")->setChecked(true);
        w<QDateTimeEdit>(d, "date_ProcStart")->setDateTime(bound);
        w<QDateTimeEdit>(d, "date_End")->setDateTime(bound.addDays(1));
        ProcessFilterModel model(file, nullptr);
        // The filter from getFilter is handed to a model backed by the file. The model is
        // destroyed at the end of the block, before the file is read again.
        model.insertNewData(d.getFilter(), true);
    }
    ProcessFilterModel reread(file, nullptr);
    // ASSERT stops the test here so that index(1, 0) is never read from a shorter model.
    ASSERT_EQ(reread.rowCount(), 2);
    // Row 1 holds the inserted filter, and its FilterData is read from Qt::UserRole.
    DialogAdvFilters d(reread.index(1, 0).data(Qt::UserRole).value<FilterData>(), nullptr);
    auto* start = w<QDateTimeEdit>(d, "date_ProcStart");
    EXPECT_EQ(start->dateTime(), bound);
    // The edit shows the stored UTC time, 14:30, with no shift from the zone.
    EXPECT_EQ(start->text(), "2021-03-05 14:30");
    // date_End was set while its row was off; its value still survives the file and shows a day
    // later at 14:30.
    EXPECT_EQ(w<QDateTimeEdit>(d, "date_End")->text(), "2021-03-06 14:30");
    EXPECT_EQ(d.getFilter().value(FC::ProcStartDate).toDateTime(), bound);
}
