#include "maps/VtProcSetupMapItem.h"

#include <QFont>
#include <QGraphicsTextItem>

VtProcSetupMapItem::VtProcSetupMapItem(QPointF position, const MapItemProperties& properties, QGraphicsItem* parent)
    : VtMapItem(position, properties, parent) {
    m_roleLabel = new QGraphicsTextItem();
    m_roleLabel->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    const QRectF r = mainShapeRect();
    m_roleLabel->setPos(position.x() + r.width(), position.y() - r.height());
    addToGroup(m_roleLabel);
}

QString VtProcSetupMapItem::roleText() const { return m_roleLabel->toPlainText(); }

QList<QGraphicsTextItem*> VtProcSetupMapItem::shownLabels() const {
    QList<QGraphicsTextItem*> labels = VtMapItem::shownLabels();
    if (isVisible() && !m_roleEmpty)
        labels.append(m_roleLabel);
    return labels;
}

void VtProcSetupMapItem::applyRoleFont() {
    // Set with the first text: a text item's document is costly and most stations never get a
    // role, so the font is not touched while the label is empty.
    if (m_roleFontSet)
        return;
    m_roleFontSet = true;
    QFont font;
    font.setWeight(QFont::Bold);
    font.setPointSizeF(font.pointSizeF() + 3);
    m_roleLabel->setFont(font);
}

void VtProcSetupMapItem::setItemStationRole(const QString& role) {
    applyRoleFont();
    m_roleLabel->setPlainText(role);
    m_roleEmpty = role.isEmpty();
    emit labelsChanged();
}

void VtProcSetupMapItem::updateReferenceLabel(QChar letter) {
    applyRoleFont();
    QString text = m_roleLabel->toPlainText();
    if (text.size() >= 2)
        text.chop(2);
    text += letter;
    text += QLatin1Char(')');
    m_roleLabel->setPlainText(text);
    m_roleEmpty = false;
    emit labelsChanged();
}

void VtProcSetupMapItem::transformItems(bool scaleUp) {
    if (!scaleUp && isSelected())
        return;
    VtMapItem::transformItems(scaleUp);
    // Built after the base class, so the base's own calls during construction find no role label.
    if (m_roleEmpty || !m_roleLabel)
        return;
    enlargeLabel(m_roleLabel, scaleUp);
}
