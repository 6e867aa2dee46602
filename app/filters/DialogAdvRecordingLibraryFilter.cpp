/*
 * Edits a recording-library filter as a name plus a list of FilterCriterion. Each ticked row gives
 * at most one criterion, naming a data kind (recording or channel), a column, a comparison and the
 * value compared. The constructor fills the combos with their values and presets the status boxes
 * and today's dates. It then makes the connections that tie row switches to their controls and tie
 * the status and type boxes to their info buttons. getFilterCriterionList turns the form into
 * criteria, loadFilter reads saved criteria back, and Create accepts only after validateUserInput
 * passes.
 */
#include "filters/DialogAdvRecordingLibraryFilter.h"

#include "ui_DialogAdvRecordingLibraryFilter.h"

#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/ItemStatus.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "common/VtInfoButton.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "filters/FilterMetaTypes.h"

#include <QDateTime>
#include <QIntValidator>
#include <QtDebug>

#include <tuple>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {

// The tooltips the info buttons return to when no warning applies; refreshInfoButton adds the
// warning text after them.
const char* const STATUS_TOOLTIP = "Status of the station, as set by the user.";
const char* const REC_TYPE_TOOLTIP = "Recording type as configured by the user";
const char* const PLAIN_ICON = ":/icons/fugue/information-white.png";
const char* const WARNING_ICON = ":/icons/fugue/exclamation.png";

// The three status boxes and the four type boxes, each with the value it stands for, in the
// order their values go into the criterion.
struct ValueBox {
    QCheckBox* box;
    int value;
};

// Values come out in the order the boxes are listed, not the order they were ticked, so the same
// choices always give the same list.
QList<int> checkedValues(const QList<ValueBox>& boxes) {
    QList<int> values;
    for (const ValueBox& b : boxes)
        if (b.box->isChecked())
            values.append(b.value);
    return values;
}

// Clears every box first, then ticks each box whose value appears among the stored entries.
// Entries that do not convert to int match nothing, and a variant that holds no list leaves every
// box cleared.
void checkFromList(const QList<ValueBox>& boxes, const QVariant& list) {
    const QVariantList held = list.toList();
    for (const ValueBox& b : boxes)
        b.box->setChecked(false);
    for (const ValueBox& b : boxes) {
        for (const QVariant& v : held) {
            bool ok = false;
            if (v.toInt(&ok) == b.value && ok)
                b.box->setChecked(true);
        }
    }
}

// Wraps the values as a QVariantList, the form that checkFromList reads back with toList.
QVariant intList(const QList<int>& values) {
    QVariantList list;
    for (int v : values)
        list.append(v);
    return list;
}

} // namespace

DialogAdvRecordingLibraryFilter::DialogAdvRecordingLibraryFilter(SensorProxyModel* sensorModel, QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogAdvRecordingLibraryFilter) {
    registerFilterMetaTypes();
    ui->setupUi(this);
    setSensorModel(sensorModel);

    // Each receiver carries its number as item data; the RxType criterion stores that number, and
    // loadFilter looks for it.
    const QList<QPair<QString, int>> receivers = {
        {"KVR-4M", 1}, {"KVR-4N", 2}, {"KVR-1M", 3}, {"KVR-6E", 4}, {"ZNL-6E", 5}};
    for (const auto& rx : receivers)
        ui->comboRxType->addItem(rx.first, rx.second);
    // The comparison combos hold EvaluatorTypes as int data, which evaluatorOf reads back and
    // selectItemWithData finds when loading; the duration combo has no Exactly entry.
    for (QComboBox* combo : {ui->comboStartEvalType, ui->comboStopEvalType}) {
        combo->addItem(tr("Earlier than"), int(LessThan));
        combo->addItem(tr("Later than"), int(GreaterThan));
        combo->addItem(tr("Exactly"), int(EqualTo));
    }
    ui->comboDurationEvalType->addItem(tr("Shorter than"), int(LessThan));
    ui->comboDurationEvalType->addItem(tr("Longer than"), int(GreaterThan));
    // Each layout entry's data equals its index, so the index saved by getFilterCriterionList and
    // the data matched by loadFilter agree: Parallel is index 1 with data 1.
    ui->comboLayoutGeo->addItem(tr("Orthogonal"), 0);
    ui->comboLayoutGeo->addItem(tr("Parallel"), 1);
    ui->comboLayoutGeo->addItem(tr("White Noise"), 2);

    // Any signed 32-bit integer; the text itself is what the filter keeps.
    ui->lineEditRxSerial->setValidator(new QIntValidator(ui->lineEditRxSerial));
    ui->lineEditSensorSerial->setValidator(new QIntValidator(ui->lineEditSensorSerial));

    // Before the connections, so a new dialog starts with plain info buttons.
    ui->checkboxStatusApproved->setChecked(true);
    ui->checkboxStatusUnapproved->setChecked(true);
    ui->checkboxStatusRejected->setChecked(true);
    // Both dates start at today's midnight, given as UTC.
    const QDateTime today(QDate::currentDate(), QTime(0, 0), Qt::UTC);
    ui->dateEditStart->setDateTime(today);
    ui->dateEditStop->setDateTime(today);

    makeConnections();
}

DialogAdvRecordingLibraryFilter::~DialogAdvRecordingLibraryFilter() { delete ui; }

void DialogAdvRecordingLibraryFilter::makeConnections() {
    // A switch enables its controls only when it toggles; until then they keep the state the form
    // gives them.
    auto enables = [this](QCheckBox* row, std::initializer_list<QWidget*> controls) {
        for (QWidget* control : controls)
            connect(row, &QCheckBox::toggled, control, &QWidget::setEnabled);
    };
    enables(ui->checkboxRecordingType,
            {ui->checkboxMTRec, ui->checkboxCSAMTRec, ui->checkboxTDEMRec, ui->checkboxJexRec});
    enables(ui->checkboxSiteStatus,
            {ui->checkboxStatusApproved, ui->checkboxStatusUnapproved, ui->checkboxStatusRejected});
    enables(ui->checkboxRxSerial, {ui->lineEditRxSerial});
    enables(ui->checkboxRxType, {ui->comboRxType});
    enables(ui->checkboxSurveyName, {ui->lineEditSurveyName});
    enables(ui->checkboxStationName, {ui->lineEditStationName});
    enables(ui->checkboxCompanyName, {ui->lineEditCompanyName});
    enables(ui->checkboxOperator, {ui->lineEditOperator});
    enables(ui->checkboxSensorType, {ui->comboSensorType});
    enables(ui->checkboxSensorSerial, {ui->lineEditSensorSerial});
    enables(ui->checkboxLayoutGeometry, {ui->comboLayoutGeo});
    enables(ui->checkboxStartTime, {ui->comboStartEvalType, ui->dateEditStart});
    enables(ui->checkboxStopTime, {ui->comboStopEvalType, ui->dateEditStop});
    enables(ui->checkboxDuration, {ui->comboDurationEvalType, ui->spinBoxDuration});

    // Each of the three status boxes and the four type boxes refreshes its row's info button
    // whenever it toggles.
    for (QCheckBox* box : {ui->checkboxStatusApproved, ui->checkboxStatusRejected, ui->checkboxStatusUnapproved})
        connect(box, &QCheckBox::toggled, this, [this] { checkSiteStatus(); });
    for (QCheckBox* box : {ui->checkboxMTRec, ui->checkboxCSAMTRec, ui->checkboxTDEMRec, ui->checkboxJexRec})
        connect(box, &QCheckBox::toggled, this, [this] { checkRecTypeStatus(); });

    // Create validates first; a failed check shows its warning and leaves the dialog open.
    connect(ui->buttonCreate, &QPushButton::clicked, this, [this] {
        if (validateUserInput())
            accept();
    });
    connect(ui->buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void DialogAdvRecordingLibraryFilter::setSensorModel(SensorProxyModel* model) {
    m_sensorModel = model;
    // The combo shows column 1 of the sensor model, while the criterion stores column 0 of the
    // chosen row.
    ui->comboSensorType->setModel(model);
    ui->comboSensorType->setModelColumn(1);
}

QString DialogAdvRecordingLibraryFilter::getFilterName() const { return ui->lineEditFilterName->text(); }

// With no current item, currentData is invalid and fails to convert, so the comparison falls back
// to LessThan.
EvaluatorTypes DialogAdvRecordingLibraryFilter::evaluatorOf(const QComboBox* combo) {
    bool ok = false;
    const int value = combo->currentData().toInt(&ok);
    return ok ? static_cast<EvaluatorTypes>(value) : LessThan;
}

QList<FilterCriterion> DialogAdvRecordingLibraryFilter::getFilterCriterionList() const {
    QList<FilterCriterion> criteria;
    // Criteria are appended in the order the rows are checked below.
    auto add = [&](FilterDataType type, int column, EvaluatorTypes evaluator, const QVariant& primary) {
        criteria.append(FilterCriterion(1, type, column, evaluator, primary));
    };
    // Free-text rows compare for equality with the field's text exactly as typed, untrimmed.
    auto text = [&](QCheckBox* row, int column, const QLineEdit* edit) {
        if (row->isChecked())
            add(RecordingData, column, EqualTo, edit->text());
    };

    if (ui->checkboxSiteStatus->isChecked()) {
        const QList<int> statuses = checkedValues({{ui->checkboxStatusApproved, ITEM_APPROVED},
                                                   {ui->checkboxStatusUnapproved, ITEM_UNAPPROVED},
                                                   {ui->checkboxStatusRejected, ITEM_REJECTED}});
        // With the status switch on but no status ticked, no status criterion is added at all.
        if (!statuses.isEmpty())
            add(RecordingData, RC::SiteStatus, OneOf, intList(statuses));
    }
    text(ui->checkboxRxSerial, RC::InstrumentID, ui->lineEditRxSerial);
    if (ui->checkboxRxType->isChecked())
        add(RecordingData, RC::RxType, EqualTo, ui->comboRxType->currentData());
    if (ui->checkboxRecordingType->isChecked()) {
        const QList<int> types = checkedValues({{ui->checkboxMTRec, REC_TYPE_MT},
                                                {ui->checkboxCSAMTRec, REC_TYPE_CSAMT},
                                                {ui->checkboxTDEMRec, REC_TYPE_TDEM},
                                                {ui->checkboxJexRec, REC_TYPE_JEX}});
        if (!types.isEmpty())
            add(RecordingData, RC::RecordingTypeCol, OneOf, intList(types));
    }
    text(ui->checkboxSurveyName, RC::SurveyName, ui->lineEditSurveyName);
    text(ui->checkboxStationName, RC::StationName, ui->lineEditStationName);
    text(ui->checkboxCompanyName, RC::CompanyName, ui->lineEditCompanyName);
    text(ui->checkboxOperator, RC::Operators, ui->lineEditOperator);
    // The sensor criterion is added even with nothing selected or no model, and then carries an
    // invalid value.
    if (ui->checkboxSensorType->isChecked()) {
        QVariant sensor;
        const int row = ui->comboSensorType->currentIndex();
        if (row >= 0 && ui->comboSensorType->model())
            sensor = ui->comboSensorType->model()->index(row, 0).data(Qt::DisplayRole);
        add(ChannelData, CC::ChanSensorTypeIdx, EqualTo, sensor);
    }
    if (ui->checkboxSensorSerial->isChecked())
        add(ChannelData, CC::ChanSensorSerial, EqualTo, ui->lineEditSensorSerial->text());
    if (ui->checkboxLayoutGeometry->isChecked())
        add(RecordingData, RC::LayoutType, EqualTo, ui->comboLayoutGeo->currentIndex());
    // Start and stop bounds are stored as 64-bit seconds since the epoch and compared with the
    // evaluator chosen beside them.
    if (ui->checkboxStartTime->isChecked())
        add(RecordingData, RC::StartTimeSecondsSinceEpoch, evaluatorOf(ui->comboStartEvalType),
            QVariant::fromValue<qint64>(ui->dateEditStart->dateTime().toSecsSinceEpoch()));
    if (ui->checkboxStopTime->isChecked())
        add(RecordingData, RC::StopTimeSecondsSinceEpoch, evaluatorOf(ui->comboStopEvalType),
            QVariant::fromValue<qint64>(ui->dateEditStop->dateTime().toSecsSinceEpoch()));
    // The spin box counts hours and the criterion counts seconds: 5 hours become 18000, as a
    // 32-bit integer.
    if (ui->checkboxDuration->isChecked())
        add(RecordingData, RC::Duration, evaluatorOf(ui->comboDurationEvalType),
            QVariant::fromValue<qint32>(ui->spinBoxDuration->value() * 3600));
    return criteria;
}

void DialogAdvRecordingLibraryFilter::selectItemWithData(QComboBox* combo, const QVariant& data) {
    // Clearing the selection first means a value that matches no item leaves the combo empty
    // rather than on its previous entry.
    combo->setCurrentIndex(-1);
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i) == data) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// Only the rows named by a criterion are switched on and filled; the rest keep the state the form
// already has. Unknown channel columns, data kinds and recording columns are logged with qWarning
// and skipped.
void DialogAdvRecordingLibraryFilter::loadFilter(const QString& name, const QList<FilterCriterion>& criteria) {
    ui->lineEditFilterName->setText(name);
    for (const FilterCriterion& c : criteria) {
        const QVariant& primary = c.primaryEvaluand;
        // Channel criteria are told apart only by column: sensor serial or sensor type.
        if (c.filterType == ChannelData) {
            if (c.column == CC::ChanSensorSerial) {
                ui->checkboxSensorSerial->setChecked(true);
                ui->lineEditSensorSerial->setText(primary.toString());
            } else if (c.column == CC::ChanSensorTypeIdx) {
                ui->checkboxSensorType->setChecked(true);
                // Without a sensor model the combo is cleared; otherwise getRowByType maps the
                // stored value to a row.
                ui->comboSensorType->setCurrentIndex(m_sensorModel ? m_sensorModel->getRowByType(primary.toInt()) : -1);
            } else {
                qWarning() << "Unhandled channel data column" << c.column << "when loading the filter";
            }
            continue;
        }
        if (c.filterType != RecordingData) {
            qWarning() << "Unhandled/unknown filter type" << int(c.filterType) << "when loading filter";
            continue;
        }
        switch (c.column) {
        case RC::RecordingTypeCol:
            // A switch that changes state here emits toggled and enables its boxes, and the boxes
            // that checkFromList toggles refresh the info button through their own connections.
            ui->checkboxRecordingType->setChecked(true);
            checkFromList({{ui->checkboxMTRec, REC_TYPE_MT},
                           {ui->checkboxCSAMTRec, REC_TYPE_CSAMT},
                           {ui->checkboxTDEMRec, REC_TYPE_TDEM},
                           {ui->checkboxJexRec, REC_TYPE_JEX}},
                          primary);
            break;
        case RC::SiteStatus:
            ui->checkboxSiteStatus->setChecked(true);
            checkFromList({{ui->checkboxStatusApproved, ITEM_APPROVED},
                           {ui->checkboxStatusRejected, ITEM_REJECTED},
                           {ui->checkboxStatusUnapproved, ITEM_UNAPPROVED}},
                          primary);
            break;
        case RC::StationName:
            ui->checkboxStationName->setChecked(true);
            ui->lineEditStationName->setText(primary.toString());
            break;
        case RC::SurveyName:
            ui->checkboxSurveyName->setChecked(true);
            ui->lineEditSurveyName->setText(primary.toString());
            break;
        case RC::CompanyName:
            ui->checkboxCompanyName->setChecked(true);
            ui->lineEditCompanyName->setText(primary.toString());
            break;
        case RC::Operators:
            ui->checkboxOperator->setChecked(true);
            ui->lineEditOperator->setText(primary.toString());
            break;
        case RC::InstrumentID:
            ui->checkboxRxSerial->setChecked(true);
            ui->lineEditRxSerial->setText(primary.toString());
            break;
        case RC::StartTimeSecondsSinceEpoch:
        case RC::StopTimeSecondsSinceEpoch: {
            const bool start = c.column == RC::StartTimeSecondsSinceEpoch;
            (start ? ui->checkboxStartTime : ui->checkboxStopTime)->setChecked(true);
            // The comparison combo is found by its int data, the same value the constructor gave
            // each entry.
            selectItemWithData(start ? ui->comboStartEvalType : ui->comboStopEvalType, int(c.evaluatorType));
            // A 64-bit count, so bounds after January 2038 load back as they were saved.
            (start ? ui->dateEditStart : ui->dateEditStop)
                ->setDateTime(QDateTime::fromSecsSinceEpoch(primary.toLongLong(), Qt::UTC));
            break;
        }
        case RC::Duration:
            ui->checkboxDuration->setChecked(true);
            selectItemWithData(ui->comboDurationEvalType, int(c.evaluatorType));
            // Integer division drops partial hours: 5400 seconds load back as 1 hour.
            ui->spinBoxDuration->setValue(primary.toInt() / 3600);
            break;
        case RC::RxType:
            ui->checkboxRxType->setChecked(true);
            // Unlike selectItemWithData, a receiver number that matches no item leaves the combo
            // on its current entry.
            for (int i = 0; i < ui->comboRxType->count(); ++i) {
                if (ui->comboRxType->itemData(i) == primary) {
                    ui->comboRxType->setCurrentIndex(i);
                    break;
                }
            }
            break;
        case RC::LayoutType:
            ui->checkboxLayoutGeometry->setChecked(true);
            // The stored layout index is matched against item data, which equals the index.
            selectItemWithData(ui->comboLayoutGeo, primary);
            break;
        default:
            qWarning() << "Unhandled recording data column" << c.column << "when loading the filter";
        }
    }
}

bool DialogAdvRecordingLibraryFilter::validateUserInput() {
    // The name is checked untrimmed, while the rows below count a field of blanks as empty.
    if (ui->lineEditFilterName->text().isEmpty()) {
        VtExceptionHandler::presenter()->showWarning(
            this, tr("Missing filter name"),
            tr("A filter name is required. Give the filter a name before proceeding."));
        return false;
    }
    // Each entry pairs a row switch with its field and the label used in the message; rows whose
    // control is a combo are not checked.
    const QList<std::tuple<QCheckBox*, QLineEdit*, QString>> rows = {
        {ui->checkboxSurveyName, ui->lineEditSurveyName, tr("Survey Name")},
        {ui->checkboxRxSerial, ui->lineEditRxSerial, tr("Receiver Serial")},
        {ui->checkboxStationName, ui->lineEditStationName, tr("Station Name")},
        {ui->checkboxCompanyName, ui->lineEditCompanyName, tr("Company Name")},
        {ui->checkboxOperator, ui->lineEditOperator, tr("Operator")},
        {ui->checkboxSensorSerial, ui->lineEditSensorSerial, tr("Sensor Serial")},
    };
    QStringList missing;
    // Every ticked empty field is gathered so one warning lists them all. For example, empty
    // Survey Name and Operator fields give one message naming both, in this list's order.
    for (const auto& row : rows)
        if (std::get<0>(row)->isChecked() && std::get<1>(row)->text().trimmed().isEmpty())
            missing.append(std::get<2>(row));
    if (!missing.isEmpty()) {
        VtExceptionHandler::presenter()->showWarning(this, tr("Missing filter data"),
                                                     tr("The following fields are missing data:\n") +
                                                         missing.join("\n") +
                                                         tr("\n\nFill in the fields before proceeding."));
        return false;
    }
    return true;
}

void DialogAdvRecordingLibraryFilter::refreshInfoButton(VtInfoButton* button, const QString& text, bool warn,
                                                        const QString& warning) {
    // The warning replaces the information icon: an image added beside one of the same size
    // would never be drawn.
    button->setToolTip(warn ? text + warning : text);
    button->setIcon(QIcon(warn ? WARNING_ICON : PLAIN_ICON));
}

void DialogAdvRecordingLibraryFilter::checkSiteStatus() {
    // The warning shows only when the status switch is on and all three statuses are cleared,
    // since then no station can match.
    const bool none = !ui->checkboxStatusApproved->isChecked() && !ui->checkboxStatusUnapproved->isChecked() &&
                      !ui->checkboxStatusRejected->isChecked();
    refreshInfoButton(ui->info_SiteStatus, tr(STATUS_TOOLTIP), ui->checkboxSiteStatus->isChecked() && none,
                      tr("\n\nThe current configuration will filter out all stations."));
}

void DialogAdvRecordingLibraryFilter::checkRecTypeStatus() {
    // The same rule for recording types: switch on and all four types cleared.
    const bool none = !ui->checkboxMTRec->isChecked() && !ui->checkboxCSAMTRec->isChecked() &&
                      !ui->checkboxTDEMRec->isChecked() && !ui->checkboxJexRec->isChecked();
    refreshInfoButton(ui->info_RecordingType, tr(REC_TYPE_TOOLTIP), ui->checkboxRecordingType->isChecked() && none,
                      tr("\n\nThe current configuration will filter out all recordings."));
}
