#include "player/player_move.h"

#include <algorithm>

#include "core/game_context.h"
#include "core/m_main.h"
#include "core/prefeb_need.h"
#include "core/ui_manager.h"
#include "player/camera_back.h"
#include "player/floor_area.h"
#include "player/ui_control.h"

namespace game {

namespace {

// Normalised interpolation of two rotations, the shorter way round.
glm::quat nlerp(glm::quat a, glm::quat b, float t) {
  if (glm::dot(a, b) < 0.0f) b = -b;
  return glm::normalize(glm::quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                                  a.z + (b.z - a.z) * t));
}

}  // namespace

PlayerMove::PlayerMove() {
  bindAction("FalseAnm", [this] { FalseAnm(); });
  bindAction("ChangeCamera", [this] { ChangeCamera(); });
  bindAction("StopMove", [this] { StopMove(true); });
  bindAction("ReleaseMove", [this] { StopMove(false); });
}

void PlayerMove::onCreate() {
  if (anm) anm->setBool("Player", true);
  if (auto* cam = gameObject().child(1)) mainCamera = cam->getComponent<engine::Camera>();
  playerMove = this;
}

glm::vec3 PlayerMove::Dir() const {
  const glm::vec3 d = UI_Control::ui_Control ? UI_Control::ui_Control->GetDir() : glm::vec3(0.0f);
  return d * (Cut() ? 0.5f : 1.0f);
}

float PlayerMove::Speed() const { return UI_Control::speed * (Cut() ? 0.5f : 1.0f); }

void PlayerMove::onFrame() {
  const auto& in = world().input();
  // Walking keys hold the unseen stick: no press is held then, so no press is on the UI.
  const bool keys = UI_Control::KeysDrive(in);
  if (fly || isStop || (UI_Manager::InUI && !keys)) return;
  if (keys) {
    slowDown.kill();
    move = true;
    keyWalk = true;
    return;
  }
  if (keyWalk) {
    keyWalk = false;
    // The last walking key went up: the same ease-out as the end of a drag. A press that is
    // held now has taken over and goes on below.
    if (!in.primaryHeld() && !in.primaryUp()) {
      move = false;
      if (anm) anm->setBool("Walk", false);
      StartSlowDown();
      return;
    }
  }
  // The first frame of a press only places the stick; walking starts with the second.
  if (in.primaryHeld() && !in.primaryDown()) {
    slowDown.kill();
    move = true;
  }
  if (in.primaryUp()) {
    move = false;
    if (anm) anm->setBool("Walk", false);
    StartSlowDown();
  }
}

void PlayerMove::StartSlowDown() {
  auto* a = anm.get();
  // Starts from the speed the last walking step showed: the joystick has already dropped its
  // drive value to 0 in this frame's release, and easing from that would be no ease at all.
  const float from = a ? a->getFloat("Speed") : Speed();
  slowDown = world().tweens().value(
      from, 0.0f, 0.5f, [a = anm](float v) { if (a) a->setFloat("Speed", v); },
      a ? a->gameObject().lifeRef() : engine::LifeRef());
  if (a) a->setFloat("Speed", 0.0f);  // the tween drives it from its start on its next update
}

void PlayerMove::onPhysicsStep() {
  if (fly || isStop) return;
  if (!limitMove && !cTarTrans.empty() && !isWaitCamera) WaitChangeCamera();
  if (UI_Manager::InUI) return;
  if (move) WalkStep();
}

void PlayerMove::WalkStep() {
  if (anm) {
    anm->setBool("Walk", true);
    anm->setFloat("Speed", Speed());
  }
  const glm::vec3 d = Dir();
  if (d.x != 0.0f || d.y != 0.0f) {
    if (engine::GameObject* model = Model()) {
      const glm::quat look = glm::quatLookAtLH(glm::normalize(glm::vec3(d.x, 0.0f, d.y)), glm::vec3(0, 1, 0));
      const float t = std::clamp(world().physicsStep() * 10.0f, 0.0f, 1.0f);
      model->setRotation(nlerp(model->rotation(), look, t));
    }
  }
  const glm::vec3 from = gameObject().position();
  gameObject().setPosition(FloorArea::Walk(from, glm::vec3(d.x, 0.0f, d.y) * MoveSpeed));
}

void PlayerMove::CheckAnm() {
  if (anm) anm->setBool("Cut", true);
}

void PlayerMove::CutFalse() {
  if (anm) anm->setBool("Cut", false);
}

void PlayerMove::OpenAndChangeCheckProgressBar(float progress) {
  auto* img = progressImg.get();
  if (!img) return;
  if (auto* bar = img->gameObject().parent()) bar->setActive(true);
  img->fillAmount = progress;
}

void PlayerMove::CloseProgressBar() {
  auto* img = progressImg.get();
  if (!img) return;
  if (auto* bar = img->gameObject().parent()) bar->setActive(false);
}

void PlayerMove::OnLoseMoney() {
  if (!M_Main::main || !M_Main::main->prefeb || !M_Main::main->prefeb->coinPF) return;
  engine::GameObject& coin = world().clone(*M_Main::main->prefeb->coinPF);
  const glm::vec3 root = gameObject().position();
  const glm::vec3 p0 = root + glm::vec3(0, 1, 0);
  coin.setPosition(p0);
  glm::vec3 toCamera = mainCamera ? mainCamera->gameObject().position() - root : glm::vec3(0, 1, -1);
  if (glm::length(toCamera) < 1e-5f) toCamera = glm::vec3(0, 1, 0);
  const glm::vec3 p1 = p0 + glm::normalize(toCamera) * 0.8f;
  const glm::vec3 p2(p0.x, -1.0f, p0.z);
  engine::Ref<engine::GameObject> ref(coin);
  engine::tweenPath(coin, {p0, p1, p2}, 0.5f).onComplete([ref] {
    if (auto* c = ref.get()) c->world().destroy(*c);
  });
}

void PlayerMove::LetPlaneFly(glm::vec3 pos, glm::vec3 lookPos) {
  fly = true;
  engine::tweenPositionX(gameObject(), pos.x, 0.3f).setEase(engine::Ease::Linear);
  engine::tweenPositionZ(gameObject(), pos.z, 0.3f).setEase(engine::Ease::Linear);
  if (engine::GameObject* model = Model()) model->lookAt(lookPos);
  if (anm) anm->setBool("Fly", true);
  invoke("FalseAnm", 3.1f);
  if (bz1) bz1->setActive(true);
  if (bz2) bz2->setActive(true);
  if (paid) paid->setActive(false);
}

void PlayerMove::FalseAnm() {
  fly = false;
  if (anm) anm->setBool("Fly", false);
  if (bz1) bz1->setActive(false);
  if (bz2) bz2->setActive(false);
  if (paid) paid->setActive(true);
}

void PlayerMove::StopMove(bool stop) {
  isStop = stop;
  if (!stop) return;
  move = false;
  if (anm) anm->setBool("Walk", false);
  StartSlowDown();
  if (UI_Control::ui_Control) UI_Control::ui_Control->CloseControl();
}

void PlayerMove::WaitChangeCamera() {
  isWaitCamera = true;
  limitMove = true;
  invoke("ChangeCamera", 0.5f);
}

void PlayerMove::ChangeCamera() {
  isWaitCamera = false;
  engine::GameObject* target = cTarTrans.empty() ? nullptr : cTarTrans.front().get();
  engine::GameObject* cam = mainCamera ? &mainCamera->gameObject() : nullptr;
  if (!target || !cam) {
    // The target went away (a replaced level) before its pan: skip it.
    if (!cTarTrans.empty()) cTarTrans.erase(cTarTrans.begin());
    limitMove = false;
    return;
  }
  cam->setParent(nullptr, true);
  const glm::vec3 t = target->position();
  const glm::vec3 destination(t.x + 1.0f, 10.0f, t.z - 7.0f);
  const glm::vec3 scale = target->localScale();
  target->setActive(true);
  target->setLocalScale(glm::vec3(0.0f));
  engine::Ref<engine::GameObject> targetRef(*target);
  // The camera is detached from the player during the pan, so the player may go (a replaced
  // level) while the camera still moves: every step checks it is still there.
  engine::Ref<PlayerMove> self(this);
  engine::tweenPosition(*cam, destination, 1.0f).onComplete([self, targetRef, scale] {
    if (!self) return;
    if (auto* tg = targetRef.get()) engine::tweenScale(*tg, scale, 0.5f);
    self->world().tweens().timer(1.0f, self->gameObject().lifeRef()).onComplete([self] {
      CameraBack::BackTrans(1.0f);
      self->world().tweens().timer(1.0f, self->gameObject().lifeRef()).onComplete([self] {
        self->limitMove = false;
        if (!self->cTarTrans.empty()) self->cTarTrans.erase(self->cTarTrans.begin());
      });
    });
  });
}

void PlayerMove::Register(engine::ComponentRegistry& r) {
  r.add<PlayerMove>("PlayerMove")
      .field("target", &PlayerMove::target, engine::Required)
      .field("anm", &PlayerMove::anm, engine::Required)
      .field("cTarTrans", &PlayerMove::cTarTrans)
      .field("progressImg", &PlayerMove::progressImg)
      .field("bz1", &PlayerMove::bz1)
      .field("bz2", &PlayerMove::bz2)
      .field("paid", &PlayerMove::paid)
      .check([](const PlayerMove& p, engine::LayoutCheck& out) {
        // The flight controls point the player to their send points through it.
        if (!p.target) out.problem("target", "must be set: the guide pointer (a Target)");
      });
}

}  // namespace game
