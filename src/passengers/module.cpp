// Passengers and check-in: bus stops, the passenger queues and waiting slots, the check-in
// counters with their clerks and lights, and the money pickup zones.
#include "core/game_module.h"
#include "passengers/ai_checked.h"
#include "passengers/ai_cus.h"
#include "passengers/ai_cus_ins.h"
#include "passengers/check_light.h"
#include "passengers/checked_trigger.h"
#include "passengers/cus_manager.h"
#include "passengers/only_money_get.h"
#include "passengers/wait_checked.h"

namespace game {

extern const GameModule passengersModule{
    "passengers",
    [](engine::ComponentRegistry& r) {
      WaitChecked::Register(r);
      CusManager::Register(r);
      AICus::Register(r);
      AICusIns::Register(r);
      CheckLight::Register(r);
      AIChecked::Register(r);
      CheckedTrigger::Register(r);
      OnlyMoneyGet::Register(r);
    },
};

}  // namespace game
