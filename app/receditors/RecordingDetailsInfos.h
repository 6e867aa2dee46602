/*
 * Abstract base of a page that shows one recording's details. It keeps the proxy model and a
 * persistent index, so the page stays on its recording when rows move. Subclasses fill the
 * widgets, load data, name the selected channel tag and give statistics and plot series for each
 * quantity.
 */
#pragma once

#include "receditors/VariableStats.h"
#include "recordings/RecordingDetailsDataTypes.h"
#include "recordings/RecordingDetailsPlotData.h"

#include <QPersistentModelIndex>
#include <QString>
#include <QWidget>

class RecordingProxyModel;

// A read-only page of one recording's details and statistics.
class RecordingDetailsInfos : public QWidget {
    Q_OBJECT
public:
    RecordingDetailsInfos(RecordingProxyModel* model, QPersistentModelIndex recording, QWidget* parent = nullptr)
        : QWidget(parent), m_model(model), m_recording(std::move(recording)) {}

    virtual void populateUI() = 0;
    virtual void loadData() = 0;
    virtual QString getSelectedTag() const = 0;
    virtual VariableStats getStatsForVariable(RecordingDetailsDataTypes type, bool perChannel) const = 0;
    virtual RecordingDetailsPlotData getVariableForPlotting(RecordingDetailsDataTypes type, bool perChannel) const = 0;

protected:
    RecordingProxyModel* m_model;
    QPersistentModelIndex m_recording;
};
