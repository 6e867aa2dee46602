/*
 * Holds a three-column item model of the robust rules offered to the user: name, number and
 * explanation, one row per rule. The constructor fills the rows through addRobustAlgorithm in the
 * order they appear. Callers pass the row index to the getters, and the rule combo box shows the
 * name column.
 */
#include "projectsettings/RobustModel.h"

#include "common/VeltropUtil.h"

#include <QList>
#include <QStandardItem>
#include <QStandardItemModel>

RobustModel::RobustModel(QObject* parent) : QObject(parent), m_model(new QStandardItemModel(this)) {
    // Resistivity variance is a rule of the engine that the user is never offered.
    addRobustAlgorithm(ROBUST_MULTIPLE_COHERENCE);
    addRobustAlgorithm(ROBUST_PARTIAL_COHERENCE);
    addRobustAlgorithm(ROBUST_ORDINARY_COHERENCE);
}

// Switches on the raw enum number; any number without a case gives an empty explanation.
QString RobustModel::algorithmTooltip(RobustAlgorithm algorithm) {
    switch (algorithm) {
    case 0:
        return tr("Program uses coherences between electric channel\nand multiple magnetic channels to decide the "
                  "quality of\nthe result for robust rejection.");
    case 1:
        return tr("Program uses the variance of resistivity at each frequency\nto decide the quality of the result "
                  "for robust rejection.");
    case 2:
        return tr("Program uses coherences between electric channel\nand magnetic channel to decide the quality of "
                  "the\nresult for robust rejection. While doing it, it\nalso removes the effect of the other "
                  "magnetic channel.");
    case 3:
        return tr("Program uses coherence between electric channel\nand magnetic channel to decide the quality "
                  "of\nthe result for robust rejection.");
    default:
        return QString();
    }
}

void RobustModel::addRobustAlgorithm(RobustAlgorithm algorithm) {
    const int value = static_cast<int>(algorithm);
    const QString tooltip = algorithmTooltip(algorithm);
    auto* name = new QStandardItem(VeltropUtil::getRobustAlgorithmNameFromType(algorithm));
    // Each cell's UserRole holds the rule number, or for the explanation the text again. A view on
    // the name column can therefore read the number back through currentData(Qt::UserRole).
    name->setData(value, Qt::UserRole);
    auto* number = new QStandardItem(QString::number(value));
    number->setData(value, Qt::UserRole);
    auto* explanation = new QStandardItem(tooltip);
    explanation->setData(tooltip, Qt::UserRole);
    // The model owns the three appended items, and this object owns the model as its parent.
    m_model->appendRow(QList<QStandardItem*>{name, number, explanation});
}

RobustAlgorithm RobustModel::getRobustAlgorithmType(int row) const {
    // Parses the number column's display text. A row out of range reads an empty string and so
    // yields 0.
    return static_cast<RobustAlgorithm>(m_model->data(m_model->index(row, ValueColumn)).toString().toInt());
}

QString RobustModel::getRobustAlgorithmName(int row) const {
    return m_model->data(m_model->index(row, NameColumn)).toString();
}

QString RobustModel::getRobustAlgorithTooltip(int row) const {
    return m_model->data(m_model->index(row, TooltipColumn)).toString();
}

QString RobustModel::getTooltipForQualityFactor() {
    return tr("Robust rejection will be finished if the quality reaches this value.\nThe acceptable values are "
              "within (0.0, 1.0].\nThe higher this value, the harder the algorithm will try to clean the data "
              "(slower).");
}

QString RobustModel::getTooltipForMaxRejectRatio() {
    return tr("Robust rejection will be finished if it rejects more this percentage of cross powers within a "
              "frequency\nThe higher this value, the harder the algorithm will try to clean the data (slower).");
}
