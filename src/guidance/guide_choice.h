// What the guide leads to while its queue (the guide pointer's `tars`) is empty, so a queue filled
// in level data or by a wing's flight control always goes first. In this order, nearest first
// within each: money waiting on a pile; a plane ready to send; work that earns (fuel for a plane
// that needs it, passengers queued at a counter, where no worker or clerk does it); a pad or a
// shop upgrade the wallet can pay in full; and only then the nearest pad, with its price. The
// guide marker stands over the choice and the edge pointer points at it when it is off screen.
// The choice is made again every half second, so the marker does not flicker between two
// places the player walks between.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "guidance/wing_parts.h"
#include "platform/game_static.h"
#include "platform/registry.h"

namespace game {

class NewTrigger;
class Target;

class GuideChoice : public engine::Component {
 public:
  enum class Kind { none, money, send, work, affordable, pad };
  struct Pick {
    Kind kind = Kind::none;
    glm::vec3 at{0.0f};
    int price = -1;  // a pad's remaining cost or a shop upgrade's price; -1 for the rest
    engine::Ref<NewTrigger> zone;  // the pad, when the choice is one
  };
  static constexpr float kEvery = 0.5f;

  std::vector<engine::Ref<engine::GameObject>> wings;  // level data: the wings it reads
  engine::Ref<Target> guide;                           // level data: the guide pointer whose queue goes first

  static inline engine::GameStatic<GuideChoice*> instance{nullptr};

  // The choice made last, Kind::none while the guide's queue is not empty.
  const Pick& Current() const { return pick_; }
  // The choice for the scene as it is now.
  Pick Choose() const;
  bool Queued() const;

  void onCreate() override;
  void onFrame() override;
  void onDestroyed() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  std::vector<WingParts> parts_;
  Pick pick_;
  double next_ = 0.0;
};

// The price of the cheapest upgrade a wing's shop still sells, -1 when it has sold them all.
int CheapestUpgrade(int shopType, int classNum);

}  // namespace game
