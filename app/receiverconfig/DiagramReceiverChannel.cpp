/*
 * Shared behaviour of the channel connectors: reading and writing channel settings in the scene's
 * ConfigTreeModel, naming the current gain and low-pass filter, and building and applying the
 * context menu. Settings reads give an empty value and writes do nothing outside a receiver scene.
 * A context menu event has the subclass fill a QMenu, runs it through menuRunner, and turns the
 * chosen action's ChannelActionData into a setChannelData call. Changing a sensor type also
 * re-maps the stored gain row of H1 to H6 in every recording whose gain group changed.
 */
#include "receiverconfig/DiagramReceiverChannel.h"

#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/DiagramReceiverScene.h"
#include "receiverconfig/ReceiverPanelItem.h"

#include "vtlib/base/TransmitterTypes.h"

#include <QAction>
#include <QGraphicsSceneContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <vector>

// A static std::function, so one replacement serves all channels; the default blocks in
// QMenu::exec and returns the chosen action, or null when dismissed.
std::function<QAction*(QMenu&, const QPoint&)> DiagramReceiverChannel::menuRunner =
    [](QMenu& menu, const QPoint& at) { return menu.exec(at); };

namespace {
// Name of a gain row under a group; empty when the group has no such row.
QString gainName(int group, int row) {
    // A fresh proxy per call leaves the channels' own proxies untouched.
    GainProxyModel gains;
    gains.setGroupingFilter(static_cast<GainGrouping>(group));
    return gains.index(row, GainModel::NameColumn).data().toString();
}

// The row under the new group that keeps the gain's name, else the last "Normal", else 0.
int remappedGainRow(int group, const QString& name) {
    GainProxyModel gains;
    gains.setGroupingFilter(static_cast<GainGrouping>(group));
    // For rows Low, Normal, High: the name High gives 2, an absent name gives 1, and with no
    // Normal and no match the result is 0.
    int normal = -1;
    for (int row = 0; row < gains.rowCount(); ++row) {
        const QString text = gains.index(row, GainModel::NameColumn).data().toString();
        if (text == name)
            return row;
        if (text == QLatin1String("Normal"))
            normal = row;
    }
    return normal >= 0 ? normal : 0;
}
} // namespace

DiagramReceiverChannel::DiagramReceiverChannel(QGraphicsItem* parent) : DiagramItem(parent) {
    // Registered before any menu is built, so QVariant can carry ChannelActionData in action data.
    registerConfigMetaTypes();
    qRegisterMetaType<ChannelActionData>("ChannelActionData");
    selectable = true;
}

ConfigTreeModel* DiagramReceiverChannel::sceneModel() const {
    auto* receiverScene = dynamic_cast<DiagramReceiverScene*>(scene());
    return receiverScene ? receiverScene->getModel() : nullptr;
}

int DiagramReceiverChannel::sceneIndex() const {
    auto* receiverScene = dynamic_cast<DiagramReceiverScene*>(scene());
    return receiverScene ? receiverScene->getScheduledItemIdx() : 0;
}

QVariant DiagramReceiverChannel::getChannelData(ChannelSettingsItem::ChannelSettingsColumn column,
                                                const QString& channelTag) const {
    ConfigTreeModel* model = sceneModel();
    if (!model)
        return QVariant();
    // An empty channelTag means this channel's own tag.
    return model->data(model->getChannelSettingsIndex(sceneIndex(), channelTag.isEmpty() ? tag : channelTag, column));
}

void DiagramReceiverChannel::setChannelData(ChannelSettingsItem::ChannelSettingsColumn column, const QVariant& value,
                                            const QString& channelTag) {
    ConfigTreeModel* model = sceneModel();
    if (!model)
        return;
    const QString target = channelTag.isEmpty() ? tag : channelTag;
    // Any other column goes straight to the current recording.
    if (column != ChannelSettingsItem::SensorTypeId) {
        model->setChannelData(sceneIndex(), target, column, value);
        return;
    }
    // A sensor type is shared by every recording (and by a three-axis bank), while gains are
    // stored per recording as rows of the sensor's gain group: note every gain's name first.
    struct Stored {
        int recording;
        QString tag;
        int group;
        QString name;
    };
    std::vector<Stored> before;
    // Recordings are the rows under schedule 0; every H1 to H6 present in each is noted.
    const int recordings = model->rowCount(model->getScheduleIndex(0));
    for (int r = 0; r < recordings; ++r) {
        for (int k = 1; k <= 6; ++k) {
            const QString h = QStringLiteral("H%1").arg(k);
            if (!model->getChannelSettingsIndex(r, h, 0).isValid())
                continue;
            const int group = GainProxyModel::groupOfSensorType(
                configValueToInt(model->getChannelData(r, h, ChannelSettingsItem::SensorTypeId)));
            const int row = configValueToInt(model->getChannelData(r, h, ChannelSettingsItem::Gain));
            before.push_back({r, h, group, gainName(group, row)});
        }
    }
    // After the write, only channels whose group changed get a new gain row; for example, a gain
    // named Normal at row 2 of the old group becomes row 0 if Normal is first in the new one.
    model->setChannelData(sceneIndex(), target, column, value);
    for (const Stored& s : before) {
        const int group = GainProxyModel::groupOfSensorType(
            configValueToInt(model->getChannelData(s.recording, s.tag, ChannelSettingsItem::SensorTypeId)));
        if (group != s.group)
            model->setChannelData(s.recording, s.tag, ChannelSettingsItem::Gain, remappedGainRow(group, s.name));
    }
}

QString DiagramReceiverChannel::getGain() const {
    // gainRow indexes the proxy's filtered rows; a row out of range yields an empty name.
    return gainProxy.index(gainRow, GainModel::NameColumn).data().toString();
}

QString DiagramReceiverChannel::getLPF() {
    ConfigTreeModel* model = sceneModel();
    int range = 0;
    int technique = 0;
    if (model) {
        range = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::LpfRange)));
        technique = configValueToInt(model->data(model->getMetaIndex(ConfigMetaItem::SurveyTechnique)));
    }
    // TDEM fixes the magnetic range at 5; the electric range always follows the receiver setting.
    magneticLpfProxy.setRangeFilter(technique == SURVEY_TECHNIQUE_TDEM ? 5 : range);
    electricLpfProxy.setRangeFilter(range);
    // Tags starting with E use the electric filters, all others the magnetic ones.
    const LPFProxyModel& filters = tag.startsWith('E') ? electricLpfProxy : magneticLpfProxy;
    return filters.index(lpfRow, LPFModel::Text).data().toString();
}

QAction* DiagramReceiverChannel::addActionToMenu(QMenu* menu, const QString& text, const ChannelActionData& data) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setData(QVariant::fromValue(data));
    return action;
}

void DiagramReceiverChannel::addGainAndFilterMenus(QMenu& menu, LPFProxyModel& filters) {
    QMenu* gains = menu.addMenu(QObject::tr("Gain"));
    for (int i = 0; i < gainProxy.rowCount(); ++i) {
        QAction* action = addActionToMenu(gains, gainProxy.index(i, GainModel::NameColumn).data().toString(),
                                          ChannelActionData(ChannelSettingsItem::Gain, i));
        action->setChecked(i == gainRow);
    }
    QMenu* lowPass = menu.addMenu(QObject::tr("Low Pass Filter"));
    for (int i = 0; i < filters.rowCount(); ++i) {
        QAction* action = addActionToMenu(lowPass, filters.index(i, LPFModel::Text).data().toString(),
                                          ChannelActionData(ChannelSettingsItem::LowPassFilter, i));
        action->setChecked(i == lpfRow);
    }
}

void DiagramReceiverChannel::applyAction(QAction* action) {
    // A dismissed menu gives null, and actions without ChannelActionData are ignored.
    if (!action || !action->data().canConvert<ChannelActionData>())
        return;
    const ChannelActionData data = action->data().value<ChannelActionData>();
    // first is the column and second the value; the write targets this channel.
    setChannelData(data.first, data.second);
}

void DiagramReceiverChannel::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
    QMenu menu;
    buildMenu(menu);
    // The action is applied after the menu closes and before the local menu, with its actions, is
    // destroyed.
    applyAction(menuRunner(menu, event->screenPos()));
    event->accept();
}

void DiagramReceiverChannel::paintHighlight(QPainter* painter, const QPainterPath& body) const {
    // Fixed alpha 80, where paintRoundElement takes it as a parameter.
    const QColor hoverTint(153, 255, 204, 80);
    const QColor selectionTint(255, 255, 255, 80);
    if (hovered)
        painter->fillPath(body, hoverTint);
    if (selected) {
        painter->fillPath(body, selectionTint);
        painter->setPen(QPen(QBrush(Qt::white), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawPath(body);
    }
}
