#pragma once

#include "filters/RecordingFilterLayer.h"

#include <QMap>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVariant>

// Stands in for the recording library until its tree model exists: top-level recording rows
// with the recording model's column numbers, the unique id (0) and station name (3) under the
// display and user roles, the status (19) and type (2) under the user role.
class RecordingLibraryFixture {
public:
    RecordingLibraryFixture() { model.setColumnCount(COLUMNS); }

    void add(const QString& id, const QString& station, int status = 0, int type = 0) {
        QList<QStandardItem*> row;
        for (int c = 0; c < COLUMNS; ++c)
            row.append(new QStandardItem);
        for (int role : {int(Qt::DisplayRole), int(Qt::UserRole)}) {
            row[0]->setData(id, role);
            row[3]->setData(station, role);
        }
        row[19]->setData(status, Qt::UserRole);
        row[2]->setData(type, Qt::UserRole);
        model.appendRow(row);
    }

    static constexpr int COLUMNS = 40;
    QStandardItemModel model;
};

// A receiver of the toolbar's signals, as the project window wires the recording proxy: it
// keeps one installed layer per use type and filters the recordings by all of them, again on
// every change of the source model's data.
class LayerFilterProxy : public QSortFilterProxyModel {
public:
    void install(const QVariant& value) {
        auto* layer = value.value<RecordingFilterLayer*>();
        if (!layer)
            return;
        layers[layer->useType] = layer;
        invalidateFilter();
    }

    QStringList ids() const {
        QStringList out;
        for (int r = 0; r < rowCount(); ++r)
            out << index(r, 0).data().toString();
        return out;
    }

    QMap<int, RecordingFilterLayer*> layers;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
        const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
        for (RecordingFilterLayer* layer : layers)
            if (!layer->filterAcceptsIndex(row))
                return false;
        return true;
    }
};
