/*
 * Feeds the world's audio service from scene components, mostly by polling in the late-frame pass:
 * positions, loop volumes, panel states and switch marks are read afresh and passed on. A loop is
 * claimed at creation, held each late frame and given back at destruction. The registration
 * function ties level-data names to the component fields.
 */
#include "platform/audio_components.h"

#include "platform/registry.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {

void AudioListener::onLateFrame() { world().audio().setListener(gameObject().position(), gameObject().right()); }

void LoopSound::onCreate() { loop_ = world().audio().startLoop(sound, bus); }

void LoopSound::onLateFrame() {
  if (positional) world().audio().holdLoopAt(loop_, gameObject().position(), volume, rolloff);
  else world().audio().holdLoop(loop_, volume);
}

void LoopSound::onDestroyed() {
  world().audio().stopLoop(loop_);
  loop_ = -1;
}

// Records the starting states, so a panel already open now makes no opening sound. Entries match
// panels by index, so the list must not grow afterwards.
void PanelSounds::onCreate() {
  open_.clear();
  for (const auto& p : panels) open_.push_back(p && p->activeInHierarchy() ? 1 : 0);
}

void PanelSounds::onLateFrame() {
  bool anyOpen = false;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const char open = panels[i] && panels[i]->activeInHierarchy() ? 1 : 0;
    // Stored 0 and now 1 plays openSound once; the state is saved even when the sound name is
    // empty.
    if (open != open_[i]) {
      const std::string& sound = open ? openSound : closeSound;
      if (!sound.empty()) world().audio().play(sound);
      open_[i] = open;
    }
    anyOpen = anyOpen || open;
  }
  world().audio().setMusicDucked(anyOpen);
}

void AudioToggle::onCreate() {
  if (!mark) return;
  mark->setActive(world().audio().enabled(setting));
  if (auto* b = gameObject().getComponent<Button>()) {
    // The click flips only the mark; onLateFrame then carries it to the setting.
    b->addClickAction([this] {
      if (mark) mark->setActive(!mark->activeSelf());
    });
  }
}

// The mark wins: a setting changed elsewhere is set back to match it.
void AudioToggle::onLateFrame() {
  Audio& audio = world().audio();
  if (mark && mark->activeSelf() != audio.enabled(setting)) audio.setEnabled(setting, mark->activeSelf());
}

void registerAudioComponents(ComponentRegistry& r) {
  r.add<AudioListener>("AudioListener");
  r.add<LoopSound>("LoopSound")
      .field("sound", &LoopSound::sound, Required)
      .enumField("bus", &LoopSound::bus, {{"effects", AudioBus::Effects}, {"music", AudioBus::Music}})
      .field("volume", &LoopSound::volume)
      .field("positional", &LoopSound::positional)
      .field("rolloff", &LoopSound::rolloff);
  r.add<PanelSounds>("PanelSounds")
      .field("panels", &PanelSounds::panels, Required)
      .field("openSound", &PanelSounds::openSound)
      .field("closeSound", &PanelSounds::closeSound);
  r.add<AudioToggle>("AudioToggle")
      .field("mark", &AudioToggle::mark, Required)
      .enumField("setting", &AudioToggle::setting, {{"sound", AudioBus::Effects}, {"music", AudioBus::Music}});
}

}  // namespace engine
