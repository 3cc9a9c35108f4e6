// The game root: publishes itself, loads the level, starts the HUD, and from then on dispatches
// its static callback lists from the engine's passes. It also owns the haptic gate, which lets
// at most one pulse through per three physics steps.
#pragma once

#include "core/callback_list.h"
#include "platform/game_static.h"
#include "platform/registry.h"

namespace game {

class UI_Manager;
class M_Level;
class PrefebNeed;

class M_Main : public engine::Component {
 public:
  engine::Ref<UI_Manager> ui;
  engine::Ref<M_Level> level;
  engine::Ref<PrefebNeed> prefeb;

  static inline engine::GameStatic<M_Main*> main{nullptr};
  static inline engine::GameStatic<float> runTime{0.0f};
  static inline engine::GameStatic<CallbackList> s_OnInitAllFinish;
  static inline engine::GameStatic<CallbackList> s_OnApplicationUpdate;
  static inline engine::GameStatic<CallbackList> s_OnApplicationLateFrame;
  static inline engine::GameStatic<CallbackList> s_OnApplicationPhysicsStep;
  static inline engine::GameStatic<CallbackList> s_OnApplicationImmediateGui;
  static inline engine::GameStatic<CallbackList> s_OnApplicationDebugDraw;  // no editor here: never run

  // Requests a haptic pulse; dropped while the gate is closed.
  static void Shake();

  int creationOrder() const override { return -100; }
  void onCreate() override;
  void onFrame() override;
  void onLateFrame() override;
  void onPhysicsStep() override;
  void onGui() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  void InitDelegate();

  int shakeInterval = 0;
  static inline engine::GameStatic<bool> shakeing{false};
};

}  // namespace game
