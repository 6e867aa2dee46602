#pragma once

#include "receiverconfig/RecordingMode.h"

#include "vtlib/base/ReceiverTypes.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QVariant>

// The fixed catalogue of the fourteen decimation schemes a configuration can choose
// (the editor's data density). Row = identifier. The catalogue answers the columns of
// Column through index()/data() although, as a list model, it reports one column.
class DecimationModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Identifier of a catalogue scheme, equal to its row. Stored in configurations.
    enum DecimationId : int {
        DEC_30_24K = 0,
        DEC_150_24K = 1,
        DEC_2400_24K = 2,
        DEC_24000_24K = 3,
        DEC_30_96K = 4,
        DEC_150_96K = 5,
        DEC_2400_96K = 6,
        DEC_24000_96K = 7, // never offered
        DEC_96000_96K = 8,
        DEC_24K_LONGTERM = 9,
        DEC_24K_LOW = 10,
        DEC_24K_HIGH = 11,
        DEC_96K_LOW = 12,
        DEC_96K_HIGH = 13,
    };

    enum Column : int {
        ShortName = 0,
        Id = 1,
        Mode = 2,           // RecordingMode
        Rate = 3,           // receiver sampling rate the scheme is for
        Offered = 4,        // false hides the scheme from every list
        Period = 5,         // "period", seconds
        Interleave96k = 6,  // tenths of a second per period
        Interleave24k = 7,  // seconds per period
        Interleave2400 = 8, // seconds per period
        Interleave150 = 9,  // 0 or 1
        Interleave30 = 10,  // 0 or 1
        CardSpace = 11,     // GiB per channel and hour
        Description = 12,
        Drawing = 13,       // resource path, empty for single-rate schemes
        DividerId = 14,     // older layout "divider_id"
        InterleaveLev0 = 15,
        InterleaveLev1 = 16,
        ColumnCount = 17
    };

    struct DecItem {
        DecItem();
        QMap<int, QVariant> values;
    };

    static constexpr int SCHEME_COUNT = 14;

    explicit DecimationModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The scheme a new schedule starts with.
    static DecimationId getDefaultDecId(ReceiverTypes receiverType, bool continuous);

    QList<DecItem> decItems;

private:
    void populate();
};

Q_DECLARE_METATYPE(DecimationModel::DecimationId)
Q_DECLARE_METATYPE(DecimationModel::DecItem)
