#pragma once

#include "receiverconfig/ChannelActionData.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/DiagramItem.h"
#include "receiverconfig/GainProxyModel.h"
#include "receiverconfig/LPFProxyModel.h"

#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>

class ConfigTreeModel;
class QAction;
class QMenu;

// A channel connector of a receiver panel. It shows one scheduled recording's settings of its
// channel (the recording the scene shows) and writes the settings chosen in its menu.
class DiagramReceiverChannel : public DiagramItem {
public:
    explicit DiagramReceiverChannel(QGraphicsItem* parent);

    // Display value of a channel-settings column for the scene's recording; an empty tag is
    // this channel's own. Invalid outside a receiver scene.
    QVariant getChannelData(ChannelSettingsItem::ChannelSettingsColumn column, const QString& tag = QString()) const;
    // Writes a column for the scene's recording. A new sensor type re-maps the stored gains of
    // every channel and recording whose gain group it changes, keeping the gain's name.
    void setChannelData(ChannelSettingsItem::ChannelSettingsColumn column, const QVariant& value,
                        const QString& tag = QString());
    QString getGain() const;
    // Also sets the ranges of both low-pass lists from the configuration.
    QString getLPF();
    QAction* addActionToMenu(QMenu* menu, const QString& text, const ChannelActionData& data);

    // Fills a menu with this channel's settings entries.
    virtual void buildMenu(QMenu& menu) = 0;
    // Writes what a chosen action carries; an action without channel data writes nothing.
    void applyAction(QAction* action);

    // Runs a channel menu and returns the chosen action; tests replace it to choose without a user.
    static std::function<QAction*(QMenu&, const QPoint&)> menuRunner;

    QString tag;
    int gainRow = 0;
    int lpfRow = 0;
    bool enabled = true;
    LPFProxyModel electricLpfProxy;
    LPFProxyModel magneticLpfProxy;
    GainProxyModel gainProxy;

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    ConfigTreeModel* sceneModel() const;
    int sceneIndex() const;
    // Adds the "Gain" and "Low Pass Filter" submenus.
    void addGainAndFilterMenus(QMenu& menu, LPFProxyModel& filters);
    // The body outline under the selection and hover tints.
    void paintHighlight(QPainter* painter, const class QPainterPath& body) const;
};
