/*
 * Works out the stage of each plane from the flight control and writes it on that plane's row.
 * StateOf keeps nothing of its own: it derives the stage from the plane's place in the queue, its
 * counts and the isWait flag. onFrame asks it for every row that is set and compares the answer
 * with shown_, so texts and colours are written only when needed.
 */
#include "flights/departure_board.h"

#include <algorithm>
#include <string>

#include "flights/airport.h"
#include "flights/airport_control.h"

namespace game {

namespace {

glm::vec4 colorOf(DepartureBoard::State s) {
  using S = DepartureBoard::State;
  switch (s) {
    case S::Boarding: return {0.48f, 0.83f, 0.35f, 1.0f};
    case S::Fuelling: return {1.0f, 0.62f, 0.26f, 1.0f};
    case S::Ready: return {0.96f, 0.77f, 0.26f, 1.0f};
    case S::Waiting: return {0.79f, 0.82f, 0.86f, 1.0f};
    case S::Departed: return {0.5f, 0.78f, 0.97f, 1.0f};
    case S::NotBought: break;
  }
  // Reached for NotBought, whose row has no text for the white to show on.
  return glm::vec4(1.0f);
}

}  // namespace

DepartureBoard::State DepartureBoard::StateOf(const AirportControl& c, int index) {
  // Until its zone is paid the wing's planes stand switched off with their control, plane 0
  // switched on inside: none of them is bought yet.
  if (!c.gameObject().activeInHierarchy()) return State::NotBought;
  const engine::GameObject* container = c.gameObject().child(0);
  const engine::GameObject* plane = container ? container->child(static_cast<std::size_t>(index)) : nullptr;
  if (!plane || !plane->activeSelf()) return State::NotBought;
  const auto at = std::find_if(c.airports.begin(), c.airports.end(),
                               [&](const engine::Ref<engine::GameObject>& p) { return p.get() == plane; });
  // The plane is switched on but not in the queue, which is how the control keeps a plane in
  // flight.
  if (at == c.airports.end()) return State::Departed;
  if (at != c.airports.begin()) return State::Waiting;
  const Airport* a = plane->getComponent<Airport>();
  if (c.isWait || !a) return State::Ready;
  // Passengers are tested before fuel, so a plane with a full tank and four aboard still reads as
  // boarding.
  if (a->GetCusNumInPlane() < AirportControl::flyNum) return State::Boarding;
  if (a->oriNum < Airport::flyNeedOriNum) return State::Fuelling;
  // Full and fuelled without isWait: either the next CheckOil is still to come, or the plane was
  // just sent off and has not left the queue, its counts not yet lowered.
  return State::Ready;
}

std::string_view DepartureBoard::Name(State s) {
  switch (s) {
    case State::Boarding: return "BOARDING";
    case State::Fuelling: return "FUELLING";
    case State::Ready: return "READY";
    case State::Waiting: return "WAITING";
    case State::Departed: return "DEPARTED";
    case State::NotBought: break;
  }
  return "";
}

void DepartureBoard::onFrame() {
  if (!control) return;
  // Rows added here start as NotBought, and existing entries keep their state.
  shown_.resize(rows.size(), State::NotBought);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    engine::Text* row = rows[i].get();
    if (!row) continue;
    const State s = StateOf(*control, static_cast<int>(i));
    // A row recorded as NotBought may still hold text, for instance from the level, as that is
    // also the starting value. Such a row is not skipped but blanked.
    if (s == shown_[i] && !(s == State::NotBought && !row->text.empty())) continue;
    shown_[i] = s;
    // Flight numbers by wing: 101.. for wing 0, 201.. for wing 1.
    row->text = s == State::NotBought ? std::string()
                                      : std::to_string(100 * (control->classNum + 1) + static_cast<int>(i) + 1) +
                                            "  " + std::string(Name(s));
    row->color = colorOf(s);
  }
}

void DepartureBoard::Register(engine::ComponentRegistry& r) {
  r.add<DepartureBoard>("DepartureBoard")
      .field("control", &DepartureBoard::control)
      .field("rows", &DepartureBoard::rows)
      .check([](const DepartureBoard& b, engine::LayoutCheck& out) {
        if (!b.control) out.problem("control", "the board needs the wing's AirportControl");
        if (b.rows.empty()) out.problem("rows", "the board needs a row (a Text) per plane");
      });
}

}  // namespace game
