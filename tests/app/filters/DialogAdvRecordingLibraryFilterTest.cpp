/*
 * Tests for the recording library filter dialog and the list of FilterCriterion it builds. A
 * criterion comes from each checked row, in a fixed order. Rows whose check-box set is empty give
 * a warning and no criterion. loadFilter reads criteria back, including the doubles a file gives.
 * Save refuses an empty name or empty text rows. The fixture keeps a SensorModel and a proxy over
 * it, and every dialog is built on that proxy. The helpers look widgets up by object name and
 * report any missing one.
 */
#include "WarningLog.h"
#include "WarningPresenter.h"
#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/VtInfoButton.h"
#include "filters/DialogAdvRecordingLibraryFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

class RecordingFilterDialog : public ::testing::Test {
protected:
    // sensors is declared before proxy, so the model exists when the proxy is built on its
    // address.
    RecordingFilterDialog() : proxy(&sensors) {}

    template <class T>
    T* w(DialogAdvRecordingLibraryFilter& d, const char* name) {
        T* widget = d.findChild<T*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    QCheckBox* box(DialogAdvRecordingLibraryFilter& d, const char* name) { return w<QCheckBox>(d, name); }
    QLineEdit* edit(DialogAdvRecordingLibraryFilter& d, const char* name) { return w<QLineEdit>(d, name); }
    QComboBox* combo(DialogAdvRecordingLibraryFilter& d, const char* name) { return w<QComboBox>(d, name); }

    SensorModel sensors;
    SensorProxyModel proxy;
};

// Shorthand for a recording-level criterion with filter type 1, the type that every expected
// criterion here uses.
FilterCriterion rec(int column, EvaluatorTypes evaluator, const QVariant& primary) {
    return FilterCriterion(1, RecordingData, column, evaluator, primary);
}

// Builds the QVariantList of ints that OneOf criteria carry.
QVariant ints(std::initializer_list<int> values) {
    QVariantList list;
    for (int v : values)
        list << v;
    return list;
}

// One line per criterion, giving type, column, evaluator, the value's type name and its text. A
// failed comparison then shows whether the value or only its type differs.
std::string dump(const QList<FilterCriterion>& list) {
    std::string out;
    for (const FilterCriterion& c : list)
        out += QString("{%1,%2,%3,%4,%5}\n")
                   .arg(c.filterType)
                   .arg(c.column)
                   .arg(c.evaluatorType)
                   .arg(c.primaryEvaluand.typeName())
                   .arg(c.primaryEvaluand.toString())
                   .toStdString();
    return out;
}

} // namespace

TEST_F(RecordingFilterDialog, EveryRowGivesItsCriterionInTableOrder) {
    DialogAdvRecordingLibraryFilter d(&proxy, nullptr);
    // With no row checked the list is empty.
    EXPECT_TRUE(d.getFilterCriterionList().isEmpty());
    EXPECT_EQ(d.windowTitle(), "Advanced Filter Options");
    // The rows are checked in an order unlike the expected list. The output order is fixed by the
    // dialog, not by the order of clicks.
    for (const char* row : {"checkboxDuration", "checkboxStopTime", "checkboxStartTime", "checkboxLayoutGeometry",
                            "checkboxSensorSerial", "checkboxSensorType", "checkboxOperator", "checkboxCompanyName",
                            "checkboxStationName", "checkboxSurveyName", "checkboxRecordingType", "checkboxRxType",
                            "checkboxRxSerial", "checkboxSiteStatus"})
        box(d, row)->setChecked(true);
    // Unchecking Unapproved leaves the status values {1, 2}.
    box(d, "checkboxStatusUnapproved")->setChecked(false);
    edit(d, "lineEditRxSerial")->setText("00123");
    // Index 3 of the receiver-type combo saves as the value 4, so the values are not the combo
    // indexes.
    combo(d, "comboRxType")->setCurrentIndex(3);
    // With CSAMT off the recording types save as {0, 3, 2}. With all four on they save as {0, 1,
    // 3, 2} in the next test, so the list keeps the dialog's order and is not sorted.
    box(d, "checkboxCSAMTRec")->setChecked(false);
    edit(d, "lineEditSurveyName")->setText(" Survey ");
    edit(d, "lineEditStationName")->setText("North-3");
    edit(d, "lineEditCompanyName")->setText("Acme");
    edit(d, "lineEditOperator")->setText("Ann");
    // Index 1 of the sensor-type combo saves the proxy's row 1 value as a channel-level criterion
    // on channel column 4.
    combo(d, "comboSensorType")->setCurrentIndex(1);
    edit(d, "lineEditSensorSerial")->setText("42");
    combo(d, "comboLayoutGeo")->setCurrentIndex(2);
    // Start eval index 1 is GreaterThan. The bound 2021-03-05 14:30 UTC saves as 1614954600 epoch
    // seconds, which is 1614902400 for that midnight plus 52200.
    combo(d, "comboStartEvalType")->setCurrentIndex(1);
    w<QDateTimeEdit>(d, "dateEditStart")->setDateTime(QDateTime(QDate(2021, 3, 5), QTime(14, 30), Qt::UTC));
    // Stop eval index 2 is EqualTo, and 2040-01-01 UTC saves as 2208988800 seconds in a qint64.
    combo(d, "comboStopEvalType")->setCurrentIndex(2);
    w<QDateTimeEdit>(d, "dateEditStop")->setDateTime(QDateTime(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC));
    combo(d, "comboDurationEvalType")->setCurrentIndex(1);
    // The duration is entered in hours and saved in seconds: 25 hours times 3600 gives 90000, with
    // index 1 as GreaterThan.
    w<QSpinBox>(d, "spinBoxDuration")->setValue(25);

    // The expected sensor value is read from the proxy, and ASSERT stops the test if that row is
    // absent.
    const QVariant sensorId = proxy.index(1, 0).data();
    ASSERT_TRUE(sensorId.isValid());
    const QList<FilterCriterion> expected = {
        rec(19, OneOf, ints({1, 2})),
        rec(22, EqualTo, QString("00123")),
        rec(21, EqualTo, 4),
        rec(2, OneOf, ints({0, 3, 2})),
        rec(6, EqualTo, QString(" Survey ")),
        rec(3, EqualTo, QString("North-3")),
        rec(7, EqualTo, QString("Acme")),
        rec(8, EqualTo, QString("Ann")),
        FilterCriterion(1, ChannelData, 4, EqualTo, sensorId),
        FilterCriterion(1, ChannelData, 10, EqualTo, QString("42")),
        rec(37, EqualTo, 2),
        rec(16, GreaterThan, qint64(1614954600)),
        rec(17, EqualTo, qint64(2208988800)),
        rec(18, GreaterThan, 90000),
    };
    const QList<FilterCriterion> got = d.getFilterCriterionList();
    EXPECT_EQ(got, expected) << dump(got);
    // Texts stay texts: the serial keeps its zeros.
    EXPECT_EQ(got.at(1).primaryEvaluand.userType(), int(QMetaType::QString));

    // Unchecked rows give nothing, whatever their controls hold.
    box(d, "checkboxOperator")->setChecked(false);
    // Only the operator criterion drops out, leaving thirteen.
    EXPECT_EQ(d.getFilterCriterionList().size(), expected.size() - 1);
}

TEST_F(RecordingFilterDialog, AllTypesGiveTheirValuesAndEmptyBoxSetsWarnAndGiveNoCriterion) {
    DialogAdvRecordingLibraryFilter d(&proxy, nullptr);
    auto* statusInfo = w<VtInfoButton>(d, "info_SiteStatus");
    auto* typeInfo = w<VtInfoButton>(d, "info_RecordingType");
    // The form's own tooltip text, kept to show that the dialog rewrites it.
    const QString plainStatus = statusInfo->toolTip();
    box(d, "checkboxRecordingType")->setChecked(true);
    // Only the recording-type row is on, so exactly one criterion comes out.
    EXPECT_EQ(d.getFilterCriterionList(), QList<FilterCriterion>{rec(2, OneOf, ints({0, 1, 3, 2}))});

    box(d, "checkboxSiteStatus")->setChecked(true);
    for (const char* name : {"checkboxStatusApproved", "checkboxStatusUnapproved", "checkboxStatusRejected"})
        box(d, name)->setChecked(false);
    for (const char* name : {"checkboxMTRec", "checkboxCSAMTRec", "checkboxTDEMRec", "checkboxJexRec"})
        box(d, name)->setChecked(false);
    // Both rows are on with every box off. Neither gives a criterion, and each info button warns
    // in its own words.
    EXPECT_TRUE(d.getFilterCriterionList().isEmpty());
    EXPECT_EQ(statusInfo->toolTip(), "Status of the station, as set by the user.\n\nThe current configuration "
                                     "will filter out all stations.");
    EXPECT_EQ(typeInfo->toolTip(), "Recording type as configured by the user\n\nThe current configuration will "
                                   "filter out all recordings.");
    // The warning icon, kept to confirm that the icon changes back.
    const QImage warned = statusInfo->icon().pixmap(16).toImage();

    box(d, "checkboxStatusRejected")->setChecked(true);
    EXPECT_EQ(statusInfo->toolTip(), "Status of the station, as set by the user.");
    EXPECT_NE(statusInfo->toolTip(), plainStatus); // the form's text ends in a blank
    EXPECT_NE(statusInfo->icon().pixmap(16).toImage(), warned);
    // Rejected alone saves as {2}.
    EXPECT_EQ(d.getFilterCriterionList(), QList<FilterCriterion>{rec(19, OneOf, ints({2}))});
}

TEST_F(RecordingFilterDialog, DurationsAreWholeHoursAndUnknownCriteriaChangeNothing) {
    DialogAdvRecordingLibraryFilter d(&proxy, nullptr);
    WarningLog log;
    // One criterion of each kind is loaded: a duration, a channel column the dialog does not
    // handle, filter type 4, recording column 99, and a layout value of 7.0.
    d.loadFilter("f", {rec(18, LessThan, 90001.0), FilterCriterion(1, ChannelData, 6, EqualTo, 3),
                       FilterCriterion(1, static_cast<FilterDataType>(4), 3, EqualTo, "x"), rec(99, EqualTo, 1),
                       rec(37, EqualTo, 7.0)});
    // 90001 seconds is one second over 25 hours. The spin shows 25 whole hours, and LessThan loads
    // as combo index 0.
    EXPECT_EQ(w<QSpinBox>(d, "spinBoxDuration")->value(), 25);
    EXPECT_EQ(combo(d, "comboDurationEvalType")->currentIndex(), 0);
    // Each unhandled criterion logs its warning exactly once and changes no row.
    EXPECT_EQ(log.count("Unhandled channel data column 6 when loading the filter"), 1);
    EXPECT_EQ(log.count("Unhandled/unknown filter type 4 when loading filter"), 1);
    EXPECT_EQ(log.count("Unhandled recording data column 99 when loading the filter"), 1);
    for (const char* row : {"checkboxSensorType", "checkboxSensorSerial", "checkboxStationName"})
        EXPECT_FALSE(box(d, row)->isChecked()) << row;
    // A layout value without an item leaves no current item, which saves as -1.
    EXPECT_EQ(combo(d, "comboLayoutGeo")->currentIndex(), -1);
    // Only the layout and duration rows were turned on. The layout reads back as -1, and the
    // duration as 25 × 3600 = 90000, which drops the extra second.
    EXPECT_EQ(d.getFilterCriterionList(), (QList<FilterCriterion>{rec(37, EqualTo, -1), rec(18, LessThan, 90000)}));
}

TEST_F(RecordingFilterDialog, SaveRefusesAnEmptyNameAndListsEmptyTextRowsInOrder) {
    WarningPresenter presenter;
    DialogAdvRecordingLibraryFilter d(&proxy, nullptr);
    auto* save = w<QPushButton>(d, "buttonCreate");
    // The dialog's own button is named buttonCreate, and it is the one that saves.
    save->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(presenter.warnings,
              QStringList{"Missing filter name|A filter name is required. Give the filter a name before proceeding."});

    // Three spaces pass the name check; the blank text rows are what stop this save.
    edit(d, "lineEditFilterName")->setText("   ");
    box(d, "checkboxOperator")->setChecked(true);
    box(d, "checkboxSurveyName")->setChecked(true);
    edit(d, "lineEditSurveyName")->setText("  ");
    save->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // Blank and empty texts both count as missing. They are listed in criterion order, so Survey
    // Name comes before Operator.
    EXPECT_EQ(presenter.warnings.last(), "Missing filter data|The following fields are missing data:\nSurvey "
                                         "Name\nOperator\n\nFill in the fields before proceeding.");

    box(d, "checkboxOperator")->setChecked(false);
    box(d, "checkboxSurveyName")->setChecked(false);
    save->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The name comes back exactly as typed, spaces included.
    EXPECT_EQ(d.getFilterName(), "   ");
}

TEST_F(RecordingFilterDialog, SavedFilterLoadsBackAsItWasIncludingBoundsAfter2038) {
    DialogAdvRecordingLibraryFilter first(&proxy, nullptr);
    edit(first, "lineEditFilterName")->setText("season 2040");
    for (const char* row : {"checkboxStopTime", "checkboxStartTime", "checkboxSensorType", "checkboxRxType",
                            "checkboxSiteStatus", "checkboxRecordingType", "checkboxLayoutGeometry",
                            "checkboxStationName", "checkboxDuration"})
        box(first, row)->setChecked(true);
    box(first, "checkboxStatusApproved")->setChecked(false);
    box(first, "checkboxJexRec")->setChecked(false);
    combo(first, "comboRxType")->setCurrentIndex(4);
    combo(first, "comboSensorType")->setCurrentIndex(2);
    combo(first, "comboLayoutGeo")->setCurrentIndex(1);
    edit(first, "lineEditStationName")->setText("L1-07");
    combo(first, "comboStopEvalType")->setCurrentIndex(0);
    w<QDateTimeEdit>(first, "dateEditStop")->setDateTime(QDateTime(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC));
    // 03:14:08 UTC on 2038-01-19 is 2^31 seconds after the epoch, one past the largest signed
    // 32-bit count. The 2040 stop bound is further out still.
    w<QDateTimeEdit>(first, "dateEditStart")->setDateTime(QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8), Qt::UTC));
    const QList<FilterCriterion> saved = first.getFilterCriterionList();
    // Nine rows are checked. In criterion order the stop time is at index 7, and its 2208988800
    // shows the value is not cut to 32 bits.
    ASSERT_EQ(saved.size(), 9);
    EXPECT_EQ(saved.at(7).primaryEvaluand.toLongLong(), 2208988800LL);

    // The filters file gives numbers back as doubles; the dialog must read them the same.
    QList<FilterCriterion> fromFile = saved;
    // Every number that is not a text or a list becomes a double, as the filters file returns it.
    // Texts and lists keep their types.
    for (FilterCriterion& c : fromFile)
        if (c.primaryEvaluand.canConvert<double>() && c.primaryEvaluand.userType() != QMetaType::QString &&
            c.primaryEvaluand.userType() != QMetaType::QVariantList)
            c.primaryEvaluand = c.primaryEvaluand.toDouble();
    // Both the exact criteria and the file-style doubles must reload to the same dialog.
    // Rebuilding from either must give back the original types and values.
    for (const QList<FilterCriterion>& input : {saved, fromFile}) {
        DialogAdvRecordingLibraryFilter again(&proxy, nullptr);
        again.loadFilter(first.getFilterName(), input);
        EXPECT_EQ(again.getFilterName(), "season 2040");
        EXPECT_EQ(again.getFilterCriterionList(), saved) << dump(again.getFilterCriterionList());
    }
}
