// The registry of component kinds: for each kind its name in level data, a factory and its
// public fields. The level loader uses it to build objects from JSON and to report misspelt
// kinds and fields, wrong types and dangling paths; cloning uses it to copy field values.
//
//   registry.add<PlayerMove>("PlayerMove")
//       .field("bz1", &PlayerMove::bz1)
//       .field("anm", &PlayerMove::anm, Required);
#pragma once

#include <functional>
#include <map>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/json_input.h"
#include "platform/object.h"

namespace engine {

using Json = nlohmann::json;

// Maps originals to copies while a subtree is cloned, so references inside it follow the copy.
class CloneMap {
 public:
  void add(const GameObject* from, GameObject* to) { objects_[from] = to; }
  void add(const Component* from, Component* to) { components_[from] = to; }
  GameObject* find(const GameObject* from) const;
  Component* find(const Component* from) const;

 private:
  std::unordered_map<const GameObject*, GameObject*> objects_;
  std::unordered_map<const Component*, Component*> components_;
};

// What a field loader needs: where it is (for messages) and how to resolve object paths later.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  virtual void error(const std::string& message) = 0;
  // Resolves a path once the whole file is built; the callback gets nullptr for "no object".
  // It returns an error message, or empty when the object fits.
  virtual void resolveLater(std::string path,
                            std::function<std::string(GameObject*)> assign) = 0;
};

enum FieldFlag { Optional = 0, Required = 1 };

std::string describeJson(const Json& j);  // a short description for "got ..." messages

struct FieldInfo {
  std::string name;
  std::string typeName;  // shown in messages and docs: "int", "object path", "list of float"...
  bool required = false;
  std::function<void(Component&, const Json&, LoadContext&)> load;
  std::function<void(Component&, const Component&, const CloneMap&)> copy;
};

// Where a kind's layout check reports what is missing around a component: the children it
// looks up by index, the objects its fields name, the templates it clones. `field` is the field
// at fault, or empty when the component's own object is.
class LayoutCheck {
 public:
  virtual ~LayoutCheck() = default;
  virtual void problem(const std::string& field, const std::string& message) = 0;
  // A problem of another object that the check found (a pad its layout check reaches), reported
  // under that object's path.
  virtual void problemAt(const GameObject& object, const std::string& field, const std::string& message) {
    problem(field, object.path() + ": " + message);
  }
};

struct KindInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> make;
  std::vector<FieldInfo> fields;
  // Run by the level checker once a file is built without problems; may be empty.
  std::function<void(const Component&, LayoutCheck&)> check;
  const FieldInfo* field(std::string_view name) const;
};

// How a field type reads from JSON and follows a clone. Specialised below for every type the
// level data can hold.
template <class M, class = void>
struct FieldCodec;

template <class T>
class KindBuilder {
 public:
  explicit KindBuilder(KindInfo& kind) : info_(&kind) {}

  template <class M>
  KindBuilder& field(std::string name, M T::*member, FieldFlag flag = Optional) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = FieldCodec<M>::typeName();
    f.required = flag == Required;
    f.load = [member](Component& c, const Json& j, LoadContext& ctx) {
      FieldCodec<M>::load(static_cast<T&>(c).*member, j, ctx);
    };
    f.copy = [member](Component& dst, const Component& src, const CloneMap& map) {
      FieldCodec<M>::copy(static_cast<T&>(dst).*member, static_cast<const T&>(src).*member, map);
    };
    info_->fields.push_back(std::move(f));
    return *this;
  }

  // An enumeration stored in level data by its members' names.
  template <class E>
  KindBuilder& enumField(std::string name, E T::*member, std::vector<std::pair<std::string, E>> names,
                         FieldFlag flag = Optional) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = "one of";
    for (const auto& [n, v] : names) f.typeName += " \"" + n + "\"";
    f.required = flag == Required;
    f.load = [member, names, tn = f.typeName](Component& c, const Json& j, LoadContext& ctx) {
      // By name, or by the number of one of the members.
      const auto number = jsonInteger(j);
      const auto name = jsonString(j);
      for (const auto& [n, v] : names) {
        if (name ? n == *name : number == static_cast<long long>(v)) {
          static_cast<T&>(c).*member = v;
          return;
        }
      }
      ctx.error("expected " + tn + ", got " + describeJson(j));
    };
    f.copy = [member](Component& dst, const Component& src, const CloneMap&) {
      static_cast<T&>(dst).*member = static_cast<const T&>(src).*member;
    };
    info_->fields.push_back(std::move(f));
    return *this;
  }

  // What the component relies on around it (children by index, the objects its fields name),
  // checked by the level checker: the game itself trusts its level data.
  KindBuilder& check(std::function<void(const T&, LayoutCheck&)> fn) {
    info_->check = [fn = std::move(fn)](const Component& c, LayoutCheck& out) { fn(static_cast<const T&>(c), out); };
    return *this;
  }

 private:
  KindInfo* info_;
};

class ComponentRegistry {
 public:
  template <class T>
  KindBuilder<T> add(std::string name) {
    auto kind = std::make_unique<KindInfo>();
    kind->name = name;
    kind->type = typeid(T);
    kind->make = []() -> std::unique_ptr<Component> { return makeComponent<T>(); };
    KindInfo& ref = *kind;
    byType_[ref.type] = &ref;
    byName_[name] = &ref;
    kinds_.push_back(std::move(kind));
    return KindBuilder<T>(ref);
  }

  const KindInfo* find(std::string_view name) const;
  const KindInfo* find(std::type_index type) const;
  const KindInfo* kindOf(const Component& c) const { return find(typeid(c)); }
  const std::vector<std::unique_ptr<KindInfo>>& kinds() const { return kinds_; }

 private:
  std::vector<std::unique_ptr<KindInfo>> kinds_;
  std::unordered_map<std::type_index, KindInfo*> byType_;
  std::map<std::string, KindInfo*, std::less<>> byName_;
};

// --- Codecs ----------------------------------------------------------------------------------


template <class M>
struct PlainCodec {
  static void copy(M& dst, const M& src, const CloneMap&) { dst = src; }
};

// JSON scalars: each type reads what it accepts (a value its field can hold exactly: an int in
// int range, a number in float range) and names what it expects; loading and its message are
// shared.
template <class M>
struct ScalarCodec : PlainCodec<M> {
  static void load(M& out, const Json& j, LoadContext& ctx) {
    if (auto v = FieldCodec<M>::read(j)) out = std::move(*v);
    else ctx.error("expected " + FieldCodec<M>::expected(j) + ", got " + describeJson(j));
  }
};

template <>
struct FieldCodec<bool> : ScalarCodec<bool> {
  static std::string typeName() { return "bool"; }
  static std::string expected(const Json&) { return "a bool"; }
  static std::optional<bool> read(const Json& j) { return jsonBool(j); }
};

template <>
struct FieldCodec<int> : ScalarCodec<int> {
  static std::string typeName() { return "int"; }
  static std::string expected(const Json& j);
  static std::optional<int> read(const Json& j) { return jsonInt(j); }
};

template <>
struct FieldCodec<float> : ScalarCodec<float> {
  static std::string typeName() { return "float"; }
  static std::string expected(const Json& j);
  static std::optional<float> read(const Json& j) { return jsonFloat(j); }
};

template <>
struct FieldCodec<std::string> : ScalarCodec<std::string> {
  static std::string typeName() { return "string"; }
  static std::string expected(const Json&) { return "a string"; }
  static std::optional<std::string> read(const Json& j) { return jsonString(j); }
};

// The farthest any coordinate or scale in level data may lie from 0: far beyond any level, and
// far enough inside float range that moving, scaling and tweening it stays finite.
inline constexpr float kMaxCoordinate = 100000.0f;

// Reads 'minN' to 'n' numbers, each within +-kMaxCoordinate (or, for n == 4, a "#RRGGBB[AA]"
// colour).
bool loadVector(const Json& j, float* out, int n, int minN);

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> : PlainCodec<glm::vec<N, float, glm::defaultp>> {
  static std::string typeName() {
    return N == 4 ? "colour (\"#RRGGBB[AA]\" or [r, g, b, a])" : "list of " + std::to_string(N) + " numbers";
  }
  static void load(glm::vec<N, float, glm::defaultp>& out, const Json& j, LoadContext& ctx) {
    glm::vec<N, float, glm::defaultp> v = out;
    if (!loadVector(j, &v[0], N, N == 4 ? 3 : N)) {
      ctx.error("expected " + typeName() + " within +-100000, got " + describeJson(j));
      return;
    }
    out = v;
  }
};

// The path a reference field holds; nothing for null, and nothing (reported) for a non-path.
std::optional<std::string> referencePath(const Json& j, LoadContext& ctx);

// A reference to an object, by path: "Root/Child" (from this file's roots), "./Child" or
// "../Sibling" (from the component's object), "@name" (a loadable template), or null.
template <>
struct FieldCodec<Ref<GameObject>> {
  static std::string typeName() { return "object path"; }
  static void load(Ref<GameObject>& out, const Json& j, LoadContext& ctx) {
    out = nullptr;
    auto path = referencePath(j, ctx);
    if (!path) return;
    Ref<GameObject>* slot = &out;
    ctx.resolveLater(std::move(*path), [slot](GameObject* o) {
      *slot = o;
      return std::string();
    });
  }
  static void copy(Ref<GameObject>& dst, const Ref<GameObject>& src, const CloneMap& map) {
    GameObject* mapped = map.find(src.get());
    dst = mapped ? mapped : src.get();
  }
};

// A reference to a component of kind C on the object at a path.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static std::string typeName() { return "path of an object with the component"; }
  static void load(Ref<C>& out, const Json& j, LoadContext& ctx) {
    out = nullptr;
    auto path = referencePath(j, ctx);
    if (!path) return;
    Ref<C>* slot = &out;
    ctx.resolveLater(std::move(*path), [slot](GameObject* o) {
      if (!o) {
        *slot = nullptr;
        return std::string();
      }
      C* c = o->getComponent<C>();
      if (!c) return std::string("the object has no component of the expected kind");
      *slot = c;
      return std::string();
    });
  }
  static void copy(Ref<C>& dst, const Ref<C>& src, const CloneMap& map) {
    Component* mapped = map.find(static_cast<const Component*>(src.get()));
    dst = mapped ? static_cast<C*>(mapped) : src.get();
  }
};

template <class M>
struct FieldCodec<std::vector<M>> {
  static std::string typeName() { return "list of " + FieldCodec<M>::typeName(); }
  static void load(std::vector<M>& out, const Json& j, LoadContext& ctx) {
    if (!jsonIsList(j)) {
      ctx.error("expected a " + typeName() + ", got " + describeJson(j));
      return;
    }
    // Sized first: deferred path resolution keeps pointers to the elements.
    const std::size_t n = jsonListSize(j);
    out.assign(n, M{});
    for (std::size_t i = 0; i < n; ++i) {
      FieldCodec<M>::load(out[i], jsonElement(j, i), ctx);
      // Lists of numbers (sizes, rates, tables) keep the bound of every list of numbers.
      if constexpr (std::is_arithmetic_v<M> && !std::is_same_v<M, bool>) {
        if (!(static_cast<double>(out[i]) >= -kMaxCoordinate && static_cast<double>(out[i]) <= kMaxCoordinate)) {
          ctx.error("expected a " + typeName() + " each within +-100000, got " + describeJson(j));
          out.assign(n, M{});
          return;
        }
      }
    }
  }
  static void copy(std::vector<M>& dst, const std::vector<M>& src, const CloneMap& map) {
    dst.assign(src.size(), M{});
    for (std::size_t i = 0; i < src.size(); ++i) FieldCodec<M>::copy(dst[i], src[i], map);
  }
};

// Engine components that level data can place (colliders, renderers, UI...). Game subsystems
// add their own kinds next to these.
void registerEngineComponents(ComponentRegistry& registry);

}  // namespace engine
