// The audio device of the desktop and the web page: OpenAL (OpenAL Soft on the desktop; on the
// page emscripten's own, over Web Audio, which starts on the first touch, click or key). Voices
// are OpenAL sources made at open, clips are buffers uploaded at open; each frame only sets a
// few source values, so nothing blocks or allocates while the game plays.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/synth.h"
#include "platform/audio.h"

namespace engine {
class World;
}

namespace host {

// The default playback device with the clips uploaded; null, with the reason in `why`, when
// there is no device (a machine with no sound card) or it cannot play.
std::unique_ptr<engine::AudioDevice> openOpenAl(const std::vector<audio::Clip>& clips, std::string* why);

// Makes the game's sounds and gives the world a device that plays them; when there is none it
// says so once in the log and the game goes on silent.
void startSound(engine::World& world);

// The page's audio context: "running", "suspended" (no touch yet, or hidden), "closed", or
// "none"; always "none" on the desktop.
std::string audioContextState();

}  // namespace host
