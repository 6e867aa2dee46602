#pragma once

#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"

#include <QAbstractTableModel>
#include <QVector>

#include <vector>

// The records of a transmitter frequency schedule as a table of frequency, current and
// duration. Built with a mask, column 0 carries a check box per record; unchecked records
// are struck through. The mask keeps the order of the records passed in.
class FreqSchedModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int { FrequencyColumn = 0, CurrentColumn = 1, DurationColumn = 2, ColumnCount = 3 };

    FreqSchedModel(const std::vector<txScheduleRecord_t>& records, const QVector<bool>& enabled,
                   QObject* parent = nullptr);
    FreqSchedModel(const std::vector<txScheduleRecord_t>& records, QObject* parent = nullptr);

    // Seconds of one transmission cycle: the enabled durations plus one gap per enabled record.
    static int calculateDuration(const txScheduleHeader_t& header, const std::vector<txScheduleRecord_t>& records,
                                 const QVector<bool>& enabled);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    std::vector<txScheduleRecord_t> records;
    QVector<bool> enabled; // one flag per record
    bool checkable = false;
};
