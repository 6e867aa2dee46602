#pragma once

#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include <QDialog>
#include <QVector>

#include <vector>

class FreqSchedModel;
namespace Ui {
class DialogFreqSchedule;
}

// Shows a transmitter frequency schedule, highest frequency first, with the number of
// frequencies and the length of one transmission cycle. Opened with a mask, single
// frequencies can be switched off; the caller reads the mask back with getEnabledIndexes.
class DialogFreqSchedule : public QDialog {
    Q_OBJECT
public:
    DialogFreqSchedule(const txScheduleHeader_t& header, const std::vector<txScheduleRecord_t>& records,
                       const QVector<bool>& enabled, QWidget* parent = nullptr);
    DialogFreqSchedule(const txScheduleHeader_t& header, const std::vector<txScheduleRecord_t>& records,
                       QWidget* parent = nullptr);
    ~DialogFreqSchedule() override;

    // One flag per record, in the order of the records passed in.
    QVector<bool> getEnabledIndexes() const;

public slots:
    void updateTransmissionCycle();

private:
    void init();

    Ui::DialogFreqSchedule* ui = nullptr;
    std::vector<txScheduleRecord_t> records;
    txScheduleHeader_t header;
    FreqSchedModel* model = nullptr;
};
