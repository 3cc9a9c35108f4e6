/*
 * A step is an object that the guide can lead to and that moves itself to where the player must
 * act next. Each frame it first notes what it has seen, then tests Done, and only if unfinished
 * updates its position and count. Finishing writes a preference under the object's name and
 * switches the object off; onCreate reads that preference so a finished step stays off in later
 * runs.
 */
#include "guidance/guide_step.h"

#include "flights/airport.h"
#include "flights/airport_control.h"
#include "logistics/oir_trigger.h"
#include "logistics/player_hand.h"
#include "passengers/checked_trigger.h"
#include "platform/world.h"
#include "player/player_move.h"
#include "unlocking/new_trigger.h"

namespace game {

namespace {

std::size_t held(const engine::GameObject& o) {
  std::size_t n = 0;  // children switched on: the items lying there
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (o.child(i)->activeSelf()) ++n;
  return n;
}

std::string of(int n, int total) { return std::to_string(n) + "/" + std::to_string(total); }

}  // namespace

void GuideStep::onCreate() {
  // The key is made from the object's name, so two steps with one name share their progress, and a
  // renamed step is shown again.
  if (world().prefs().getInt(DoneKey(gameObject().name()), 0) != 0) {
    gameObject().setActive(false);
    return;
  }
  if (wing) parts_ = WingParts::Of(*wing);
}

bool GuideStep::Done() const {
  // A step that is switched off counts as done, whatever switched it off.
  if (!gameObject().activeSelf()) return true;
  switch (until) {
    case StepUntil::filled:
    case StepUntil::emptied: {
      const engine::GameObject* w = watch.get();
      if (!w || !w->activeInHierarchy()) return false;
      const std::size_t n = held(*w);
      // emptied needs to have seen an item first; otherwise a pile that starts empty would finish
      // the step at once.
      return until == StepUntil::filled ? n > 0 : seenFilled_ && n == 0;
    }
    case StepUntil::fuel:
      return parts_.FuelCounted() >= Airport::flyNeedOriNum;
    case StepUntil::serve:
      // serve ends with a full boarding or after the counter has stood without a queue for
      // kNoQueueSeconds, so a lack of passengers cannot hold the guide up.
      return parts_.planes && parts_.planes->gameObject().activeInHierarchy() &&
             (parts_.Boarded() >= AirportControl::flyNum || noQueue_ >= kNoQueueSeconds);
    case StepUntil::sendOff:
      // isWait is also false before the plane is ready, so only its fall after seenReady_ means
      // that the plane was sent.
      return seenReady_ && parts_.planes && !parts_.planes->isWait;
    case StepUntil::collect: {
      const engine::GameObject* pile = parts_.planes ? parts_.planes->MoneyPile() : nullptr;
      return seenFilled_ && pile && pile->childCount() == 0;
    }
  }
  return false;
}

std::string GuideStep::Count() const { return count_; }

void GuideStep::StandAt(glm::vec3 p) { gameObject().setPosition(p); }

// Moves the step between the fetching and the delivery place as the player's hands fill and empty.
// A negative fuel figure is shown as 0, so the label reads 0/6 rather than -1/6 if 6 are needed.
void GuideStep::FuelPlace() {
  const PlayerMove* pm = PlayerMove::playerMove;
  const PlayerHand* hand = pm ? PlayerHand::OfPlayer(pm->gameObject()) : nullptr;
  const bool carrying = hand && hand->HandItemNum() > 0;
  if (OirTrigger* s = carrying ? parts_.put.get() : parts_.get.get()) StandAt(StandPoint(s->gameObject()));
  count_ = of(std::max(parts_.FuelCounted(), 0), Airport::flyNeedOriNum);
}

void GuideStep::onFrame() {
  count_.clear();
  // What the step has seen so far: a pile that filled, a plane that waited to go.
  if (until == StepUntil::filled || until == StepUntil::emptied) {
    if (watch && watch->activeInHierarchy() && held(*watch) > 0) seenFilled_ = true;
  } else if (until == StepUntil::collect) {
    if (const engine::GameObject* pile = parts_.planes ? parts_.planes->MoneyPile() : nullptr)
      if (pile->childCount() > 0) seenFilled_ = true;
  } else if (until == StepUntil::sendOff && parts_.planes && parts_.planes->isWait) {
    seenReady_ = true;
  } else if (until == StepUntil::serve) {
    const bool someone = parts_.Queued();
    // Time adds up only while the counter is on and nobody queues. One passenger, or the counter
    // going off, starts the wait from zero.
    noQueue_ = someone || !parts_.CounterOn() ? 0.0f : noQueue_ + static_cast<float>(world().deltaTime());
  }

  if (Done()) {
    world().prefs().setInt(DoneKey(gameObject().name()), 1);
    gameObject().setActive(false);
    return;
  }

  switch (until) {
    case StepUntil::filled:
    case StepUntil::emptied:
      break;
    case StepUntil::fuel:
      FuelPlace();
      break;
    case StepUntil::serve:
      if (parts_.counter) StandAt(StandPoint(parts_.counter->gameObject()));
      count_ = of(parts_.Boarded(), AirportControl::flyNum);
      break;
    case StepUntil::sendOff: {
      // The count says what the plane still lacks, wherever the step stands.
      const int fuel = parts_.FuelCounted();
      // Fuel is reported before passengers: with 2 of 6 barrels in and seats still empty the label
      // reads 2/6. With both complete the count stays empty and the label is hidden.
      if (fuel >= 0 && fuel < Airport::flyNeedOriNum) count_ = of(fuel, Airport::flyNeedOriNum);
      else if (parts_.Boarded() < AirportControl::flyNum) count_ = of(parts_.Boarded(), AirportControl::flyNum);
      // The order of these cases is the order of the player's tasks. An unpaid departure zone
      // comes first, then a ready plane, then missing fuel, then missing passengers. The last case
      // covers a plane that lacks nothing but is not yet waiting, and already leads to the send
      // point.
      if (parts_.departure && parts_.departure->Payable()) {
        StandAt(StandPoint(parts_.departure->gameObject()));
      } else if (parts_.planes && parts_.planes->isWait) {
        if (engine::GameObject* send = parts_.planes->SendPoint()) StandAt(send->position());
      } else if (fuel >= 0 && fuel < Airport::flyNeedOriNum) {
        FuelPlace();
      } else if (parts_.Boarded() < AirportControl::flyNum && parts_.counter) {
        StandAt(StandPoint(parts_.counter->gameObject()));
      } else if (parts_.planes) {
        if (engine::GameObject* send = parts_.planes->SendPoint()) StandAt(send->position());
      }
      break;
    }
    case StepUntil::collect:
      // The step stands at the pile even before any money lies there; Done waits until some has
      // been seen and then taken.
      if (engine::GameObject* pile = parts_.planes ? parts_.planes->MoneyPile() : nullptr) StandAt(StandPoint(*pile));
      break;
  }
}

void GuideStep::Register(engine::ComponentRegistry& r) {
  r.add<GuideStep>("GuideStep")
      .field("watch", &GuideStep::watch)
      .field("wing", &GuideStep::wing)
      .enumField("until", &GuideStep::until,
                 {{"filled", StepUntil::filled},
                  {"emptied", StepUntil::emptied},
                  {"fuel", StepUntil::fuel},
                  {"serve", StepUntil::serve},
                  {"sendOff", StepUntil::sendOff},
                  {"collect", StepUntil::collect}})
      .check([](const GuideStep& s, engine::LayoutCheck& out) {
        // filled and emptied steps need only watch; the other kinds read the wing, so each of its
        // expected paths is checked.
        const bool watches = s.until == StepUntil::filled || s.until == StepUntil::emptied;
        if (watches && !s.watch) out.problem("watch", "a filled or emptied step needs the object it watches");
        if (!watches) {
          if (!s.wing) {
            out.problem("wing", "this step needs the wing it is about");
            // Without a wing there is nothing to search for the paths below.
            return;
          }
          for (const char* path : WingParts::kPaths)
            if (!s.wing->find(path)) out.problem("wing", std::string("the wing has no ") + path);
        }
      });
}

}  // namespace game
