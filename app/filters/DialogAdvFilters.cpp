/*
 * Builds and edits the criteria of a processed-site filter as a FilterData map. Both constructors
 * register the filter meta types, build the form and call setup. setup ties each row switch to the
 * enabled state of its controls and ties the status boxes to the info-button warning. The second
 * constructor then loads a saved filter into the form. getFilter reads the whole form back, accept
 * will not close without a name, and the destructor stores the three first radio buttons in the
 * settings for the next new filter.
 */
#include "filters/DialogAdvFilters.h"

#include "ui_DialogAdvFilters.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "filters/FilterMetaTypes.h"

#include <QSettings>

using FC = FilterColumns;

namespace {

// Name of the dynamic property on the site-status info button that keeps the tooltip from the
// form, so a warning is always added to the original text and never to an earlier warning.
const char* const DEFAULT_TOOLTIP = "defaultTooltip";

void setDateTime(QDateTimeEdit* edit, const QVariant& stored) {
    // The stored bound is shown as it is, as UTC; an invalid one keeps the form's value.
    const QDateTime value = stored.toDateTime();
    if (value.isValid())
        edit->setDateTime(QDateTime(value.date(), value.time(), Qt::UTC));
}

} // namespace

DialogAdvFilters::DialogAdvFilters(QWidget* parent) : QDialog(parent), ui(new Ui::DialogAdvFilters) {
    registerFilterMetaTypes();
    ui->setupUi(this);
    // A new filter starts every date at today's midnight, given as UTC.
    const QDateTime today(QDate::currentDate(), QTime(0, 0), Qt::UTC);
    for (QDateTimeEdit* edit : {ui->date_Start, ui->date_End, ui->date_ProcStart, ui->date_ProcEnd})
        edit->setDateTime(today);
    ui->filterNameInput->setFocus();
    setup();

    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    // Only a stored true checks a radio button; false or a missing key leaves the form's own
    // choice.
    if (settings.value("RefType", false).toBool())
        ui->radio_FindElecRef->setChecked(true);
    if (settings.value("RefLoc", false).toBool())
        ui->radio_FindRemoteRef->setChecked(true);
    if (settings.value("Tipper", false).toBool())
        ui->radio_FindTipperAvailable->setChecked(true);
}

DialogAdvFilters::DialogAdvFilters(const FilterData& filter, QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogAdvFilters) {
    registerFilterMetaTypes();
    ui->setupUi(this);
    // setup runs before the saved values are loaded, so a switch that changes state here emits
    // toggled and enables or disables its row's controls through the connections setup made.
    setup();

    auto flag = [&](FC column) { return filter.value(column).toBool(); };
    auto number = [&](FC column) { return filter.value(column).toInt(); };
    // Each status box is ticked only when the status switch is also on, so flags saved while the
    // switch was off do not show.
    const bool status = flag(FC::StatusFilterChecked);
    ui->filterNameInput->setText(filter.value(FC::FilterName).toString());
    ui->chk_SiteStatus->setChecked(status);
    ui->chk_FindApproved->setChecked(flag(FC::Approved) && status);
    ui->chk_FindUnapproved->setChecked(flag(FC::Unapproved) && status);
    ui->chk_FindRejected->setChecked(flag(FC::Rejected) && status);

    ui->chk_RefType->setChecked(doCheck(filter, FC::ElecRef, FC::MagRef));
    ui->chk_RefLocation->setChecked(doCheck(filter, FC::RemoteRef, FC::LocalRef));
    ui->chk_Tipper->setChecked(doCheck(filter, FC::TipperAvailable, FC::TipperNotAvailable));
    // A pair saved with its switch off holds both flags true, so its first radio is checked here;
    // with the switch on, a false first flag leaves the radios as the form has them.
    if (flag(FC::ElecRef))
        ui->radio_FindElecRef->setChecked(true);
    if (flag(FC::RemoteRef))
        ui->radio_FindRemoteRef->setChecked(true);
    if (flag(FC::TipperAvailable))
        ui->radio_FindTipperAvailable->setChecked(true);

    ui->chk_ProcStartDate->setChecked(flag(FC::ProcStartRange));
    // A stored value that does not convert to int gives index 0, the combo's first entry.
    ui->combo_ProcStartRange->setCurrentIndex(number(FC::ProcStartRangeType));
    // This constructor never sets the dates to today, so an invalid stored date keeps the form's
    // default.
    setDateTime(ui->date_ProcStart, filter.value(FC::ProcStartDate));
    ui->chk_ProcEndDate->setChecked(flag(FC::ProcEndRange));
    ui->combo_ProcEndRange->setCurrentIndex(number(FC::ProcEndRangeType));
    setDateTime(ui->date_ProcEnd, filter.value(FC::ProcEndDate));
    ui->chk_ProcDuration->setChecked(flag(FC::ProcessDurationChecked));
    ui->combo_Duration->setCurrentIndex(number(FC::DurationType));
    ui->spin_Duration->setValue(number(FC::Duration));
    ui->chk_StartDate->setChecked(flag(FC::StartRange));
    ui->combo_StartRange->setCurrentIndex(number(FC::StartRangeType));
    setDateTime(ui->date_Start, filter.value(FC::StartDate));
    ui->chk_EndDate->setChecked(flag(FC::EndRangeChecked));
    ui->combo_EndRange->setCurrentIndex(number(FC::EndRangeType));
    setDateTime(ui->date_End, filter.value(FC::EndDate));
    ui->filterNameInput->setFocus();
}

// The radio states are read before ui is deleted.
DialogAdvFilters::~DialogAdvFilters() {
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    settings.setValue("RefType", ui->radio_FindElecRef->isChecked());
    settings.setValue("RefLoc", ui->radio_FindRemoteRef->isChecked());
    settings.setValue("Tipper", ui->radio_FindTipperAvailable->isChecked());
    delete ui;
}

void DialogAdvFilters::setup() {
    ui->filterCriteriaBox->setToolTip(
        tr("Refine the filter criteria by changing the states on the controls.\n\nThe checkboxes on the left will "
           "enable the controls on the right.\nControls that are selected will apply their criteria to the "
           "filter,\nand any sites that do not match that criteria will be removed from the\nlist of "
           "sites.\n\nDisabled controls will be ignored for filtering."));
    // The tooltip is captured once here, before any status box can toggle and replace it.
    ui->info_SiteStatus->setProperty(DEFAULT_TOOLTIP, ui->info_SiteStatus->toolTip());

    // Each connection passes the switch's new state to setEnabled, so a control changes only when
    // its switch toggles; until then it keeps the state the form gives it.
    auto enables = [this](QAbstractButton* row, std::initializer_list<QWidget*> controls) {
        for (QWidget* control : controls)
            connect(row, &QAbstractButton::toggled, control, &QWidget::setEnabled);
    };
    enables(ui->chk_SiteStatus, {ui->chk_FindApproved, ui->chk_FindUnapproved, ui->chk_FindRejected});
    enables(ui->chk_RefType, {ui->radio_FindElecRef, ui->radio_FindMagRef});
    enables(ui->chk_RefLocation, {ui->radio_FindRemoteRef, ui->radio_FindLocalRef});
    enables(ui->chk_Tipper, {ui->radio_FindTipperAvailable, ui->radio_FindTipperNotAvailable});
    enables(ui->chk_ProcDuration, {ui->combo_Duration, ui->spin_Duration});
    enables(ui->chk_StartDate, {ui->combo_StartRange, ui->date_Start});
    enables(ui->chk_EndDate, {ui->combo_EndRange, ui->date_End});
    enables(ui->chk_ProcStartDate, {ui->combo_ProcStartRange, ui->date_ProcStart});
    enables(ui->chk_ProcEndDate, {ui->combo_ProcEndRange, ui->date_ProcEnd});

    // All four status inputs, the switch included, recheck whether the status row lets any site
    // through.
    for (QAbstractButton* box : {static_cast<QAbstractButton*>(ui->chk_SiteStatus),
                                 static_cast<QAbstractButton*>(ui->chk_FindApproved),
                                 static_cast<QAbstractButton*>(ui->chk_FindUnapproved),
                                 static_cast<QAbstractButton*>(ui->chk_FindRejected)})
        connect(box, &QAbstractButton::toggled, this, &DialogAdvFilters::checkForLabelStatus);
    // The button box's accepted signal goes to the overridden accept, which can refuse to close.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &DialogAdvFilters::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &DialogAdvFilters::reject);
}

FilterData DialogAdvFilters::getFilter() const {
    FilterData filter;
    filter.insert(FC::FilterName, ui->filterNameInput->text());
    filter.insert(FC::Approved, ui->chk_FindApproved->isChecked());
    filter.insert(FC::Unapproved, ui->chk_FindUnapproved->isChecked());
    filter.insert(FC::Rejected, ui->chk_FindRejected->isChecked());
    filter.insert(FC::StatusFilterChecked, ui->chk_SiteStatus->isChecked());

    // With the switch on, each flag copies its radio. Example: reference type on with the magnetic
    // radio chosen gives ElecRef false and MagRef true.
    auto pair = [&](QAbstractButton* sw, FC first, QAbstractButton* firstRadio, FC second, QAbstractButton* secondRadio) {
        filter.insert(first, sw->isChecked() ? firstRadio->isChecked() : true);
        filter.insert(second, sw->isChecked() ? secondRadio->isChecked() : true);
    };
    pair(ui->chk_RefType, FC::ElecRef, ui->radio_FindElecRef, FC::MagRef, ui->radio_FindMagRef);
    pair(ui->chk_RefLocation, FC::RemoteRef, ui->radio_FindRemoteRef, FC::LocalRef, ui->radio_FindLocalRef);
    pair(ui->chk_Tipper, FC::TipperAvailable, ui->radio_FindTipperAvailable, FC::TipperNotAvailable,
         ui->radio_FindTipperNotAvailable);

    // The duration and the date ranges store their combo index, spin value and date even while
    // their switch is off; only the switch flag says whether they apply.
    filter.insert(FC::ProcessDurationChecked, ui->chk_ProcDuration->isChecked());
    filter.insert(FC::DurationType, ui->combo_Duration->currentIndex());
    filter.insert(FC::Duration, ui->spin_Duration->value());
    auto range = [&](QAbstractButton* sw, FC on, QComboBox* combo, FC type, QDateTimeEdit* edit, FC date) {
        filter.insert(on, sw->isChecked());
        filter.insert(type, combo->currentIndex());
        filter.insert(date, edit->dateTime());
    };
    range(ui->chk_ProcStartDate, FC::ProcStartRange, ui->combo_ProcStartRange, FC::ProcStartRangeType,
          ui->date_ProcStart, FC::ProcStartDate);
    range(ui->chk_ProcEndDate, FC::ProcEndRange, ui->combo_ProcEndRange, FC::ProcEndRangeType, ui->date_ProcEnd,
          FC::ProcEndDate);
    range(ui->chk_StartDate, FC::StartRange, ui->combo_StartRange, FC::StartRangeType, ui->date_Start,
          FC::StartDate);
    range(ui->chk_EndDate, FC::EndRangeChecked, ui->combo_EndRange, FC::EndRangeType, ui->date_End, FC::EndDate);
    return filter;
}

void DialogAdvFilters::accept() {
    // Only an exactly empty string is refused: the shared presenter shows the warning, focus goes
    // back to the name, and returning early keeps the dialog open.
    if (ui->filterNameInput->text().isEmpty()) {
        VtExceptionHandler::presenter()->showWarning(this, tr("Missing Field"), tr("The filter requires a name"));
        ui->filterNameInput->setFocus();
        return;
    }
    QDialog::accept();
}

void DialogAdvFilters::checkForLabelStatus() {
    // Every site is excluded only when the status switch is on and none of the three statuses is
    // ticked. For example, the switch on with all three cleared turns the info button into a
    // warning; any ticked status, or the switch off, restores the plain icon.
    const bool letsThrough = !ui->chk_SiteStatus->isChecked() || ui->chk_FindApproved->isChecked() ||
                             ui->chk_FindUnapproved->isChecked() || ui->chk_FindRejected->isChecked();
    const QString text = ui->info_SiteStatus->property(DEFAULT_TOOLTIP).toString();
    if (letsThrough) {
        ui->info_SiteStatus->setToolTip(text);
        ui->info_SiteStatus->setIcon(QIcon(":/icons/fugue/information-white.png"));
    } else {
        ui->info_SiteStatus->setToolTip(text + "\n\n" + tr("The current configuration will filter out all results"));
        ui->info_SiteStatus->setIcon(QIcon(":/icons/fugue/exclamation.png"));
    }
}
