#pragma once

class QActionGroup;
class QMenu;
class TimezoneList;

// The zone menus of the configuration editor and the technique prompts: one checkable action
// per zone, in submenus by region, every action joined to `group` in the order of the zone
// list, so that action n of the group stands for zone n.
class TimezoneMenu {
public:
    static void populate(const TimezoneList& zones, QMenu* menu, QActionGroup* group);
};
