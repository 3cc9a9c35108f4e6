#include "platform/physics.h"

namespace engine {

void Physics::step() { (void)world_; }

}  // namespace engine
