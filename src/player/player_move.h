// The player character: walks the player root each physics step in the joystick's direction,
// turns the model to face the walk, drives the animation parameters and eases the walk out on
// release. It also runs the short actions other systems ask for (coin throw, check-in slow-down
// and progress bar, plane ride) and the camera pans to newly built things.
//
// Layout: the player root (named "PlayerRoot") carries this component and the collider zones
// recognise; child 0 is the character model (child 1 of the model holds the carry stack),
// child 1 is the main camera.
#pragma once

#include <vector>

#include "platform/animator.h"
#include "platform/game_static.h"
#include "platform/registry.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "player/target.h"

namespace game {

class PlayerMove : public engine::Component {
 public:
  static inline engine::GameStatic<PlayerMove*> playerMove{nullptr};
  static constexpr float MoveSpeed = 0.08f;  // world units per physics step at full stick

  engine::Ref<Target> target;  // the guide pointer
  engine::Ref<engine::Animator> anm;
  std::vector<engine::Ref<engine::GameObject>> cTarTrans;
  engine::Ref<engine::Camera> mainCamera;
  engine::Ref<engine::Image> progressImg;
  engine::Ref<engine::GameObject> bz1;
  engine::Ref<engine::GameObject> bz2;
  engine::Ref<engine::GameObject> paid;

  PlayerMove();

  void CheckAnm();
  void CutFalse();
  void OpenAndChangeCheckProgressBar(float progress);
  void CloseProgressBar();
  void OnLoseMoney();
  void LetPlaneFly(glm::vec3 pos, glm::vec3 lookPos);
  void StopMove(bool stop);
  void WaitChangeCamera();
  void ChangeCamera();

  glm::vec3 Dir() const;
  float Speed() const;
  bool Moving() const { return move; }
  bool Flying() const { return fly; }
  bool LimitMove() const { return limitMove; }
  engine::GameObject* Model() const { return gameObject().child(0); }

  void onCreate() override;
  void onFrame() override;
  void onPhysicsStep() override;
  // The static goes with its object, so nobody reads a player that was destroyed.
  void onDestroyed() override {
    if (playerMove == this) playerMove = nullptr;
  }

  static void Register(engine::ComponentRegistry& r);

 private:
  void WalkStep();
  void StartSlowDown();
  void FalseAnm();
  bool Cut() const { return anm && anm->getBool("Cut"); }

  bool limitMove = false;
  bool isWaitCamera = false;
  engine::Tween slowDown;
  bool move = false;
  bool isStop = false;
  bool fly = false;
  bool keyWalk = false;  // walking keys drove the last frame
};

}  // namespace game
