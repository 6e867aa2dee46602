/*
 * Draws one electric connector of a receiver panel and edits its channel through a context menu.
 * init copies the channel's settings and the survey technique from the scene's configuration into
 * fields. updateTexts positions the five child labels from those fields and is called from paint,
 * so the labels follow the fields on each repaint. buildMenu adds the enable toggle and, for an
 * enabled channel, the base class's gain and filter submenus.
 */
#include "receiverconfig/DiagramElectricChannel.h"

#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"

#include "vtlib/base/TransmitterTypes.h"

#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal WIDTH = 110;
constexpr qreal HEIGHT = 65;

QGraphicsSimpleTextItem* whiteText(QGraphicsItem* parent, int pixelSize) {
    auto* item = new QGraphicsSimpleTextItem(parent);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    item->setFont(font);
    item->setBrush(Qt::white);
    return item;
}

QString metres(double value) {
    return QString::number(value, 'f', 2) + QLatin1Char('m');
}
} // namespace

DiagramElectricChannel::DiagramElectricChannel(const QString& channelTag, double x, double y, bool mirror,
                                               QGraphicsItem* parent)
    : DiagramReceiverChannel(parent), mirrored(mirror) {
    tag = channelTag;
    id = channelTag;
    setPos(x, y);
    positiveText = whiteText(this, 11);
    negativeText = whiteText(this, 11);
    dipoleText = whiteText(this, 11);
    gainText = whiteText(this, 11);
    lpfText = whiteText(this, 11);
    // Electric channels always list the electric gain group; magnetic ones switch group with their
    // sensor.
    gainProxy.setGroupingFilter(GAIN_GROUP_ELECTRIC);
}

QRectF DiagramElectricChannel::boundingRect() const {
    return QRectF(pos().x(), pos().y(), WIDTH, HEIGHT);
}

qreal DiagramElectricChannel::redElectrodeX() const {
    // Red sits 20 from the left, or 72 when mirrored; paint puts the black disc at the other
    // offset, so mirroring swaps the two.
    return pos().x() + (mirrored ? 72 : 20);
}

void DiagramElectricChannel::init() {
    enabled = getChannelData(ChannelSettingsItem::Enabled).toBool();
    gainRow = configValueToInt(getChannelData(ChannelSettingsItem::Gain));
    lpfRow = configValueToInt(getChannelData(ChannelSettingsItem::LowPassFilter));
    positiveDistance = getChannelData(ChannelSettingsItem::Length1).toDouble();
    negativeDistance = getChannelData(ChannelSettingsItem::Length2).toDouble();
    dipoleLength = getChannelData(ChannelSettingsItem::LineLength).toDouble();
    int technique = 0;
    // Outside a receiver scene, technique stays 0.
    if (ConfigTreeModel* model = sceneModel())
        technique = configValueToInt(model->data(model->getMetaIndex(ConfigMetaItem::SurveyTechnique)));
    // Only MT shows both electrode distances; any other technique shows the single dipole length.
    dipoleOnly = technique != SURVEY_TECHNIQUE_MT;
    updateTexts();
}

void DiagramElectricChannel::updateTexts() {
    const qreal x = pos().x();
    const qreal y = pos().y();
    if (!enabled) {
        for (QGraphicsSimpleTextItem* text : {positiveText, negativeText, dipoleText, gainText, lpfText})
            text->setText(QString());
        return;
    }
    if (dipoleOnly) {
        positiveText->setText(QString());
        negativeText->setText(QString());
        dipoleText->setText(metres(dipoleLength));
        // HEIGHT / 2 - 32 is 0.5, the same row as the electrode distances.
        dipoleText->setPos(x + 38, y + HEIGHT / 2 - 32);
    } else {
        dipoleText->setText(QString());
        positiveText->setText(metres(positiveDistance));
        // Each distance sits above its electrode, so mirroring swaps their x offsets (10 and 65).
        positiveText->setPos(mirrored ? x + 65 : x + 10, y + 0.5);
        negativeText->setText(metres(negativeDistance));
        negativeText->setPos(mirrored ? x + 10 : x + 65, y + 0.5);
    }
    gainText->setText(QStringLiteral("Gain: %1").arg(getGain()));
    gainText->setPos(x + 2, y + HEIGHT / 2 + 2);
    lpfText->setText(QStringLiteral("LPF: %1").arg(getLPF()));
    lpfText->setPos(x + 5, y + HEIGHT / 2 + 15);
}

void DiagramElectricChannel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF b = boundingRect();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(b, 15, 15);
    // top is 32.5 - 16 = 16.5 below the item's y; the 18-unit discs end at 34.5, where the gain
    // text starts.
    const qreal top = b.y() + b.height() / 2 - 16;
    const QRectF red(redElectrodeX(), top, 18, 18);
    const QRectF black(b.x() + (mirrored ? 20 : 72), top, 18, 18);

    // fillPath ignores the pen, so this yellow pen outlines only the electrode discs.
    painter->setPen(QPen(QBrush(Qt::yellow), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->fillPath(body, Qt::black);
    updateTexts();
    if (enabled) {
        painter->setBrush(Qt::red);
        painter->drawEllipse(red);
        painter->setBrush(Qt::black);
        painter->drawEllipse(black);
    }
    paintHighlight(painter, body);
}

void DiagramElectricChannel::buildMenu(QMenu& menu) {
    QAction* enable =
        addActionToMenu(&menu, QObject::tr("Enabled"), ChannelActionData(ChannelSettingsItem::Enabled, !enabled));
    enable->setChecked(enabled);
    if (!enabled)
        return;
    // Called for its side effect: it sets both filter ranges from the configuration before the
    // filter rows are listed.
    getLPF();
    addGainAndFilterMenus(menu, electricLpfProxy);
}
