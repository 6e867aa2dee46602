#pragma once

#include "receiverconfig/DecimationInterpreter.h"
#include "receiverconfig/DecimationModel.h"
#include "receiverconfig/RecordingMode.h"

#include "vtlib/base/ReceiverTypes.h"

#include <QSharedPointer>
#include <QSortFilterProxyModel>
#include <QVariant>

// The catalogue schemes that fit one schedule of one receiver, in catalogue order. Its user
// sets a DecimationModel as source, calls setFilters, then invalidate().
class DecimationProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit DecimationProxyModel(QObject* parent = nullptr);

    void setFilters(RecordingMode mode, int samplingRate, ReceiverTypes receiverType);
    // Proxy row of the scheme with that identifier; -1 when absent or hidden.
    int getIdxOfDecId(DecimationModel::DecimationId id) const;
    // Proxy row of the catalogue scheme equal to the interpreter's; -1 when none or hidden.
    int decSchemeExists(QSharedPointer<DecimationInterpreter> interpreter, int samplingRate) const;
    // Display value of a catalogue column of the scheme at a proxy row; invalid for no row.
    QVariant data(int row, int column) const;
    using QSortFilterProxyModel::data;

    RecordingMode recordingMode = RECORDING_MODE_CONTINUOUS;
    int samplingRate = 0;
    ReceiverTypes receiverType = RECEIVER_UNKNOWN; // kept, not used in filtering

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QVariant sourceValue(int sourceRow, int column) const;
    int proxyRowOf(int sourceRow) const;
};
