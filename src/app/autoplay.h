// The autoplay bot: plays the game headless through the input layer only, as a player who uses
// both thumbs well. Each frame it reads the scene (where the pads, piles, stations and planes
// are), picks the most useful thing to do and walks there with the joystick: a press, then a
// drag in the direction to go, released on arrival. It never moves or changes an object. The
// components it reads are listed once when it attaches and then as they come into the scene,
// so a frame costs it nothing like a walk over the whole scene.
//
// It also keeps the books for the balance report: every change of the wallet, attributed to a
// source (money piles) or a sink (unlock zones, shops), the time of every unlock and purchase,
// and the wallet over time.
#pragma once

#include <cstddef>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/world.h"

namespace game {
class AirportControl;
class CheckedTrigger;
class LevelUpTrigger;
class NewTrigger;
class NextAirportGate;
class OirTrigger;
class OnlyMoneyGet;
class PlayerWantFly;
}  // namespace game

namespace app {

class Autoplay : public engine::InputSource {
 public:
  // Something to do: a place to stand and when it is over.
  struct Goal {
    std::string what;
    glm::vec3 where{0.0f};
    float radius = 0.5f;                 // close enough to stop walking
    std::function<bool()> done;          // checked every frame once there (and on the way)
    double giveUpAfter = 60.0;           // seconds of game time
  };

  // Whether the bot goes on to the next airport once this one is finished (every zone paid,
  // every upgrade bought), and how long it plays on there first, collecting the last piles.
  bool goesOn = true;
  double lingerSeconds = 60.0;

  // Starts keeping the books on a world whose game has just started.
  void attach(engine::World& world);
  void poll(int frame, engine::InputFrame& out) override;
  // Books the last frame's changes; call once the last frame has run, before the report.
  void finish() { keepBooks(); }
  // Hears the save key of every zone the books see unlocked, in the frame they see it, and
  // "airportN" when level N's airport has begun after GO.
  std::function<void(const std::string& zone)> onUnlock;

  // The report: events, the wallet and the scene's size over time, counts, the accounting check
  // and the pacing figures (app/balance_report.h).
  nlohmann::json report() const;
  // Whether every coin is accounted for: start + earned - spent = the final balance.
  bool balanced() const;
  // The wallet over time with the unlocks, purchases and planes sent marked, as an SVG picture.
  std::string chart() const;

 private:
  // A component the bot reads, with what the books saw of it last frame. Entries whose object
  // was destroyed are dropped as the list is read.
  template <class T, class Seen = std::nullptr_t>
  struct Listed {
    engine::Ref<T> ref;
    Seen seen{};
  };
  struct ZoneSeen {
    std::string key;      // its save key, once the books have seen it
    int* left = nullptr;  // its entry in zoneLeft_, alike
  };
  struct Chooser;

  // Lists the component if it is of a kind the bot reads.
  void list(engine::Component& c);
  void keepBooks();
  std::optional<Goal> nextGoal();
  // The candidates of each kind of goal, offered to the chooser.
  void offerGuide(Chooser& choose);
  void offerPads(Chooser& choose, int& padReserve);
  void offerPiles(Chooser& choose);
  void offerDesks(Chooser& choose);
  void offerShops(Chooser& choose, int padReserve);
  void offerFuel(Chooser& choose);
  // The airport is done and the bot has lingered long enough: GO (through the gate's button
  // when the panel is shut). True while it is at it.
  bool goOn(engine::InputFrame& out);
  // Taps a UI button: pressed now, released next frame.
  bool tap(const engine::GameObject& button, engine::InputFrame& out);
  // The books' side of GO: what was left behind, what the next airport starts with.
  void nextAirport(int coinsLeft, int coinsNow);
  // The figures of the airport being played, for the report's "airports".
  nlohmann::json airportSummary() const;
  void walk(glm::vec3 to, engine::InputFrame& out);
  // At an open shop: taps the first upgrade button that can be bought; false when none can.
  bool buy(engine::InputFrame& out);
  void stop(engine::InputFrame& out);

  engine::World* world_ = nullptr;
  std::optional<Goal> goal_;
  double goalSince_ = 0.0;
  bool pressing_ = false;
  int detourSide_ = 0;  // the side it turns to off its way at the floor's edge: +1, -1, 0 while clear
  std::vector<glm::vec3> way_;  // the corners still to pass round the set's blocks, then the destination
  glm::vec3 wayTo_{0.0f};       // the destination the way was asked for
  glm::vec3 stallAt_{0.0f};     // where the walk last made headway, and when
  double stallSince_ = 0.0;
  glm::vec2 anchor_{0.0f};  // screen point where the current press began
  std::optional<glm::vec2> tap_;  // a button pressed last frame, released this frame
  double shopReadyAt_ = -1.0;     // when the open shop panel has slid in

  // What the bot reads of the scene.
  std::vector<Listed<game::NewTrigger, ZoneSeen>> zones_;
  // The pieces on it, by object: a piece landing in the frame another is taken leaves the count
  // as it was, so the count alone would miss what the taken one owes.
  std::vector<Listed<game::OnlyMoneyGet, std::optional<std::vector<const engine::GameObject*>>>> piles_;
  std::vector<Listed<game::AirportControl, std::optional<std::pair<std::size_t, int>>>> wings_;  // queue, boarded
  std::vector<Listed<game::PlayerWantFly>> departures_;
  std::vector<Listed<game::CheckedTrigger>> desks_;
  std::vector<Listed<game::LevelUpTrigger>> shops_;
  std::vector<Listed<game::OirTrigger>> stations_;
  std::vector<Listed<game::NextAirportGate>> gates_;

  // Books.
  int startCoins_ = 0;
  int pendingDelta_ = 0;  // wallet changes heard since the last frame's books
  int pendingGain_ = 0;
  std::map<std::string, long long> earned_;     // per source
  std::vector<std::pair<std::string, long long>> owed_;  // coins of pieces on their way, by source
  std::map<std::string, long long> spent_;      // per sink
  std::map<std::string, int> zoneLeft_;         // save key -> remaining cost last frame
  std::vector<int> levelsSeen_;                 // upgrade levels last frame, flattened
  nlohmann::json events_ = nlohmann::json::array();
  std::map<std::string, int> goals_;            // how often each kind of goal was taken up
  std::map<std::string, double> shopsEmpty_;    // shop -> game time to look again
  long long barrelsMoved_ = 0;                  // barrels the player handed on
  int handSeen_ = 0;
  std::map<int, int> planesSent_;               // per wing
  std::map<int, long long> checkedIn_;          // per wing
  std::vector<std::pair<double, int>> coins_;   // (game time, balance), once a second
  std::vector<std::pair<double, std::size_t>> objects_;  // (game time, objects in the scene), alike
  double nextSample_ = 0.0;
  // The airports played: each one's level, template, start and, once left, its summary.
  nlohmann::json airports_ = nlohmann::json::array();
  double airportDoneAt_ = -1.0;  // when every zone and upgrade of this airport was done
  double lastUnlockAt_ = 0.0;
  int upgradesLeft_ = 0;  // upgrades still for sale, as the books saw them last frame
};

}  // namespace app
