// The sound device of the desktop and the web page: the game's own mix (platform/audio_mixer.h)
// streamed to OpenAL (OpenAL Soft on the desktop; on the page emscripten's own, over Web Audio,
// which starts on the first touch, click or key). One stereo source plays a short queue of
// buffers that each frame tops up, so every host hears the same mix --audio-out writes; OpenAL's
// own limiter and HRTF are asked off, so it adds nothing of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_mixer.h"

namespace engine {
class World;
}

namespace host {

// The default playback device playing the mix of these clips; null, with the reason in `why`,
// when there is no device (a machine with no sound card) or it cannot play.
std::unique_ptr<engine::AudioDevice> openOpenAl(std::vector<engine::AudioClip> clips, std::string* why);

// Makes the game's sounds off the first frame's path (a worker thread on the desktop; a few
// milliseconds a frame on the page) and then gives the world a device that plays them; until
// then, and for good when there is no device (said once in the log), the game plays on silent.
void startSound(engine::World& world);

// The page's audio context: "running", "suspended" (no touch yet, or hidden), "closed", or
// "none"; always "none" on the desktop.
std::string audioContextState();

}  // namespace host
