// The command ids of the main window's menu bar (menu 110) and its
// accelerators (table 128): the shell builds the bar and dispatches them
// (main/main_menu.h), the game enables and greys them and posts some of
// them to the main window.
#pragma once

namespace nesu {

enum MenuCommand : int {
    ID_EXIT = 40000,
    ID_TOGGLE_SCREEN = 40001,
    ID_F10 = 40002,
    ID_TO_TITLE = 40003,
    ID_DRAW_SPEED_1 = 40004,
    ID_DRAW_SPEED_2 = 40005,
    ID_DRAW_SPEED_4 = 40006,
    ID_DRAW_SPEED_8 = 40007,
    ID_DRAW_SPEED_16 = 40008,
    ID_DRAW_SPEED_AUTO = 40009,
    ID_SAVE = 40010,
    ID_LOAD = 40011,
    ID_REWIND = 40012,
    ID_VARIABLES = 40013,
    ID_MSG_SPEED_SLOW = 40017,
    ID_MSG_SPEED_NORMAL = 40018,
    ID_MSG_SPEED_FAST = 40019,
    ID_MSG_SPEED_FASTEST = 40020,
    ID_AUTO_SPEED_NONE = 40021,  // no item: checking it clears the group
    ID_AUTO_SPEED_SLOW = 40022,
    ID_AUTO_SPEED_NORMAL = 40023,
    ID_AUTO_SPEED_FAST = 40024,
    ID_AUTO_SPEED_FASTEST = 40025,
    ID_SOUND_SETTINGS = 40027,
    ID_SYSTEM_SETTINGS = 40028,
    ID_HERO_NAME = 40029,
    ID_MANUAL = 40030,
};

}  // namespace nesu
