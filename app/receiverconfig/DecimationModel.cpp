/*
 * Builds the fixed scheme catalogue once, at construction, from a static table whose row order
 * must match DecimationId, because a scheme's row and its stored identifier are the same number.
 * Each row becomes a DecItem whose map holds one value per Column. For the display role, data()
 * returns a column's value; it also gives the description as tooltip, a background colour for two
 * groups of schemes, and the whole item for the user role. getDefaultDecId picks the starting
 * scheme from the receiver's base rate without reading the catalogue.
 */
#include "receiverconfig/DecimationModel.h"

#include <QColor>

// The defaults describe a continuous 24000 s/s scheme with every count 0. ShortName, Id, CardSpace
// and Description stay unset, so reading them gives an invalid QVariant.
DecimationModel::DecItem::DecItem() {
    values[Mode] = QVariant::fromValue(RECORDING_MODE_CONTINUOUS);
    values[Rate] = 24000;
    values[Offered] = true;
    for (int c = Period; c <= Interleave30; ++c)
        values[c] = 0;
    values[Drawing] = QString();
    values[DividerId] = 0;
    values[InterleaveLev0] = 0;
    values[InterleaveLev1] = 0;
}

DecimationModel::DecimationModel(QObject* parent) : QAbstractListModel(parent) {
    // Registering under these names lets the values travel in QVariant and queued signal
    // connections by those type names.
    qRegisterMetaType<RecordingMode>("RecordingMode");
    qRegisterMetaType<DecimationId>("DecimationModel::DecimationId");
    qRegisterMetaType<DecItem>("DecimationModel::DecItem");
    // The catalogue is filled here once; nothing else in this file adds rows.
    populate();
}

void DecimationModel::populate() {
    // Fields follow the Column order from Mode through InterleaveLev1, with the short name first
    // and the drawing path last. Period 0 marks the two full-rate schemes. QT_TR_NOOP only marks a
    // name for the translation tools; the text is translated when each item is built.
    struct Row {
        const char* name;
        RecordingMode mode;
        int rate;
        bool offered;
        int period, i96k, i24k, i2400, i150, i30;
        double space;
        int dividerId, lev0, lev1;
        const char* drawing;
    };
    // clang-format off
    static const Row rows[SCHEME_COUNT] = {
        {QT_TR_NOOP("30 s/s"),     RECORDING_MODE_CONTINUOUS, 24000, true,  60, 0, 0,  0,  0, 1, 0.000432, 1, 0, 0,  ""},
        {QT_TR_NOOP("150 s/s"),    RECORDING_MODE_CONTINUOUS, 24000, true,  60, 0, 0,  0,  1, 0, 0.00216,  1, 0, 0,  ""},
        {QT_TR_NOOP("2400 s/s"),   RECORDING_MODE_CONTINUOUS, 24000, true,  60, 0, 0,  60, 0, 0, 0.03456,  1, 0, 60, ""},
        {QT_TR_NOOP("24000 s/s"),  RECORDING_MODE_CONTINUOUS, 24000, true,  0,  0, 0,  0,  0, 0, 0.2765,   0, 0, 0,  ""},
        {QT_TR_NOOP("30 s/s"),     RECORDING_MODE_CONTINUOUS, 96000, true,  60, 0, 0,  0,  0, 1, 0.000432, 1, 0, 0,  ""},
        {QT_TR_NOOP("150 s/s"),    RECORDING_MODE_CONTINUOUS, 96000, true,  60, 0, 0,  0,  1, 0, 0.00216,  1, 0, 0,  ""},
        {QT_TR_NOOP("2400 s/s"),   RECORDING_MODE_CONTINUOUS, 96000, true,  60, 0, 0,  60, 0, 0, 0.03456,  1, 0, 0,  ""},
        {QT_TR_NOOP("24000 s/s"),  RECORDING_MODE_CONTINUOUS, 96000, false, 60, 0, 60, 0,  0, 0, 0.3456,   1, 0, 0,  ""},
        {QT_TR_NOOP("96000 s/s"),  RECORDING_MODE_CONTINUOUS, 96000, true,  0,  0, 0,  0,  0, 0, 1.106,    0, 0, 0,  ""},
        {QT_TR_NOOP("24ksps Longterm"), RECORDING_MODE_SPARSE, 24000, true, 600, 0, 1, 20, 0, 1, 0.00216,  13, 0, 0, ":/img/24k_Longterm.svg"},
        {QT_TR_NOOP("24ksps Low"), RECORDING_MODE_SPARSE,     24000, true,  60, 0, 1,  0,  1, 0, 0.00793,  1, 1, 0,  ":/img/60.0.1.0.1-Decimation.svg"},
        {"24ksps High",            RECORDING_MODE_SPARSE,     24000, true,  30, 0, 2,  0,  1, 0, 0.0252,   2, 2, 0,  ":/img/30.0.2.0.1-Decimation.svg"},
        {QT_TR_NOOP("96ksps Low"), RECORDING_MODE_SPARSE,     96000, true,  60, 1, 1,  0,  1, 0, 0.01023,  1, 0, 0,  ":/img/60.1.1.0.1-Decimation.svg"},
        {QT_TR_NOOP("96ksps High"), RECORDING_MODE_SPARSE,    96000, true,  30, 2, 2,  0,  1, 0, 0.03442,  2, 0, 0,  ":/img/30.2.2.0.1-Decimation.svg"},
    };
    // clang-format on
    const QString descriptions[SCHEME_COUNT] = {
        tr("30 samples per second"),
        tr("150 samples per second"),
        tr("2400 samples per second"),
        tr("24000 samples per second"),
        tr("30 samples per second"),
        tr("150 samples per second"),
        tr("2400 samples per second"),
        tr("24000 samples per second"),
        tr("96000 samples per second"),
        tr("Records 1 second every 600 seconds at 24000 samples/s, \n20 seconds every 600 seconds at "
           "2400 samples/s,\nand continuously at 30 samples/s.\nThis is suggested to be used for long "
           "term station as it operates on\na very low data rate while still providing a broadband "
           "spectrum."),
        tr("Records 1 second every 60 seconds at 24000 samples/s,\nand continuously at 150 "
           "samples/s.\nThis significantly reduces the file size on the card, \nwhile still providing "
           "a broadband spectrum."),
        tr("Records 2 seconds every 30 seconds at 24000 samples/s, \nand continuously at 150 "
           "samples/s.\nThis significantly reduces the file size on the card, \nwhile still providing "
           "a broadband spectrum."),
        tr("Records 0.1 second every 60 seconds at 96000 samples/s,\n1 second every 60 seconds at "
           "24000 samples/s \nand continuously at 150 samples/s.\nThis significantly reduces the file "
           "size on the card, \nwhile still providing a broadband spectrum."),
        tr("Records 0.2 seconds every 30 seconds at 96000 samples/s, \n2 second every 30 seconds at "
           "24000 samples/s \nand continuously at 150 samples/s.\nThis significantly reduces the file "
           "size on the card,\nwhile still providing a broadband spectrum."),
    };

    // The id indexes the row table and the descriptions alike, and it becomes the item's Id, so Id
    // always equals the row.
    for (int id = 0; id < SCHEME_COUNT; ++id) {
        const Row& r = rows[id];
        DecItem item;
        // Row 11's short name is a fixed text; the others are translated.
        item.values[ShortName] = id == DEC_24K_HIGH ? QString::fromLatin1(r.name) : tr(r.name);
        item.values[Id] = QVariant::fromValue(static_cast<DecimationId>(id));
        item.values[Mode] = QVariant::fromValue(r.mode);
        item.values[Rate] = r.rate;
        item.values[Offered] = r.offered;
        item.values[Period] = r.period;
        item.values[Interleave96k] = r.i96k;
        item.values[Interleave24k] = r.i24k;
        item.values[Interleave2400] = r.i2400;
        item.values[Interleave150] = r.i150;
        item.values[Interleave30] = r.i30;
        item.values[CardSpace] = r.space;
        item.values[Description] = descriptions[id];
        item.values[Drawing] = QString::fromLatin1(r.drawing);
        item.values[DividerId] = r.dividerId;
        item.values[InterleaveLev0] = r.lev0;
        item.values[InterleaveLev1] = r.lev1;
        decItems.append(item);
    }
}

int DecimationModel::rowCount(const QModelIndex& parent) const {
    // A flat list: no item has children.
    return parent.isValid() ? 0 : decItems.size();
}

QModelIndex DecimationModel::index(int row, int column, const QModelIndex& parent) const {
    // Columns beyond the list model's one are answered too: callers read every catalogue
    // column by number.
    if (parent.isValid() || row < 0 || row >= decItems.size() || column < 0 || column >= ColumnCount)
        return QModelIndex();
    return createIndex(row, column);
}

QVariant DecimationModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= decItems.size())
        return QVariant();
    const DecItem& item = decItems.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // For a column the item never set, value() yields an invalid QVariant.
        return item.values.value(index.column());
    case Qt::ToolTipRole:
        return item.values.value(Description);
    case Qt::BackgroundRole:
        // The sparse 96000 schemes (rows 12 and 13) get a blue background and the long-term scheme
        // a green one. All other rows keep the view's default.
        if (item.values.value(Rate).toInt() == 96000 && item.values.value(Mode).toInt() == RECORDING_MODE_SPARSE)
            return QColor(153, 204, 255);
        if (item.values.value(Id).toInt() == DEC_24K_LONGTERM)
            return QColor(173, 235, 173);
        return QVariant();
    case Qt::UserRole:
        // The whole item, which can travel in a QVariant because DecItem is a declared metatype.
        return QVariant::fromValue(item);
    default:
        return QVariant();
    }
}

DecimationModel::DecimationId DecimationModel::getDefaultDecId(ReceiverTypes receiverType, bool continuous) {
    // Every burst schedule starts with 24ksps High, whatever the receiver.
    if (!continuous)
        return DEC_24K_HIGH;
    // The same fast test as the interpreter's: base rate above 24000, with unknown types counting
    // as slow. A continuous schedule starts at full rate, 96000 s/s for a fast receiver and 24000
    // s/s otherwise.
    const bool fast = receiverType < RECEIVER_TYPE_COUNT && receiverArray[receiverType].baseSamplingRate > 24000;
    return fast ? DEC_96000_96K : DEC_24000_24K;
}
