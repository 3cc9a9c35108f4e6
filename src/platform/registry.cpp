/*
 * Holds the non-template half of the component registry: the lookups, the wording of type errors,
 * the reading of vectors and colours, and the table of engine components. registerEngineComponents
 * fills a ComponentRegistry by storing, for each field, a load and a copy function bound to a
 * member pointer. Loading a value runs through that function into a FieldCodec, which calls the
 * helpers here and reports bad input to the LoadContext. Cloning runs the copy functions, and
 * CloneMap tells them which objects have a copy. Kinds must be registered before they are looked
 * up, since an unknown name or type yields nullptr.
 */
#include "platform/registry.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/animator.h"
#include "platform/audio_components.h"
#include "platform/nav_agent.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/resources.h"
#include "platform/tween_animation.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "platform/world.h"

namespace engine {

// Returns nullptr for an object outside the cloned subtree, and for null itself unless it was
// added; the reference codecs then keep the original pointer.
GameObject* CloneMap::find(const GameObject* from) const {
  auto it = objects_.find(from);
  return it == objects_.end() ? nullptr : it->second;
}

Component* CloneMap::find(const Component* from) const {
  auto it = components_.find(from);
  return it == components_.end() ? nullptr : it->second;
}

// The pointer leads into the `fields` vector, so adding another field to the kind may invalidate
// it.
const FieldInfo* KindInfo::field(std::string_view n) const {
  for (const auto& f : fields) {
    if (f.name == n) return &f;
  }
  return nullptr;
}

const KindInfo* ComponentRegistry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// Matches the exact type only: kindOf passes the component's dynamic type, so an unregistered
// subclass is not found through its registered base.
const KindInfo* ComponentRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

// Asked for only after read() has refused the value, so an integer arriving here is out of range:
// 3000000000 gets the message with the limits, "abc" the short one.
std::string FieldCodec<int>::expected(const Json& j) {
  return j.is_number_integer() ? "an int from -2147483648 to 2147483647" : "an int";
}

std::string FieldCodec<float>::expected(const Json& j) {
  return j.is_number() ? "a number within float range" : "a number";
}

// The replace handler matters because dump() would otherwise throw on invalid UTF-8, turning an
// error message into an exception.
std::string describeJson(const Json& j) {
  return cutText(j.dump(-1, ' ', false, Json::error_handler_t::replace), 40);
}

// Null is a legitimate "no object" and stays silent, while any other non-string is reported. Both
// return nothing, and the codecs have already cleared the reference by then.
std::optional<std::string> referencePath(const Json& j, LoadContext& ctx) {
  if (j.is_null()) return std::nullopt;
  if (!j.is_string()) {
    ctx.error("expected an object path, got " + describeJson(j));
    return std::nullopt;
  }
  return j.get<std::string>();
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// `out` is written only once the whole value has passed, so a refused value leaves it untouched.
// `n` must not exceed 4, the size of the local buffers.
bool loadVector(const Json& j, float* out, int n, int minN) {
  if (j.is_string() && n == 4) {
    // "#RRGGBB" or "#RRGGBBAA"
    const std::string s = j.get<std::string>();
    // The length is tested first, so s[0] is never examined on an empty string.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Alpha starts at 1, so the six-digit form is opaque.
    float v[4] = {0, 0, 0, 1};
    // `i` steps over digit pairs, offset by one for the '#': with 7 characters it takes 0, 2 and
    // 4, with 9 also 6. "#FF8000" gives 1, 128/255 (about 0.502), 0 and alpha 1.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
      const int hi = hexDigit(s[i + 1]);
      const int lo = hexDigit(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      v[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    for (int i = 0; i < 4; ++i) out[i] = v[i];
    return true;
  }
  if (!j.is_array() || j.size() < static_cast<std::size_t>(minN) || j.size() > static_cast<std::size_t>(n)) return false;
  float v[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < j.size(); ++i) {
    auto f = jsonFloat(j[i]);
    // The limit is inclusive, and it is the only range check on colours given as lists: components
    // above 1 are accepted.
    if (!f || std::fabs(*f) > kMaxCoordinate) return false;
    v[i] = *f;
  }
  for (std::size_t i = 0; i < j.size(); ++i) out[i] = v[i];
  // A colour may leave out its alpha: [1, 0, 0] becomes 1, 0, 0, 1.
  if (n == 4 && j.size() == 3) out[3] = 1.0f;
  return true;
}

// The quoted names are the level data format, so renaming one breaks files that use it, whereas
// the C++ members can be renamed freely.
void registerEngineComponents(ComponentRegistry& r) {
  r.add<MeshRenderer>("MeshRenderer")
      .enumField("shape", &MeshRenderer::shape,
                 {{"box", Shape::Box},
                  {"roundedBox", Shape::RoundedBox},
                  {"cylinder", Shape::Cylinder},
                  {"sphere", Shape::Sphere},
                  {"capsule", Shape::Capsule},
                  {"cone", Shape::Cone},
                  {"plane", Shape::Plane}})
      .field("model", &MeshRenderer::model)
      .field("roundness", &MeshRenderer::roundness)
      .field("castShadows", &MeshRenderer::castShadows)
      .field("visible", &MeshRenderer::visible)
      .field("drawOnTop", &MeshRenderer::drawOnTop)
      .check([](const MeshRenderer& m, LayoutCheck& out) {
        if (m.model.empty()) return;
        const auto file = m.world().resources().dir() / "models" / (m.model + ".json");
        // The name is validated before the disk is touched; a model "crate" must exist as
        // models/crate.json under the resource folder.
        if (!Resources::validTemplateName(m.model) || !std::filesystem::exists(file)) {
          out.problem("model", "no model \"" + m.model + "\" (no " + file.string() + ")");
        }
      });
  // Material fields live one level down in code but flat in level data.
  {
    // find() must follow the add() above, as its result is dereferenced unchecked. The cast is
    // legal because add() creates the KindInfo non-const, and the reference stays good because
    // each kind has its own heap allocation.
    KindInfo& k = const_cast<KindInfo&>(*r.find("MeshRenderer"));
    // KindBuilder::field takes a member of the component itself and cannot reach through
    // `material`, so this builds the same FieldInfo by hand.
    auto matField = [&k](std::string name, auto member) {
      using M = std::remove_reference_t<decltype(std::declval<Material&>().*member)>;
      FieldInfo f;
      f.name = std::move(name);
      f.typeName = FieldCodec<M>::typeName();
      f.load = [member](Component& c, const Json& j, LoadContext& ctx) {
        FieldCodec<M>::load(static_cast<MeshRenderer&>(c).material.*member, j, ctx);
      };
      f.copy = [member](Component& dst, const Component& src, const CloneMap&) {
        // Plain assignment ignores the CloneMap, so a Material field holding an object reference
        // would need FieldCodec's copy to follow the clone.
        static_cast<MeshRenderer&>(dst).material.*member = static_cast<const MeshRenderer&>(src).material.*member;
      };
      k.fields.push_back(std::move(f));
    };
    matField("color", &Material::color);
    matField("texture", &Material::texture);
    matField("textureOffset", &Material::textureOffset);
    matField("textureTiling", &Material::textureTiling);
    matField("emission", &Material::emission);
  }
  r.add<SquashStretch>("SquashStretch").field("amount", &SquashStretch::amount).field("duration", &SquashStretch::duration);
  r.add<Camera>("Camera")
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearPlane", &Camera::nearPlane)
      .field("farPlane", &Camera::farPlane)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("clearColor", &Camera::clearColor)
      .field("depth", &Camera::depth)
      .field("uiCamera", &Camera::uiCamera);
  r.add<Light>("Light")
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("ambient", &Light::ambient)
      .field("shadowStrength", &Light::shadowStrength);
  r.add<Canvas>("Canvas")
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("match", &Canvas::match)
      .field("sortOrder", &Canvas::sortOrder);
  r.add<UiRect>("UiRect").field("size", &UiRect::size).field("anchor", &UiRect::anchor).field("pivot", &UiRect::pivot);
  r.add<Text>("Text")
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .enumField("align", &Text::align, {{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}})
      .field("outline", &Text::outline)
      .field("outlineColor", &Text::outlineColor)
      .field("raycastTarget", &Text::raycastTarget);
  r.add<Image>("Image")
      .field("sprite", &Image::sprite)
      .field("color", &Image::color)
      .enumField("fillMethod", &Image::fillMethod,
                 {{"none", FillMethod::None},
                  {"horizontal", FillMethod::Horizontal},
                  {"vertical", FillMethod::Vertical},
                  {"radial", FillMethod::Radial}})
      .field("fillAmount", &Image::fillAmount)
      .field("faceCamera", &Image::faceCamera)
      .field("raycastTarget", &Image::raycastTarget)
      .field("cornerRadius", &Image::cornerRadius)
      .field("outlineColor", &Image::outlineColor)
      .field("outlineWidth", &Image::outlineWidth);
  r.add<Button>("Button")
      .field("interactable", &Button::interactable)
      .field("calls", &Button::calls)
      .field("clickSound", &Button::clickSound);
  // Required is only recorded in FieldInfo; the field's load function does not enforce it.
  r.add<HapticsToggle>("HapticsToggle").field("mark", &HapticsToggle::mark, Required);
  // These add to the same registry, so kind names must be unique across them: a repeated name
  // would take over the lookup by name.
  registerAudioComponents(r);
  registerPhysicsComponents(r);
  registerAnimationComponents(r);
  registerNavigationComponents(r);
  registerTweenAnimationComponents(r);
  registerParticleComponents(r);
}

}  // namespace engine
