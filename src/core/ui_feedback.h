// What the player sees when money moves and things get built, on top of the rules: a gold "+N"
// rising over the player for the money collected and a "−N" over a pad being paid, each summed
// over a short burst of pieces ("+30", "+60", "+90" in one number); the same "+N" beside the
// coin pill; coins flying from the player to the pill, which bumps as each one lands; a burst
// of confetti and a squash as a site pops in; a sparkle on a bought shop card; a glow when a
// counter light turns green or a plane's tank is full.
//
// Presentation only: nothing here changes a count, a price, a timing or a saved value, and it
// never asks for a haptic pulse. Game code reports what happened through the static calls,
// which do nothing while no HUD is up (headless fixtures without one). The pools (the numbers
// and coins under the canvas, the emitters) are all set up in level data.
#pragma once

#include <optional>
#include <vector>

#include "platform/game_static.h"
#include "platform/particles.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "platform/visual.h"

namespace game {

class UI_Feedback : public engine::Component {
 public:
  // Canvas containers whose children are the pools: texts for the floating numbers, images
  // for the flying coins.
  engine::Ref<engine::GameObject> numbers;
  engine::Ref<engine::GameObject> coins;
  engine::Ref<engine::Text> pillGain;        // the "+N" beside the coin pill
  engine::Ref<engine::GameObject> coinTarget;  // where flying coins land (the pill's coin icon)
  engine::Ref<engine::GameObject> pill;        // bumps as coins land
  engine::Ref<engine::ParticleEmitter> siteBurst;  // world: confetti for a site that pops in
  engine::Ref<engine::ParticleEmitter> glow;       // world: a light or a gauge that fills
  engine::Ref<engine::ParticleEmitter> sparkle;    // canvas: a bought shop card
  glm::vec4 gainColor{1.0f, 0.82f, 0.25f, 1.0f};   // "+N": money gold
  glm::vec4 spendColor{1.0f, 0.48f, 0.42f, 1.0f};  // "−N"

  static inline engine::GameStatic<UI_Feedback*> instance{nullptr};

  // How long a number rises and fades, and how soon the next piece must come to join it.
  static constexpr float NumberSeconds = 0.8f;
  static constexpr float BurstSeconds = 0.45f;
  static constexpr float CoinFlightSeconds = 0.45f;
  static constexpr int MostCoinsPerBurst = 8;

  // Money collected by `who` (the player root), money paid into the pad `where`.
  static void Collected(int coins, const engine::GameObject& who);
  // Money collected from a HUD element (the "Welcome back" panel's amount): its "+N" rises from
  // there and a full burst of coins flies from there to the pill.
  static void CollectedFromHud(int coins, const engine::GameObject& from);
  static void Paid(int coins, const engine::GameObject& where);
  // A site popping in at `pivot`; a shop card bought; a light or gauge filling at `at`.
  static void Built(engine::GameObject& site, glm::vec3 pivot);
  // A shop card bought for `price`: its "-N" rises from the card, which glows (the sparkle's
  // child 0, a gold plate the card's size, flashes and fades) under gold sparkles.
  static void Bought(const engine::GameObject& card, int price);
  static void Filled(glm::vec3 at);

  // What a floating number shows now, for tests: its text, or "" when the slot is free.
  struct Shown {
    std::string text;
    float age = 0.0f;
  };
  std::vector<Shown> LiveNumbers() const;
  int CoinsInFlight() const;

  void onCreate() override;
  void onDestroyed() override;
  void onLateFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  struct Number {
    engine::Ref<engine::Text> text;
    engine::Ref<const engine::GameObject> anchor;
    glm::vec3 lift{0.0f};  // world offset from the anchor
    glm::vec3 at{0.0f};    // where the anchor was last seen
    std::optional<glm::vec2> onCanvas;  // a HUD anchor: where it stood on the canvas
    int sum = 0;
    int sign = 1;
    float age = -1.0f;  // below 0: free
    float pop = 0.0f;   // 1 just after a piece joined, fading to 0
  };
  struct Flight {
    engine::Ref<engine::GameObject> coin;
    glm::vec2 from{0.0f}, bend{0.0f};
    float t = -1.0f;  // below 0: free
  };
  struct Gain {
    int sum = 0;
    float age = -1.0f;
    float pop = 0.0f;
  };

  void AddNumber(int amount, int sign, const engine::GameObject& anchor, glm::vec3 lift,
                 std::optional<glm::vec2> onCanvas = std::nullopt);
  void AddGain(int coins);
  // Coins to launch from a world object, or from a canvas point.
  void LaunchCoins(int count, const engine::GameObject& from);
  void LaunchCoins(int count, glm::vec2 fromCanvas);
  void PlaceNumber(Number& n);
  // The canvas point (canvas units from the centre, y up) where a world point shows, if in view.
  bool ToCanvas(glm::vec3 world, glm::vec2& out);
  void Bump() { bump = 0.0f; }

  std::vector<Number> pool;
  std::vector<Flight> flights;
  Gain gain;
  int coinsOwed = 0;       // coins still to launch from this burst
  float launchWait = 0.0f;  // seconds to the next launch
  int launchSide = 1;       // coins curve left and right in turn
  engine::Ref<const engine::GameObject> launchFrom;
  std::optional<glm::vec2> launchFromCanvas;
  float bump = -1.0f;  // seconds into the pill's bump, below 0 at rest
  glm::vec3 pillScale{1.0f};
  glm::vec3 pillTextScale{1.0f};
  glm::vec3 pillGainRest{0.0f};
  engine::Ref<engine::Camera> camera;
};

}  // namespace game
