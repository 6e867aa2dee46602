#pragma once

#include "vtlib/engine/RobustAlgorithm.h"

#include <QObject>
#include <QString>

class QStandardItemModel;

// The robust rejection rules a user may choose, with their names and explanations.
// Its item model (one row per rule) is what the rule combo box shows.
class RobustModel : public QObject {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, ValueColumn = 1, TooltipColumn = 2 };

    explicit RobustModel(QObject* parent = nullptr);

    QStandardItemModel* model() const { return m_model; }

    void addRobustAlgorithm(RobustAlgorithm algorithm);
    RobustAlgorithm getRobustAlgorithmType(int row) const;
    QString getRobustAlgorithmName(int row) const;
    QString getRobustAlgorithTooltip(int row) const;

    static QString getTooltipForQualityFactor();
    static QString getTooltipForMaxRejectRatio();
    static QString algorithmTooltip(RobustAlgorithm algorithm);

private:
    QStandardItemModel* m_model;
};
