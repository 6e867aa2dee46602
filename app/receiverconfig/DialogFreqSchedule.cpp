/*
 * Shows the schedule records in a sortable table: a FreqSchedModel sits behind a
 * QSortFilterProxyModel, so sorting never reorders the model's rows or its mask. With a mask, the
 * model is checkable, and each checkbox change emits dataChanged, which recomputes the cycle text
 * and the count. Without a mask, no such connection is made. The count label first shows
 * header.recordCount in init, and updateTransmissionCycle then replaces it with the number of
 * enabled records.
 */
#include "receiverconfig/DialogFreqSchedule.h"

#include "ui_DialogFreqSchedule.h"

#include "common/VeltropUtil.h"
#include "receiverconfig/FreqSchedModel.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>

DialogFreqSchedule::DialogFreqSchedule(const txScheduleHeader_t& hdr, const std::vector<txScheduleRecord_t>& recs,
                                       const QVector<bool>& enabled, QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogFreqSchedule), records(recs), header(hdr) {
    ui->setupUi(this);
    model = new FreqSchedModel(records, enabled, this);
    init();
    connect(model, &FreqSchedModel::dataChanged, this, &DialogFreqSchedule::updateTransmissionCycle);
}

DialogFreqSchedule::DialogFreqSchedule(const txScheduleHeader_t& hdr, const std::vector<txScheduleRecord_t>& recs,
                                       QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogFreqSchedule), records(recs), header(hdr) {
    ui->setupUi(this);
    model = new FreqSchedModel(records, this);
    init();
}

DialogFreqSchedule::~DialogFreqSchedule() {
    delete ui;
}

// The view starts sorted by descending frequency. The enabled flags stay in record order whatever
// the view order is, and getEnabledIndexes returns them in that order.
void DialogFreqSchedule::init() {
    auto* proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    ui->tableView->setModel(proxy);
    ui->tableView->setSortingEnabled(true);
    ui->tableView->sortByColumn(FreqSchedModel::FrequencyColumn, Qt::DescendingOrder);
    ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->numRecordsLbl->setText(QString::number(header.recordCount));
    updateTransmissionCycle();
}

QVector<bool> DialogFreqSchedule::getEnabledIndexes() const {
    return model->enabled;
}

// Only the first record decides "Continuous". Otherwise the cycle comes from calculateDuration
// over the enabled records: durations 10 and 20 s with a 2 s gap, both enabled, give 34 s.
void DialogFreqSchedule::updateTransmissionCycle() {
    const QVector<bool>& mask = model->enabled;
    int enabledCount = 0;
    for (std::size_t i = 0; i < records.size(); ++i)
        enabledCount += txScheduleRecordEnabled(mask, i) ? 1 : 0;

    // An empty schedule has no first record to call continuous: it shows a cycle of 0 s.
    if (!records.empty() && records.front().duration == txScheduleRecord_t::CONTINUOUS)
        ui->duration->setText(tr("Continuous"));
    else
        ui->duration->setText(
            tr("Every %1").arg(VeltropUtil::getDurationStr(FreqSchedModel::calculateDuration(header, records, mask), false)));
    ui->numRecordsLbl->setText(QString::number(enabledCount));
}
