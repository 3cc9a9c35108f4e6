// The engine contract for game code: everything the game may use of the platform, in one
// include. Game code includes this or any single header it lists (and what those bring), never
// the renderer, the window system or the app shell; tests/layers_test.cpp checks the layers.
#pragma once

#include "platform/animator.h"
#include "platform/nav_agent.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "platform/tween_animation.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "platform/world.h"
#include "platform/object_tweens.h"
