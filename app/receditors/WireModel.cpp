#include "receditors/WireModel.h"

#include "common/RecordingDataCol.h"

#include <cmath>

namespace RC = RecordingDataCol;

WireModel::WireModel(QObject* parent) : QAbstractListModel(parent) {
    const QString squared = QString(QChar(0x00B2));
    const QList<QPair<QString, double>> sizes = {
        {QStringLiteral("8 AWG"), 0.001628},   {QStringLiteral("10 AWG"), 0.001293},
        {QStringLiteral("12 AWG"), 0.001026},  {QStringLiteral("14 AWG"), 0.000815},
        {QStringLiteral("16 AWG"), 0.000645},  {QStringLiteral("18 AWG"), 0.000511},
        {QStringLiteral("0.5 mm"), 0.000399},  {QStringLiteral("0.75 mm"), 0.000489},
        {QStringLiteral("1.0 mm"), 0.000564},  {QStringLiteral("1.5 mm"), 0.000691},
        {QStringLiteral("2.5 mm"), 0.000892},  {QStringLiteral("4.0 mm"), 0.001128},
        {QStringLiteral("6.0 mm"), 0.001382},  {QStringLiteral("10.0 mm"), 0.001784},
        {QStringLiteral("16.0 mm"), 0.002257}, {QStringLiteral("25.0 mm"), 0.002821},
        {QStringLiteral("35.0 mm"), 0.003338}, {QStringLiteral("50.0 mm"), 0.003989},
        {QStringLiteral("70.0 mm"), 0.00472},  {QStringLiteral("95.0 mm"), 0.0055}};
    for (const auto& s : sizes) {
        const QString name = s.first.endsWith(QLatin1String("mm")) ? s.first + squared : s.first;
        rows.append({{0, name}, {1, s.second}});
    }
}

QModelIndex WireModel::index(int row, int column, const QModelIndex& parent) const {
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

// Sizes have no children: a row that reported rows of its own would make views recurse.
int WireModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows.size(); }

int WireModel::columnCount(const QModelIndex&) const { return 2; }

QVariant WireModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rows.size())
        return {};
    return rows.at(index.row()).value(index.column());
}

double WireModel::getWireRadius(const QString& name) const {
    for (const auto& r : rows)
        if (r.value(0).toString() == name)
            return r.value(1).toDouble();
    return 0.0;
}

double WireModel::calculateKX4RampTime(const QModelIndex& recIdx, const QString& wireName) const {
    const double length = recIdx.siblingAtColumn(RC::TxLoopLength).data().toDouble();
    const double width = recIdx.siblingAtColumn(RC::TxLoopWidth).data().toDouble();
    const double radius = getWireRadius(
        wireName.isEmpty() ? recIdx.siblingAtColumn(RC::TxWireSize).data().toString() : wireName);
    const double current = recIdx.siblingAtColumn(RC::TxCurrent).data().toDouble();
    const double side = (length + width) * 0.5;
    // 8π·10⁻⁷ H/m: twice the magnetic constant.
    const double k = 2.5132741228718346e-06 * side;
    const double t = (std::log(side / radius) + (-0.774)) + 0.25;
    const double a = k / M_PI;
    const double b = current / 1000;
    return ((t * a) * b) * 1000000;
}
