#pragma once

#include "calibration/CalibrationMetaTypes.h"

#include <QList>
#include <QSortFilterProxyModel>

class CalBaseItem;
class CalibrationModel;

// Base of the calibration viewer's proxies; the source must be a CalibrationModel.
// The members are written by the viewer after setSourceModel; call invalidate() afterwards,
// or use the setters, which do.
class CalBaseProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CalBaseProxyModel(QObject* parent = nullptr);

    void setSerialFilter(int serial);
    void setDefaultOnly(bool defaultOnly);
    void setCalTypes(const QList<UniversalCalibrationType>& types);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

    int m_serialFilter = -1; // -1 shows every serial
    bool m_defaultOnly = false;
    QList<UniversalCalibrationType> m_calTypes;

protected:
    // The default file of a group sorts before the others.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    CalibrationModel* calModel() const;
    CalBaseItem* sourceItem(const QModelIndex& proxyIndex) const;
};
