#include "platform/physics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/registry.h"
#include "platform/world.h"

namespace engine {

namespace {

// A collider placed in the world for one step.
struct Shape {
  ColliderKind kind = ColliderKind::Box;
  glm::vec3 center{0.0f};
  glm::vec3 axis[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // box: orthonormal world axes
  glm::vec3 half{0.0f};                                // box: half extents
  glm::vec3 p0{0.0f}, p1{0.0f};                        // sphere and capsule: core segment
  float radius = 0.0f;                                 // sphere and capsule
  float bound = 0.0f;                                  // bounding sphere radius around center
};

float maxAbs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }

// World position of a local point, world rotation and lossy scale, in one walk up the parents.
// Same composition as GameObject::worldMatrix(), without building matrices.
void worldPose(const GameObject& o, glm::vec3 local, glm::vec3& point, glm::quat& rot, glm::vec3& scale) {
  glm::vec3 p = local;
  glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
  glm::vec3 s(1.0f);
  for (const GameObject* g = &o; g; g = g->parent()) {
    p = g->localPosition() + g->localRotation() * (g->localScale() * p);
    q = g->localRotation() * q;
    s = g->localScale() * s;
  }
  point = p;
  rot = q;
  scale = s;
}

Shape shapeOf(const Collider& c) {
  Shape sh;
  sh.kind = c.kind();
  glm::quat rot;
  glm::vec3 scale;
  worldPose(c.gameObject(), c.center, sh.center, rot, scale);
  const glm::mat3 m = glm::mat3_cast(rot);
  switch (c.kind()) {
    case ColliderKind::Box: {
      const auto& box = static_cast<const BoxCollider&>(c);
      for (int i = 0; i < 3; ++i) sh.axis[i] = m[i];
      sh.half = glm::abs(box.size * scale) * 0.5f;
      sh.bound = glm::length(sh.half);
      break;
    }
    case ColliderKind::Sphere: {
      const auto& sphere = static_cast<const SphereCollider&>(c);
      sh.radius = std::abs(sphere.radius) * std::max(maxAbs(scale.x, scale.y), std::abs(scale.z));
      sh.p0 = sh.p1 = sh.center;
      sh.bound = sh.radius;
      break;
    }
    case ColliderKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      const int d = std::clamp(static_cast<int>(cap.direction), 0, 2);
      sh.radius = std::abs(cap.radius) * maxAbs(scale[(d + 1) % 3], scale[(d + 2) % 3]);
      const float halfCore = std::max(0.0f, std::abs(cap.height * scale[d]) * 0.5f - sh.radius);
      sh.p0 = sh.center - m[d] * halfCore;
      sh.p1 = sh.center + m[d] * halfCore;
      sh.bound = halfCore + sh.radius;
      break;
    }
  }
  return sh;
}

float dist2(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d);
}

// Closest points of two segments: minimise over s for the best t, clamping to the segments.
float segmentSegmentDist2(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2) {
  constexpr float eps = 1e-12f;
  const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0.0f, t = 0.0f;
  if (a <= eps && e <= eps) return glm::dot(r, r);
  if (a <= eps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= eps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2);
      const float denom = a * e - b * b;  // 0 for parallel segments: any s works, take 0
      s = denom > eps * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return dist2(p1 + d1 * s, p2 + d2 * t);
}

// Squared distance from a point given in the box's frame to the box.
float localPointBoxDist2(glm::vec3 local, glm::vec3 half) {
  float d = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float excess = std::abs(local[i]) - half[i];
    if (excess > 0.0f) d += excess * excess;
  }
  return d;
}

glm::vec3 toBoxFrame(const Shape& box, glm::vec3 p) {
  const glm::vec3 d = p - box.center;
  return {glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.axis[2])};
}

// Squared distance from a segment to a box. Along the segment the squared distance is a convex
// piecewise quadratic whose pieces change where a coordinate crosses a face plane, so the minimum
// is at an end or at the stationary point of one piece: at most 7 pieces to try.
float segmentBoxDist2(const Shape& box, glm::vec3 p0, glm::vec3 p1) {
  const glm::vec3 a = toBoxFrame(box, p0);
  const glm::vec3 d = toBoxFrame(box, p1) - a;
  const glm::vec3 h = box.half;
  auto f = [&](float t) { return localPointBoxDist2(a + d * t, h); };

  std::array<float, 8> cuts{};
  int n = 0;
  cuts[n++] = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) continue;
    for (float plane : {-h[i], h[i]}) {
      const float t = (plane - a[i]) / d[i];
      if (t > 0.0f && t < 1.0f) cuts[n++] = t;
    }
  }
  cuts[n++] = 1.0f;
  std::sort(cuts.begin(), cuts.begin() + n);

  float best = std::min(f(0.0f), f(1.0f));
  for (int k = 0; k + 1 < n; ++k) {
    const float t0 = cuts[k], t1 = cuts[k + 1];
    if (t1 - t0 <= 0.0f) continue;
    const float mid = 0.5f * (t0 + t1);
    // On this piece each coordinate is inside its slab or beyond one face: (alpha + beta t)^2.
    float num = 0.0f, den = 0.0f;
    for (int i = 0; i < 3; ++i) {
      const float x = a[i] + d[i] * mid;
      float alpha;
      if (x > h[i]) alpha = a[i] - h[i];
      else if (x < -h[i]) alpha = a[i] + h[i];
      else continue;
      num += alpha * d[i];
      den += d[i] * d[i];
    }
    const float t = den > 1e-12f ? std::clamp(-num / den, t0, t1) : mid;
    best = std::min(best, f(t));
  }
  return best;
}

// Separating axis test: the 3 + 3 face normals and the 9 edge cross products.
bool boxBox(const Shape& A, const Shape& B) {
  float R[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      R[i][j] = glm::dot(A.axis[i], B.axis[j]);
      // The margin keeps near-parallel edge pairs (a cross product close to zero) from
      // reporting a false separation through rounding.
      absR[i][j] = std::abs(R[i][j]) + 1e-6f;
    }
  }
  const glm::vec3 t = toBoxFrame(A, B.center);
  const glm::vec3 a = A.half, b = B.half;
  for (int i = 0; i < 3; ++i) {
    const float rb = b[0] * absR[i][0] + b[1] * absR[i][1] + b[2] * absR[i][2];
    if (std::abs(t[i]) > a[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a[0] * absR[0][j] + a[1] * absR[1][j] + a[2] * absR[2][j];
    const float proj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
    if (std::abs(proj) > ra + b[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = a[i1] * absR[i2][j] + a[i2] * absR[i1][j];
      const float rb = b[j1] * absR[i][j2] + b[j2] * absR[i][j1];
      const float proj = t[i2] * R[i1][j] - t[i1] * R[i2][j];
      if (std::abs(proj) > ra + rb) return false;
    }
  }
  return true;
}

bool shapesOverlap(const Shape& a, const Shape& b) {
  const bool aBox = a.kind == ColliderKind::Box, bBox = b.kind == ColliderKind::Box;
  if (aBox && bBox) return boxBox(a, b);
  if (aBox || bBox) {
    const Shape& box = aBox ? a : b;
    const Shape& round = aBox ? b : a;
    const float r2 = round.radius * round.radius;
    if (round.kind == ColliderKind::Sphere) return localPointBoxDist2(toBoxFrame(box, round.center), box.half) <= r2;
    return segmentBoxDist2(box, round.p0, round.p1) <= r2;
  }
  // Spheres are capsules with a zero-length core.
  const float r = a.radius + b.radius;
  return segmentSegmentDist2(a.p0, a.p1, b.p0, b.p1) <= r * r;
}

bool boundsOverlap(const Shape& a, const Shape& b) {
  const float r = a.bound + b.bound;
  return dist2(a.center, b.center) <= r * r;
}

}  // namespace

// --- Components ------------------------------------------------------------------------------

Collider::~Collider() {
  if (physics_) physics_->remove(*this);
}

bool Collider::live() const {
  return created() && enabled && !gameObject().destroyed() && gameObject().activeInHierarchy();
}

void Collider::onCreate() { world().physics().add(*this); }
void Collider::onDestroyed() {
  if (physics_) physics_->remove(*this);
}

Body::~Body() {
  if (physics_) physics_->remove(*this);
}

void Body::onCreate() { world().physics().add(*this); }
void Body::onDestroyed() {
  if (physics_) physics_->remove(*this);
}

bool overlaps(const Collider& a, const Collider& b) {
  const Shape sa = shapeOf(a), sb = shapeOf(b);
  return boundsOverlap(sa, sb) && shapesOverlap(sa, sb);
}

// --- Physics ---------------------------------------------------------------------------------

struct Physics::State {
  // Registration order is the event order. A removed collider leaves a hole (collider null) until
  // the next step starts, so slot numbers held by events of the running step stay valid.
  struct Slot {
    Collider* collider;
    std::uint64_t id;
  };
  struct Live {
    Collider* collider;
    std::uint32_t slot;
    std::uint64_t id;
    const GameObject* mover;  // the object whose Body this collider belongs to, or null
    bool trigger;
    Shape shape;
  };
  struct Pair {
    std::uint64_t a, b;  // ids, a < b
    std::uint32_t slotA, slotB;  // valid during the step that made the pair
    Collider* colA;              // as registered when the step began: compared, never trusted
    Collider* colB;
    bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool sameAs(const Pair& o) const { return a == o.a && b == o.b; }
  };
  enum class Kind { Enter, Stay, Leave };

  std::vector<Slot> slots;
  bool holes = false;
  std::uint64_t nextId = 1;
  std::vector<Body*> bodies;

  // Per-step scratch, kept between steps so a warm step allocates nothing.
  std::vector<const GameObject*> moverObjects;
  std::vector<Live> live;
  std::vector<glm::vec4> bounds;  // live[i]'s bounding sphere, packed for the pair scan
  std::vector<int> liveOfSlot;
  std::vector<std::uint32_t> movers;
  std::vector<Pair> current;  // entered pairs, sorted
  std::vector<Pair> next;
  std::vector<Pair> leaves, enters, stays;

  int slotOf(std::uint64_t id) const {
    auto it = std::lower_bound(slots.begin(), slots.end(), id,
                               [](const Slot& s, std::uint64_t v) { return s.id < v; });
    if (it == slots.end() || it->id != id || !it->collider) return -1;
    return static_cast<int>(it - slots.begin());
  }

  bool deliverable(std::uint32_t slot, const Collider* c) const {
    return c && slot < slots.size() && slots[slot].collider == c && c->live();
  }

  void send(Kind kind, std::uint32_t selfSlot, Collider* self, std::uint32_t otherSlot, Collider* other) {
    GameObject& o = self->gameObject();
    // Components added by a callback do not hear this event.
    const std::size_t n = o.components().size();
    for (std::size_t i = 0; i < n; ++i) {
      if (!deliverable(selfSlot, self) || !deliverable(otherSlot, other)) return;
      Component* c = o.components()[i].get();
      if (!c->created()) continue;
      switch (kind) {
        case Kind::Enter: c->onTriggerEnter(*other); break;
        case Kind::Stay: c->onTriggerStay(*other); break;
        case Kind::Leave: c->onTriggerLeave(*other); break;
      }
    }
  }

  void dispatch(Kind kind, const std::vector<Pair>& events) {
    for (const Pair& p : events) {
      if (!deliverable(p.slotA, p.colA) || !deliverable(p.slotB, p.colB)) continue;
      send(kind, p.slotA, p.colA, p.slotB, p.colB);
      if (!deliverable(p.slotA, p.colA) || !deliverable(p.slotB, p.colB)) continue;
      send(kind, p.slotB, p.colB, p.slotA, p.colA);
    }
  }
};

Physics::Physics(World& world) : world_(world), s_(std::make_unique<State>()) {}

Physics::~Physics() {
  // Anything still registered outlives us only while the world tears down; cut it loose.
  for (auto& slot : s_->slots) {
    if (slot.collider) {
      slot.collider->physics_ = nullptr;
      slot.collider->id_ = 0;
    }
  }
  for (Body* b : s_->bodies) b->physics_ = nullptr;
}

void Physics::add(Collider& c) {
  if (c.physics_) return;
  c.physics_ = this;
  c.id_ = s_->nextId++;
  s_->slots.push_back({&c, c.id_});
}

void Physics::remove(Collider& c) {
  if (c.physics_ != this) return;
  State& s = *s_;
  const int slot = s.slotOf(c.id_);
  if (slot >= 0) {
    s.slots[slot].collider = nullptr;
    s.holes = true;
  }
  // Forgotten, not left: no leave event for its pairs.
  const std::uint64_t id = c.id_;
  std::erase_if(s.current, [id](const State::Pair& p) { return p.a == id || p.b == id; });
  c.physics_ = nullptr;
  c.id_ = 0;
}

void Physics::add(Body& b) {
  if (b.physics_) return;
  b.physics_ = this;
  s_->bodies.push_back(&b);
}

void Physics::remove(Body& b) {
  if (b.physics_ != this) return;
  std::erase(s_->bodies, &b);
  b.physics_ = nullptr;
}

std::size_t Physics::colliderCount() const {
  return static_cast<std::size_t>(
      std::count_if(s_->slots.begin(), s_->slots.end(), [](const State::Slot& s) { return s.collider; }));
}

bool Physics::touching(const Collider& a, const Collider& b) const {
  if (a.physics_ != this || b.physics_ != this) return false;
  const State::Pair key{std::min(a.id_, b.id_), std::max(a.id_, b.id_), 0, 0, nullptr, nullptr};
  return std::binary_search(s_->current.begin(), s_->current.end(), key);
}

void Physics::contacts(const Collider& c, std::vector<Collider*>& out) const {
  out.clear();
  if (c.physics_ != this) return;
  for (const auto& p : s_->current) {
    if (p.a != c.id_ && p.b != c.id_) continue;
    const int slot = s_->slotOf(p.a == c.id_ ? p.b : p.a);
    if (slot >= 0) out.push_back(s_->slots[slot].collider);
  }
}

void Physics::step() {
  (void)world_;
  State& s = *s_;
  if (s.holes) {
    std::erase_if(s.slots, [](const State::Slot& slot) { return slot.collider == nullptr; });
    s.holes = false;
  }

  s.moverObjects.clear();
  for (Body* b : s.bodies) {
    if (b->created() && b->active() && !b->gameObject().destroyed()) s.moverObjects.push_back(&b->gameObject());
  }

  s.live.clear();
  s.bounds.clear();
  s.movers.clear();
  s.liveOfSlot.assign(s.slots.size(), -1);
  for (std::uint32_t i = 0; i < s.slots.size(); ++i) {
    Collider* c = s.slots[i].collider;
    if (!c || !c->live()) continue;
    const GameObject* mover = nullptr;
    if (!s.moverObjects.empty()) {
      for (const GameObject* o = &c->gameObject(); o && !mover; o = o->parent()) {
        if (std::find(s.moverObjects.begin(), s.moverObjects.end(), o) != s.moverObjects.end()) mover = o;
      }
    }
    s.liveOfSlot[i] = static_cast<int>(s.live.size());
    if (mover) s.movers.push_back(static_cast<std::uint32_t>(s.live.size()));
    // Without any mover nothing can pair: only liveness matters this step.
    s.live.push_back({c, i, s.slots[i].id, mover, c->isTrigger, s.moverObjects.empty() ? Shape{} : shapeOf(*c)});
    const Shape& sh = s.live.back().shape;
    s.bounds.emplace_back(sh.center, sh.bound);
  }

  // Overlapping pairs now: every mover against every other live collider.
  s.next.clear();
  for (std::uint32_t m : s.movers) {
    const State::Live& A = s.live[m];
    const glm::vec3 ac(s.bounds[m]);
    const float ar = s.bounds[m].w;
    for (std::uint32_t j = 0; j < s.live.size(); ++j) {
      // Most zones are far away: reject them on the packed bounds before touching anything else.
      const glm::vec3 d = glm::vec3(s.bounds[j]) - ac;
      const float r = ar + s.bounds[j].w;
      if (glm::dot(d, d) > r * r || j == m) continue;
      const State::Live& B = s.live[j];
      if (B.mover) {
        if (j < m) continue;  // a mover pair is tested once, from its first mover
        if (B.mover == A.mover) continue;
      }
      if (!A.trigger && !B.trigger) continue;
      if (!shapesOverlap(A.shape, B.shape)) continue;
      const State::Live& lo = m < j ? A : B;
      const State::Live& hi = m < j ? B : A;
      s.next.push_back({lo.id, hi.id, lo.slot, hi.slot, lo.collider, hi.collider});
    }
  }
  std::sort(s.next.begin(), s.next.end());

  s.leaves.clear();
  s.enters.clear();
  s.stays.clear();
  std::size_t i = 0, j = 0;
  while (i < s.current.size() || j < s.next.size()) {
    if (j == s.next.size() || (i < s.current.size() && s.current[i] < s.next[j])) {
      const State::Pair& p = s.current[i++];
      const int sa = s.slotOf(p.a), sb = s.slotOf(p.b);
      // A side that is switched off this step makes the pair forgotten instead of left.
      if (sa >= 0 && sb >= 0 && s.liveOfSlot[sa] >= 0 && s.liveOfSlot[sb] >= 0) {
        s.leaves.push_back({p.a, p.b, static_cast<std::uint32_t>(sa), static_cast<std::uint32_t>(sb),
                            s.slots[sa].collider, s.slots[sb].collider});
      }
    } else if (i == s.current.size() || s.next[j] < s.current[i]) {
      s.enters.push_back(s.next[j++]);
    } else {
      s.stays.push_back(s.next[j++]);
      ++i;
    }
  }
  std::swap(s.current, s.next);

  s.dispatch(State::Kind::Leave, s.leaves);
  s.dispatch(State::Kind::Enter, s.enters);
  s.dispatch(State::Kind::Stay, s.stays);
}

// A capsule's axis in level data.
template <>
struct FieldCodec<Axis> : PlainCodec<Axis> {
  static std::string typeName() { return "axis (0, 1, 2 or \"x\", \"y\", \"z\")"; }
  static void load(Axis& out, const Json& j, LoadContext& ctx) {
    if (auto v = jsonInt(j, 0, 2)) {
      out = static_cast<Axis>(*v);
      return;
    }
    if (const auto s = jsonString(j); s && (*s == "x" || *s == "y" || *s == "z")) {
      out = static_cast<Axis>((*s)[0] - 'x');
      return;
    }
    ctx.error("expected " + typeName() + ", got " + describeJson(j));
  }
};

namespace {

// The shared collider fields, named for each concrete kind so the loader can reach them.
template <class T>
KindBuilder<T>& colliderFields(KindBuilder<T>& k) {
  return k.field("center", static_cast<glm::vec3 T::*>(&Collider::center))
      .field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger))
      .field("enabled", static_cast<bool T::*>(&Collider::enabled));
}

}  // namespace

void registerPhysicsComponents(ComponentRegistry& r) {
  auto box = r.add<BoxCollider>("BoxCollider");
  colliderFields(box).field("size", &BoxCollider::size);
  auto sphere = r.add<SphereCollider>("SphereCollider");
  colliderFields(sphere).field("radius", &SphereCollider::radius);
  auto capsule = r.add<CapsuleCollider>("CapsuleCollider");
  colliderFields(capsule)
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
  r.add<Body>("Body").field("kinematic", &Body::kinematic);
}

}  // namespace engine
