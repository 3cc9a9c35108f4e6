// Tween animations set up in level data: a looping pulse, bob or spin of the object that carries
// the component, which game code or a button can play and pause ("Play" / "Pause" by name).
#pragma once

#include "platform/object.h"
#include "platform/tween.h"

namespace engine {

class ComponentRegistry;

class TweenAnimation : public Component {
 public:
  enum class Kind { Scale, LocalMove, LocalRotate };

  Kind kind = Kind::Scale;
  glm::vec3 end{1.0f};     // the value the animation goes to
  bool relative = false;   // end is an offset from where the object starts
  float duration = 1.0f;
  Ease ease = Ease::InOutSine;
  int loops = -1;          // plays in all; negative: forever
  bool yoyo = true;        // every second play goes back
  float delay = 0.0f;
  bool autoPlay = true;

  TweenAnimation();
  void Play();
  void Pause();
  bool IsPlaying() const { return tween_.isRunning(); }

  void onCreate() override;
  void onDestroyed() override { tween_.kill(); }

 private:
  void Build();
  Tween tween_;
};

void registerTweenAnimationComponents(ComponentRegistry& registry);

}  // namespace engine
