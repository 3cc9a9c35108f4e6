// Every sound the game plays, by name: the one list the recipes (sounds.cpp), the music
// (music.cpp), the game's play calls and the tests take their names from, so a misspelt sound
// fails to compile instead of staying silent. Level data names its sounds in text (a belt's
// hum, the music, a button's click); these are the names it may use.
#pragma once

#include <string_view>

namespace audio::sound {

inline constexpr std::string_view kCoinTick = "coin_tick";
inline constexpr std::string_view kCoinCollect = "coin_collect";
inline constexpr std::string_view kCoinCollectTick = "coin_collect_tick";  // a burst's later pieces
inline constexpr std::string_view kSiteBuilt = "site_built";
inline constexpr std::string_view kPurchase = "purchase";
inline constexpr std::string_view kBarrelPick = "barrel_pick";
inline constexpr std::string_view kBarrelPick2 = "barrel_pick_2";
inline constexpr std::string_view kBarrelPick3 = "barrel_pick_3";
inline constexpr std::string_view kBarrelDrop = "barrel_drop";
inline constexpr std::string_view kBarrelDrop2 = "barrel_drop_2";
inline constexpr std::string_view kBarrelDrop3 = "barrel_drop_3";
inline constexpr std::string_view kCheckinDone = "checkin_done";
inline constexpr std::string_view kCheckinDone2 = "checkin_done_2";
inline constexpr std::string_view kPlaneTakeoff = "plane_takeoff";
inline constexpr std::string_view kPlaneLanding = "plane_landing";
inline constexpr std::string_view kBusArrive = "bus_arrive";
inline constexpr std::string_view kUiTap = "ui_tap";
inline constexpr std::string_view kPanelOpen = "panel_open";
inline constexpr std::string_view kPanelClose = "panel_close";
inline constexpr std::string_view kBeltHum = "belt_hum";
inline constexpr std::string_view kMusic = "music";

inline constexpr std::string_view kAll[] = {
    kCoinTick,    kCoinCollect,  kCoinCollectTick, kSiteBuilt,    kPurchase,      kBarrelPick, kBarrelPick2,
    kBarrelPick3, kBarrelDrop,   kBarrelDrop2,     kBarrelDrop3,  kCheckinDone,   kCheckinDone2, kPlaneTakeoff,
    kPlaneLanding, kBusArrive,   kUiTap,           kPanelOpen,    kPanelClose,    kBeltHum,    kMusic};

}  // namespace audio::sound
