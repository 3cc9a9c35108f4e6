// The game root: publishes itself, loads the level, starts the HUD, and from then on dispatches
// its static callback lists from the engine's passes. It also owns the haptic gate, which lets
// at most one pulse through per three physics steps.
#pragma once

#include "core/callback_list.h"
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

  static inline M_Main* main = nullptr;
  static inline float runTime = 0.0f;
  static inline CallbackList s_OnInitAllFinish;
  static inline CallbackList s_OnApplicationUpdate;
  static inline CallbackList s_OnApplicationLateFrame;
  static inline CallbackList s_OnApplicationPhysicsStep;
  static inline CallbackList s_OnApplicationImmediateGui;
  static inline CallbackList s_OnApplicationDebugDraw;  // no editor here: never run

  // Requests a haptic pulse; dropped while the gate is closed.
  static void Shake();

  int creationOrder() const override { return -100; }
  void onCreate() override;
  void onFrame() override;
  void onLateFrame() override;
  void onPhysicsStep() override;
  void onGui() override;

  static void ResetStatics();
  static void Register(engine::ComponentRegistry& r);

 private:
  void InitDelegate();

  int shakeInterval = 0;
  static inline bool shakeing = false;
};

}  // namespace game
