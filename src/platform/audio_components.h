// The components that put sound into level data: the listener on the main camera, looping
// sources (the music, a belt's hum), the sounds and music fade of panels opening and closing,
// and the settings panel's "Sound" and "Music" switches. Built on the audio service (audio.h).
#pragma once

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"

namespace engine {

class ComponentRegistry;

// Hears for the player: positional sounds are heard from this object's place, panned by its
// right-hand side. Goes on the camera that draws the world.
class AudioListener : public Component {
 public:
  void onLateFrame() override;
};

// A looping sound heard while its object is switched on: at the object's place (positional) or
// everywhere (the music).
class LoopSound : public Component {
 public:
  std::string sound;
  AudioBus bus = AudioBus::Effects;
  float volume = 1.0f;
  bool positional = true;
  float rolloff = 1.0f;  // how fast it fades with distance; 1 is the gentle default

  void onCreate() override;
  void onLateFrame() override;
  void onDestroyed() override;

 private:
  Audio::LoopId loop_ = -1;
};

// Watches panels: a sound when one opens or closes, and the music fades down while any is open.
class PanelSounds : public Component {
 public:
  std::vector<Ref<GameObject>> panels;
  std::string openSound = "panel_open";
  std::string closeSound = "panel_close";

  void onCreate() override;
  void onLateFrame() override;

 private:
  std::vector<char> open_;
};

// A switch of the settings panel bound to the "Sound" or "Music" setting: its mark shows the
// saved setting when the switch is first shown, a click on the button of its own object flips
// the mark, and the setting follows the mark (checked after every frame's updates).
class AudioToggle : public Component {
 public:
  Ref<GameObject> mark;
  AudioBus setting = AudioBus::Effects;

  void onCreate() override;
  void onLateFrame() override;
};

void registerAudioComponents(ComponentRegistry& r);

}  // namespace engine
