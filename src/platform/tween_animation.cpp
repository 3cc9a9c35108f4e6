/*
 * Turns settings from level data into one tween of the object's scale, local position or local
 * rotation. Creation and the "Play" action both lead to Play, which resumes a live tween or has
 * Build make a new one. The fields are read only in Build, so a change made while a tween is live
 * waits for the next one.
 */
#include "platform/tween_animation.h"

#include "platform/object_tweens.h"
#include "platform/registry.h"
#include "platform/world.h"

namespace engine {

TweenAnimation::TweenAnimation() {
  bindAction("Play", [this] { Play(); });
  bindAction("Pause", [this] { Pause(); });
}

void TweenAnimation::onCreate() {
  if (autoPlay) Play();
}

void TweenAnimation::Build() {
  GameObject& o = gameObject();
  switch (kind) {
    case Kind::Scale:
      // A relative end is added to the value at this moment, so replays add up: from 1 with end
      // 0.5, one forward play ends at 1.5, the next at 2.
      tween_ = tweenScale(o, relative ? o.localScale() + end : end, duration);
      break;
    case Kind::LocalMove:
      tween_ = tweenLocalPosition(o, relative ? o.localPosition() + end : end, duration);
      break;
    case Kind::LocalRotate: {
      // Built from values rather than the shortest-way rule, so a spin of 360 degrees turns.
      const glm::vec3 from = o.localEulerAngles();
      const glm::vec3 to = relative ? from + end : end;
      tween_ = world().tweens().value(from, to, duration,
                                      [&o](glm::vec3 v) { o.setLocalEulerAngles(v); }, o.lifeRef());
      break;
    }
  }
  tween_.setEase(ease).setLoops(loops, yoyo ? LoopMode::Yoyo : LoopMode::Restart).setDelay(delay);
}

void TweenAnimation::Play() {
  // A paused tween still counts as active; a finished one does not, so Play then starts afresh.
  if (tween_.isActive()) {
    tween_.play();
    return;
  }
  Build();
}

void TweenAnimation::Pause() { tween_.pause(); }

void registerTweenAnimationComponents(ComponentRegistry& r) {
  std::vector<std::pair<std::string, Ease>> eases;
  // Relies on OutBounce being the last Ease and the values running from 0 without gaps.
  for (int i = 0; i <= static_cast<int>(Ease::OutBounce); ++i)
    eases.emplace_back(easeName(static_cast<Ease>(i)), static_cast<Ease>(i));
  r.add<TweenAnimation>("TweenAnimation")
      .enumField("kind", &TweenAnimation::kind,
                 {{"scale", TweenAnimation::Kind::Scale},
                  {"localMove", TweenAnimation::Kind::LocalMove},
                  {"localRotate", TweenAnimation::Kind::LocalRotate}})
      .field("end", &TweenAnimation::end)
      .field("relative", &TweenAnimation::relative)
      .field("duration", &TweenAnimation::duration)
      .enumField("ease", &TweenAnimation::ease, eases)
      .field("loops", &TweenAnimation::loops)
      .field("yoyo", &TweenAnimation::yoyo)
      .field("delay", &TweenAnimation::delay)
      .field("autoPlay", &TweenAnimation::autoPlay);
}

}  // namespace engine
