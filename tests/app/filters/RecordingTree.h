#pragma once

#include <QStandardItemModel>
#include <QVariant>

#include <map>

// A stand-in for the recording tree: recording rows with channel rows as children, values
// under the user role with the types the recording rows store.
class RecordingTree {
public:
    using Cells = std::map<int, QVariant>;

    RecordingTree() { model.setColumnCount(128); }

    // Appends a recording row; returns its column-0 index.
    QModelIndex addRecording(const Cells& cells) {
        QList<QStandardItem*> row;
        for (int c = 0; c < 128; ++c)
            row.append(new QStandardItem);
        for (const auto& cell : cells)
            row[cell.first]->setData(cell.second, Qt::UserRole);
        model.appendRow(row);
        return model.index(model.rowCount() - 1, 0);
    }

    void addChannel(const QModelIndex& recording, const Cells& cells) {
        QList<QStandardItem*> row;
        for (int c = 0; c < 64; ++c)
            row.append(new QStandardItem);
        for (const auto& cell : cells)
            row[cell.first]->setData(cell.second, Qt::UserRole);
        model.itemFromIndex(recording)->appendRow(row);
    }

    QStandardItemModel model;
};
