// What one airport's economy and look in the next-airport panel are: the pay of a money piece,
// the passengers and barrels a flight takes, each wing's upgrade prices, the airport's name and
// palette, and the most its start bonus can be. It sits on the level template's root object; the
// level loader copies it into Current() before the level is cloned, so every component of the
// level reads its own airport's figures from its creation on. A level without one plays by the
// defaults, which are the first airport's.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/game_static.h"
#include "platform/registry.h"

namespace game {

struct AirportRules {
  std::string title;               // the airport's name ("Seaside"), shown with its number
  std::vector<glm::vec4> palette;  // the colours that show the airport in the next-airport panel
  int piecePay = 30;               // coins of a money piece in wing 0; wing k pays k + 1 times that
  int flyNum = 10;                 // passengers a flight takes
  int flyNeedOriNum = 6;           // barrels a departure needs and burns
  // Upgrade prices per wing, each three purchases: fuel speed and stock share a row, as do the
  // clerk and the worker; the carry capacity is airport-wide (one row).
  std::vector<std::vector<int>> oilPrices{{300, 500, 700}, {1200, 1500, 1800}, {2200, 2600, 3000}};
  std::vector<std::vector<int>> planePrices{{500, 700, 900}, {1500, 1800, 2100}, {2600, 3000, 3400}};
  std::vector<std::vector<int>> staffPrices{{250, 800, 1500}, {1200, 1900, 2600}, {2600, 3200, 3800}};
  std::vector<int> capacityPrices{800, 1800, 3000};
  // The most a start bonus here can be (about what its first two pads cost); 0: no bonus.
  int startBonusMax = 0;

  // The problems of these figures, one message each ("piecePay: ..."); empty when they are sound.
  std::vector<std::string> Problems() const;
};

class LevelRules : public engine::Component, public AirportRules {
 public:
  // The rules of the airport being played.
  static const AirportRules& Current() { return current; }
  // Makes `rules` the current ones; figures with problems are logged (naming `where`) and the
  // defaults used in their place, so a damaged level never indexes past a price table.
  static void SetCurrent(const AirportRules& rules, const std::string& where);
  // The rules a level template carries on its root, or the defaults.
  static AirportRules Of(const engine::GameObject& levelRoot);

  static void Register(engine::ComponentRegistry& r);

 private:
  static inline engine::GameStatic<AirportRules> current;
};

}  // namespace game
