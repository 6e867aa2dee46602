#pragma once

#include "recordings/RecordingDataItem.h"

#include <QMap>
#include <QPair>
#include <QVariant>

// A recording row answering exactly the cells a test stores, per column and role.
class FakeRecordingRow : public RecordingDataItem {
public:
    QVariant data(int column, int role) const override { return cells.value({column, role}); }
    void set(int column, const QVariant& value, int role = Qt::DisplayRole) { cells[{column, role}] = value; }
    QMap<QPair<int, int>, QVariant> cells;
};
