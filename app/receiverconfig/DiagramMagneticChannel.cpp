/*
 * Draws one magnetic connector in its sensor's colour and edits its channel through a context
 * menu. init copies the enabled state, gain and filter rows, sensor type and serial from the
 * scene's configuration, and setSensorType derives name, colour and gain group from the type.
 * updateTexts, called from paint, centres the four labels in the body. buildMenu adds a
 * sensor-type submenu to the enable toggle and the shared gain and filter menus.
 */
#include "receiverconfig/DiagramMagneticChannel.h"

#include "receiverconfig/ConfigMetaTypes.h"

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"

#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal SIZE = 95;
} // namespace

DiagramMagneticChannel::DiagramMagneticChannel(const QString& channelTag, double x, double y, QGraphicsItem* parent)
    : DiagramReceiverChannel(parent) {
    tag = channelTag;
    id = channelTag;
    setPos(x, y);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    // Pointers to the members let one loop create all four labels with the same 13-pixel white
    // font.
    for (QGraphicsSimpleTextItem** text : {&nameText, &gainText, &lpfText, &serialText}) {
        *text = new QGraphicsSimpleTextItem(this);
        (*text)->setFont(font);
        (*text)->setBrush(Qt::white);
    }
}

QRectF DiagramMagneticChannel::boundingRect() const {
    return QRectF(pos().x(), pos().y(), SIZE, SIZE);
}

void DiagramMagneticChannel::init() {
    enabled = getChannelData(ChannelSettingsItem::Enabled).toBool();
    gainRow = configValueToInt(getChannelData(ChannelSettingsItem::Gain));
    lpfRow = configValueToInt(getChannelData(ChannelSettingsItem::LowPassFilter));
    // The stored integer is cast without a check; setSensorType copes with values outside the
    // sensor table.
    setSensorType(static_cast<SensorType>(configValueToInt(getChannelData(ChannelSettingsItem::SensorTypeId))));
    sensorSerial = configValueToInt(getChannelData(ChannelSettingsItem::SensorSerial));
    updateTexts();
}

void DiagramMagneticChannel::setSensorType(SensorType type) {
    sensorType = type;
    // The range check guards the sensorArray lookup; an unknown type gets no name and, through the
    // default case, the olive colour.
    const bool known = type >= 0 && type < SENSOR_TYPE_COUNT;
    sensorName = known ? QString::fromLatin1(sensorArray[type].commercialNameShort) : QString();
    switch (type) {
    case SENSOR_KCR140:
    case SENSOR_KCR170:
    case SENSOR_KCR145:
    case SENSOR_KCR175:
    case SENSOR_GFM1:
    case SENSOR_NTK3000:
        sensorColour = QColor(26, 0, 110);
        break;
    case SENSOR_ZKCR20:
    case SENSOR_KCR40H:
    case SENSOR_KCR70H:
        sensorColour = Qt::black;
        break;
    case SENSOR_FXG70:
    case SENSOR_FXL39:
    case SENSOR_FXG13:
        sensorColour = QColor(206, 110, 0);
        break;
    default:
        sensorColour = QColor(128, 128, 0);
        break;
    }
    // The sensor type is the gain grouping, so the gain menu follows the sensor.
    gainProxy.setGroupingFilter(type);
}

void DiagramMagneticChannel::updateTexts() {
    const QRectF b = boundingRect();
    auto centred = [&b](QGraphicsSimpleTextItem* item, const QString& text, qreal dy) {
        item->setText(text);
        // setText comes first so the width is the new text's; a 40-wide text lands at 47.5 - 20 =
        // 27.5 from the left.
        item->setPos(b.x() + b.width() / 2 - item->boundingRect().width() / 2, b.y() + dy);
    };
    if (!enabled) {
        for (QGraphicsSimpleTextItem* text : {nameText, gainText, lpfText, serialText})
            text->setText(QString());
        return;
    }
    // Digital sensors hide the serial line; unknown types show it.
    const bool digital = sensorType >= 0 && sensorType < SENSOR_TYPE_COUNT &&
                         sensorArray[sensorType].commsType == SENSOR_COMMS_DIGITAL;
    // Rows 15 apart fit the 13-pixel font.
    centred(nameText, sensorName, 15);
    centred(gainText, QStringLiteral("Gain: %1").arg(getGain()), 30);
    centred(lpfText, QStringLiteral("LPF: %1").arg(getLPF()), 45);
    centred(serialText, digital ? QString() : QStringLiteral("S/N: %1").arg(sensorSerial), 60);
}

void DiagramMagneticChannel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(boundingRect(), 50, 50);
    painter->fillPath(body, sensorColour);
    painter->setPen(QPen(QBrush(QColor(192, 192, 192)), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawPath(body);
    updateTexts();
    paintHighlight(painter, body);
}

void DiagramMagneticChannel::buildMenu(QMenu& menu) {
    QAction* enable =
        addActionToMenu(&menu, QObject::tr("Enabled"), ChannelActionData(ChannelSettingsItem::Enabled, !enabled));
    enable->setChecked(enabled);
    if (!enabled)
        return;
    // A fresh sensor model and proxy are built each time the menu opens.
    SensorModel sensors;
    SensorProxyModel listed(&sensors);
    QMenu* types = menu.addMenu(QObject::tr("Sensor Type"));
    bool checked = false;
    for (int row = 0; row < listed.rowCount(); ++row) {
        const int type = listed.index(row, SensorModel::SensorTypeID).data().toInt();
        QAction* action =
            addActionToMenu(types, listed.index(row, SensorModel::SensorCommercialName).data().toString(),
                            ChannelActionData(ChannelSettingsItem::SensorTypeId, type));
        // Only the first row matching the current type is checked.
        if (!checked && type == sensorType) {
            action->setChecked(true);
            checked = true;
        }
    }
    // Called for its side effect of setting the filter ranges before the rows are listed.
    getLPF();
    addGainAndFilterMenus(menu, magneticLpfProxy);
}
