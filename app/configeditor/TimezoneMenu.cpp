/*
 * Fills a zone menu from the zone tree, adding each zone as a checkable action joined to one
 * action group. A top entry with no subgroups and a subgroup with no entries are zones themselves;
 * any other entry becomes a submenu. Actions join the group in depth-first order, and the group
 * index is what callers use as the zone number.
 */
#include "configeditor/TimezoneMenu.h"

#include "receiverconfig/TimezoneList.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

void TimezoneMenu::populate(const TimezoneList& zones, QMenu* menu, QActionGroup* group) {
    const auto addZone = [group](QMenu* into, const QString& text) {
        QAction* action = into->addAction(text);
        action->setCheckable(true);
        group->addAction(action);
    };
    for (const TimezoneGroup& top : zones.menuTree) {
        if (top.subgroups.isEmpty()) {
            addZone(menu, top.name);
            continue;
        }
        QMenu* topMenu = menu->addMenu(top.name);
        for (const TimezoneSubgroup& subgroup : top.subgroups) {
            if (subgroup.entries.isEmpty()) {
                addZone(topMenu, subgroup.name);
                continue;
            }
            QMenu* subMenu = topMenu->addMenu(subgroup.name);
            for (const QString& entry : subgroup.entries)
                addZone(subMenu, entry);
        }
    }
}
