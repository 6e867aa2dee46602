#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QVariant>

// The wire sizes a transmitter loop can be made of, with their radii, and the ramp time of
// a KX4 transmitter derived from loop size, wire and current. Fixed at construction.
class WireModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit WireModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display role only: column 0 the name, column 1 the radius in metres.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Radius in metres of the size named exactly `name`; 0 when there is none.
    double getWireRadius(const QString& name) const;
    // Ramp time in µs of the loop of recording row `recIdx`, with the wire `wireName` or, when
    // empty, the recording's own wire size. Not bounded: an unknown wire (radius 0) gives
    // +inf, a loop or current of 0 NaN or 0.
    double calculateKX4RampTime(const QModelIndex& recIdx, const QString& wireName) const;

private:
    QList<QMap<int, QVariant>> rows;
};
