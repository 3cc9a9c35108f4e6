#include "platform/resources.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/files.h"
#include "platform/json_input.h"
#include "platform/registry.h"
#include "platform/world.h"

namespace engine {

namespace {

// Counts the single-letter inserts, deletes and replacements that turn `a` into `b`, ignoring
// case. Only one row of the usual table is kept. Swapped letters cost two: "tga" against "tag"
// gives 2.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // `prev` carries the diagonal cell, the value for both words one letter shorter, which writing
    // row[j] would otherwise destroy. It starts as row[0] before that cell is overwritten with
    // `i`.
    std::size_t prev = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cur = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      // At this point row[j] still belongs to the previous letter of `a`, while row[j - 1] has
      // already been updated for the current one.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, prev + (same ? 0 : 1)});
      prev = cur;
    }
  }
  return row[b.size()];
}

// Returns a ready-made message tail, or an empty string when nothing is close, so callers can
// append it unconditionally. On a tie the earlier option wins.
std::string suggestion(std::string_view word, const std::vector<std::string>& options) {
  std::string best;
  // The allowed distance grows with the word, and the + 1 pairs with the strict comparison below.
  // Seven letters allow 2 edits, so "postion" still finds "position"; twelve letters allow 4.
  std::size_t bestD = std::max<std::size_t>(2, word.size() / 3) + 1;
  for (const auto& o : options) {
    const std::size_t d = editDistance(word, o);
    if (d < bestD) {
      bestD = d;
      best = o;
    }
  }
  return best.empty() ? std::string() : " (did you mean \"" + best + "\"?)";
}

// Serves both as the list of accepted keys and as the pool for spelling hints. "comment" is
// accepted separately in buildObject, so it is never offered as a hint.
const std::vector<std::string> kObjectKeys = {"name",     "tag",      "active",     "position", "rotation",
                                              "scale",    "components", "children", "template", "overrides"};
// Lacks "template" and "overrides": an override edits an object that already exists, so it can
// neither place another template there nor nest further overrides.
const std::vector<std::string> kOverrideKeys = {"name",  "tag",        "active",  "position",
                                                "rotation", "scale", "components", "children"};

// The tail of a sentence; callers put "the name is " or "the template name is " in front of it.
const std::string kTooLong = "longer than " + std::to_string(Resources::kMaxNameLength) + " characters (the limit)";

// Follows a path of names from `start`, each name looked up by `child(parent, name)`; with `top`,
// ".." never climbs above it: `escaped` is set instead and the result is null.
template <class ChildLookup>
GameObject* walk(GameObject* start, std::string_view path, const GameObject* top, bool& escaped,
                 ChildLookup child) {
  escaped = false;
  GameObject* cur = start;
  // Ends when the path is used up or a step finds nothing, so a null from `child` or `parent()`
  // becomes the result. An empty path returns `start` itself.
  while (cur && !path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    // Without a slash the part was the whole rest, so the path becomes empty and the loop ends
    // after this step. Empty parts and "." are skipped: "A//./B" means the same as "A/B".
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Tested before the step, so standing on `top` is fine and only leaving it is refused. From
      // `top`, "A/.." comes back to `top`, while ".." sets `escaped`.
      if (top && cur == top) {
        escaped = true;
        return nullptr;
      }
      cur = cur->parent();
      continue;
    }
    cur = child(cur, part);
  }
  return cur;
}

// Looks names up directly in the tree, without an index. Overrides need this because an earlier
// override may have added children that an index built before it would miss.
GameObject* walk(GameObject* start, std::string_view path, const GameObject* top, bool& escaped) {
  return walk(start, path, top, escaped, [](GameObject* parent, std::string_view name) { return parent->find(name); });
}

GameObject* fileRoot(GameObject* o) {
  while (o->parent()) o = o->parent();
  return o;
}

// glibc keeps small freed blocks unmerged in "fast bins" and merges them all in one sweep when a
// large block is asked for. A file's load makes and frees many small blocks (its parsed text,
// names, paths) among the large ones of its growing lists, so each sweep walked a heap far larger
// than the cache, and the load's time per object grew with the file's size. While files load,
// small blocks are merged as they are freed, which keeps that time flat (BM_LoadScene).
class MergeFreedBlocks {
 public:
  MergeFreedBlocks() {
#if defined(__GLIBC__)
    if (depth_++ == 0) mallopt(M_MXFAST, 0);
#endif
  }
  ~MergeFreedBlocks() {
#if defined(__GLIBC__)
    if (--depth_ == 0) mallopt(M_MXFAST, kFastBinDefault);
#endif
  }
  MergeFreedBlocks(const MergeFreedBlocks&) = delete;
  MergeFreedBlocks& operator=(const MergeFreedBlocks&) = delete;

 private:
  static constexpr int kFastBinDefault = 64 * static_cast<int>(sizeof(std::size_t)) / 4;  // glibc's own
  static inline thread_local int depth_ = 0;
};

}  // namespace

// Joins the parts with ": " and leaves out an empty object or field together with its separator,
// so a problem of the whole file reads "file: message".
std::string LoadIssue::format() const {
  std::string s = file;
  if (!object.empty()) s += ": " + object;
  if (!field.empty()) s += ": " + field;
  return s + ": " + message;
}

// Builds one file: objects first, then every path reference once all objects exist.
class Resources::FileBuilder : public LoadContext {
 public:
  FileBuilder(Resources& res, std::string file) : res_(res), world_(res.world_), file_(std::move(file)) {}

  // Both lists are read by Resources::build once buildFile returns. `roots` can hold objects even
  // when `issues` is not empty, so a refused file still has objects to destroy.
  std::vector<LoadIssue> issues;
  std::vector<GameObject*> roots;

  void buildFile(const Json& doc) {
    if (!doc.is_object()) {
      fail("", "", "the file must hold a JSON object with an \"objects\" list");
      return;
    }
    // An unknown key is recorded but does not stop the build, so one run reports as many problems
    // of the file as it can.
    for (const auto& [key, value] : doc.items()) {
      if (key != "objects" && key != "comment") fail("", key, "unknown key" + suggestion(key, {"objects"}));
    }
    const auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) {
      fail("", "objects", "missing list of root objects");
      return;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
      // Roots hang on the template shelf, outside the scene, for scene files too. The empty parent
      // path makes a root's reported path just its own name.
      if (GameObject* o = buildObject((*it)[i], &world_.templateShelf(), "", i)) roots.push_back(o);
    }
    // Has to come after the loop, since a reference may name a root that appears later in the
    // list.
    resolveAll();
  }

  // LoadContext
  void error(const std::string& message) override { fail(objectPath_, field_, message); }
  // Meant to be called from within a field's load, while setFields has the current object,
  // component and field set. They are copied here because those members will have moved on by the
  // time resolveAll runs.
  void resolveLater(std::string path, std::function<std::string(GameObject*)> assign) override {
    pendingOf_[{currentComponent_, currentField_}].push_back(pending_.size());
    pending_.push_back({std::move(path), std::move(assign), currentObject_, currentComponent_, currentField_,
                        objectPath_, field_});
  }

 private:
  struct Pending {
    std::string path;
    // Returns an empty string on success, otherwise the problem to report. An empty function marks
    // an entry whose field was set again, and resolveAll passes over it.
    std::function<std::string(GameObject*)> assign;  // writes into the component's field
    // Starting point for paths that begin with "." or "..".
    GameObject* from;
    const Component* component;
    const FieldInfo* info;
    std::string objectPath;
    std::string field;
  };

  // Which pending references go into one field of one component, so setting the field again
  // drops its own without a walk over every reference of the file.
  using FieldKey = std::pair<const Component*, const FieldInfo*>;
  struct FieldKeyHash {
    std::size_t operator()(const FieldKey& k) const {
      return std::hash<const void*>()(k.first) * 31u + std::hash<const void*>()(k.second);
    }
  };

  void fail(const std::string& object, const std::string& field, const std::string& message) {
    issues.push_back({file_, object, field, message});
  }

  static std::string join(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
  }

  GameObject* buildObject(const Json& j, GameObject* parent, const std::string& parentPath, std::size_t index) {
    // Made only for an object without a name, or one that fails before its name is known.
    const auto fallback = [&] { return join(parentPath, "[" + std::to_string(index) + "]"); };
    if (!j.is_object()) {
      fail(fallback(), "", "an object must be a JSON object, got " + describeJson(j));
      return nullptr;
    }
    std::string name;
    if (auto n = j.find("name"); n != j.end() && n->is_string()) name = n->get<std::string>();
    if (name.size() > Resources::kMaxNameLength) {
      fail(fallback(), "name", "the name is " + kTooLong);
      return nullptr;
    }
    const std::string path = name.empty() ? fallback() : join(parentPath, name);
    for (const auto& [key, value] : j.items()) {
      if (std::find(kObjectKeys.begin(), kObjectKeys.end(), key) == kObjectKeys.end() && key != "comment")
        fail(path, key, "unknown key" + suggestion(key, kObjectKeys));
    }

    GameObject* o = nullptr;
    if (auto t = j.find("template"); t != j.end()) {
      if (!t->is_string()) {
        fail(path, "template", "expected a template name, got " + describeJson(*t));
        return nullptr;
      }
      GameObject* tpl = res_.loadTemplateFor(t->get<std::string>(), [&](const std::string& m) { fail(path, "template", m); });
      if (!tpl) return nullptr;
      o = &world_.clone(*tpl, parent);
      if (!name.empty()) o->setName(name);
    } else {
      if (name.empty()) fail(path, "name", "missing object name");
      o = &world_.createObject(name.empty() ? "?" : name, parent);
    }
    applyObjectKeys(*o, j, path);
    if (auto ov = j.find("overrides"); ov != j.end()) applyOverrides(*o, *ov, path);
    return o;
  }

  // Used for new objects, placed copies and override targets alike. A key that is absent leaves
  // its value alone, which is how a copy keeps what its template set.
  void applyObjectKeys(GameObject& o, const Json& j, const std::string& path) {
    // The setter runs only when loadVector accepts the value, so a bad list leaves the object's
    // vector unchanged.
    auto vec3Key = [&](const char* key, auto setter) {
      auto it = j.find(key);
      if (it == j.end()) return;
      glm::vec3 v(0.0f);
      if (!loadVector(*it, &v[0], 3, 3)) fail(path, key, std::string("expected a list of 3 numbers within +-100000, got ") + describeJson(*it));
      else setter(v);
    };
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) fail(path, "name", "expected a string, got " + describeJson(*it));
      else if (it->get_ref<const std::string&>().size() > Resources::kMaxNameLength) fail(path, "name", "the name is " + kTooLong);
    }
    if (auto it = j.find("tag"); it != j.end()) {
      if (it->is_string()) o.setTag(it->get<std::string>());
      else fail(path, "tag", "expected a string, got " + describeJson(*it));
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (it->is_boolean()) o.setActiveFlag(it->get<bool>());
      else fail(path, "active", "expected a bool, got " + describeJson(*it));
    }
    vec3Key("position", [&](glm::vec3 v) { o.setLocalPosition(v); });
    vec3Key("rotation", [&](glm::vec3 v) { o.setLocalEulerAngles(v); });
    vec3Key("scale", [&](glm::vec3 v) { o.setLocalScale(v); });

    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) fail(path, "components", "expected a list of components, got " + describeJson(*it));
      else
        for (const auto& c : *it) addComponent(o, c, path);
    }
    // The number for an unnamed child is the child count at that moment, which includes children
    // from the template. If the copy came with two, the first unnamed one added here is reported
    // as "[2]".
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) fail(path, "children", "expected a list of objects, got " + describeJson(*it));
      else
        for (std::size_t i = 0; i < it->size(); ++i) buildObject((*it)[i], &o, path, o.childCount());
    }
  }

  void addComponent(GameObject& o, const Json& c, const std::string& path) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      fail(path, "components", "each component needs a \"type\" naming its kind, got " + describeJson(c));
      return;
    }
    const std::string type = c["type"].get<std::string>();
    const KindInfo* kind = world_.registry().find(type);
    if (!kind) {
      std::vector<std::string> names;
      for (const auto& k : world_.registry().kinds()) names.push_back(k->name);
      fail(path, type, "unknown component kind" + suggestion(type, names));
      return;
    }
    // The component is attached before its fields are set, so setFields and any reference it
    // registers work with the component already in its place on the object.
    Component& comp = o.attach(kind->make());
    setFields(o, comp, *kind, c, path, true);
  }

  void setFields(GameObject& o, Component& comp, const KindInfo& kind, const Json& c, const std::string& path,
                 bool checkRequired) {
    // "type" names the kind, so a field of that name is written "type_".
    auto dataKey = [](const std::string& field) { return field == "type" ? std::string("type_") : field; };
    // The field names, for a suggestion, only when a key names none of them.
    const auto names = [&] {
      std::vector<std::string> out;
      for (const auto& f : kind.fields) out.push_back(dataKey(f.name));
      return out;
    };
    currentObject_ = &o;
    currentComponent_ = &comp;
    objectPath_ = path;
    for (const auto& [key, value] : c.items()) {
      if (key == "type" || key == "comment") continue;
      const FieldInfo* f = kind.field(key == "type_" ? "type" : key);
      if (!f) {
        fail(path, kind.name + "." + key, "unknown field" + suggestion(key, names()));
        continue;
      }
      // A field set again (an override of an object set in this same file) replaces the first
      // value whole; references still waiting to go into the first value would write into
      // storage the new value has freed.
      if (auto it = pendingOf_.find({&comp, f}); it != pendingOf_.end()) {
        for (std::size_t i : it->second) pending_[i].assign = nullptr;
        pendingOf_.erase(it);
      }
      field_ = kind.name + "." + key;
      currentField_ = f;
      f->load(comp, value, *this);
    }
    field_.clear();
    currentField_ = nullptr;
    if (!checkRequired) return;
    for (const auto& f : kind.fields) {
      if (f.required && !c.contains(dataKey(f.name)))
        fail(path, kind.name + "." + dataKey(f.name), "missing required field (" + f.typeName + ")");
    }
  }

  // Overrides change objects inside a placed template: {"Child/Path": {"active": false,
  // "components": {"Kind": {"field": value}}}}; the empty path is the placed object itself.
  // "components" as a list adds components to the object instead.
  void applyOverrides(GameObject& placed, const Json& ov, const std::string& path) {
    if (!ov.is_object()) {
      fail(path, "overrides", "expected an object of paths, got " + describeJson(ov));
      return;
    }
    for (const auto& [sub, change] : ov.items()) {
      bool escaped = false;
      // The placed copy is both start and ceiling. An empty path yields the copy itself.
      GameObject* target = walk(&placed, sub, &placed, escaped);
      const std::string tpath = sub.empty() ? path : join(path, sub);
      if (escaped) {
        // Above the copy lie its parent, the scene being built and the cached templates.
        fail(path, "overrides", "\"" + sub + "\" climbs out of the placed template; overrides change only the copy");
        continue;
      }
      if (!target) {
        fail(path, "overrides", "no object at \"" + sub + "\" inside the placed template");
        continue;
      }
      if (!change.is_object()) {
        fail(tpath, "overrides", "expected an object, got " + describeJson(change));
        continue;
      }
      for (const auto& [key, value] : change.items()) {
        if (std::find(kOverrideKeys.begin(), kOverrideKeys.end(), key) == kOverrideKeys.end())
          fail(tpath, key, "unknown key" + suggestion(key, kOverrideKeys));
      }
      // In an override "components" may be an object keyed by kind, which applyObjectKeys would
      // reject as not being a list, so it is taken out here and handled separately below.
      Json plain = change;
      plain.erase("components");
      applyObjectKeys(*target, plain, tpath);
      if (auto it = change.find("components"); it != change.end()) {
        if (it->is_array()) {
          // A list adds components, as in a plain object.
          for (const auto& c : *it) addComponent(*target, c, tpath);
          continue;
        }
        if (!it->is_object()) {
          fail(tpath, "components", "expected {\"Kind\": {fields}} or a list of components to add, got " +
                                        describeJson(*it));
          continue;
        }
        for (const auto& [type, fields] : it->items()) {
          const KindInfo* kind = world_.registry().find(type);
          // Matches the exact type, so a component of a derived class is not taken for its base
          // kind. The loop has no break: if the object has several of this kind, the last one is
          // changed. An unknown kind ends in the same message as one the object lacks.
          Component* comp = nullptr;
          if (kind)
            for (const auto& c : target->components())
              if (std::type_index(typeid(*c)) == kind->type) comp = c.get();
          if (!comp) {
            fail(tpath, type, "the object has no component of this kind to override");
            continue;
          }
          if (!fields.is_object()) {
            fail(tpath, type, "expected an object of fields, got " + describeJson(fields));
            continue;
          }
          setFields(*target, *comp, *kind, fields, tpath, false);
        }
      }
    }
  }

  // The child of `parent` named `name`, as GameObject::find picks it (the first one), through an
  // index of each parent's children built the first time a path passes it: a file naming the
  // last of many children many times costs no walk over them each time.
  GameObject* childNamed(GameObject* parent, std::string_view name) {
    // Destroyed children are left out, and try_emplace keeps the first of several with the same
    // name. The keys are string views, so names and children must stay as they are while the index
    // is in use; it is filled only during resolveAll, which clears it at the end.
    auto [it, fresh] = childIndex_.try_emplace(parent);
    if (fresh) {
      for (std::size_t i = 0; i < parent->childCount(); ++i) {
        GameObject* c = parent->child(i);
        if (!c->destroyed()) it->second.try_emplace(c->name(), c);
      }
    }
    auto found = it->second.find(name);
    return found == it->second.end() ? nullptr : found->second;
  }

  // `walk` with the per-parent name index.
  GameObject* follow(GameObject* start, std::string_view path, const GameObject* top, bool& escaped) {
    return walk(start, path, top, escaped,
                [this](GameObject* parent, std::string_view name) { return childNamed(parent, name); });
  }

  // Handles three forms of path: "@Name" is a template, a path starting with "." or ".." as its
  // first part is relative to the object holding the field, and anything else starts with a root's
  // name.
  void resolveAll() {
    // Root names to roots, in file order: a path's first name may match several roots.
    std::unordered_map<std::string_view, std::vector<GameObject*>> rootsByName;
    for (GameObject* r : roots) rootsByName[r->name()].push_back(r);
    for (auto& p : pending_) {
      if (!p.assign) continue;  // its field was set again since
      GameObject* found = nullptr;
      std::string problem;
      if (!p.path.empty() && p.path[0] == '@') {
        // The reference gets the cached template object itself, not a copy. A template that refers
        // to itself this way is still in `loading_` at this point, so it is reported as a cycle.
        found = res_.loadTemplateFor(p.path.substr(1), [&](const std::string& m) { problem = m; });
        if (!found && problem.empty()) problem = "no template \"" + p.path.substr(1) + "\"";
      } else if (p.path.rfind("./", 0) == 0 || p.path.rfind("../", 0) == 0 || p.path == "." || p.path == "..") {
        GameObject* top = fileRoot(p.from);
        bool escaped = false;
        found = follow(p.from, p.path, top, escaped);
        if (escaped) problem = "\"" + p.path + "\" from \"" + p.objectPath + "\" climbs above the file's root object \"" + top->name() + "\"";
        else if (!found) problem = "no object at \"" + p.path + "\" from \"" + p.objectPath + "\"";
      } else {
        const auto slash = p.path.find('/');
        const std::string_view first = std::string_view(p.path).substr(0, slash);
        if (auto it = rootsByName.find(first); it != rootsByName.end()) {
          // Tries roots of the same name in file order until one contains the rest. For
          // "Door/Hinge" with two roots named Door, the second is used if only it has a Hinge.
          for (GameObject* r : it->second) {
            bool escaped = false;
            found = slash == std::string::npos ? r : follow(r, std::string_view(p.path).substr(slash + 1), nullptr, escaped);
            if (found) break;
          }
        }
        if (!found) problem = "no object at path \"" + p.path + "\"";
      }
      // Finding the object is not enough: `assign` may still refuse it, and its message is then
      // reported like a failed lookup.
      if (found) problem = p.assign(found);
      if (!problem.empty()) issues.push_back({file_, p.objectPath, p.field, problem});
    }
    pending_.clear();
    pendingOf_.clear();
    childIndex_.clear();
  }

  Resources& res_;
  World& world_;
  std::string file_;
  std::vector<Pending> pending_;
  // Values are positions in pending_, so the two must be cleared together.
  std::unordered_map<FieldKey, std::vector<std::size_t>, FieldKeyHash> pendingOf_;
  std::unordered_map<const GameObject*, std::unordered_map<std::string_view, GameObject*>> childIndex_;
  // These five members describe the field being loaded. They are how error() and resolveLater()
  // know what a loader's call is about, as loaders pass only a message or a path.
  GameObject* currentObject_ = nullptr;
  const Component* currentComponent_ = nullptr;
  const FieldInfo* currentField_ = nullptr;
  std::string objectPath_;
  std::string field_;
};

Resources::Resources(World& world, std::filesystem::path dir) : world_(world), dir_(std::move(dir)) {}

// A slash is not among the accepted characters, so a name is a single path part; "." and ".." pass
// the character test and have to be refused by hand. The cast matters because isalnum is undefined
// for negative char values.
bool Resources::validTemplateName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

std::filesystem::path Resources::templatePath(std::string_view name) const {
  // The ending is added as text, so a dot in the name survives: "a.b" becomes "a.b.json".
  return dir_ / "templates" / (std::string(name) + ".json");
}

// Returns the shared object on the shelf, which callers clone or refer to. Each null comes with a
// call to `report`. Refusals before the build are not cached: a cycle or a chain that is too long
// depends on who is asking, and a missing file is looked for again next time.
GameObject* Resources::loadTemplateFor(std::string_view name, const std::function<void(const std::string&)>& report) {
  if (!validTemplateName(name)) {
    if (name.size() > kMaxNameLength) report("the template name is " + kTooLong);
    else report("\"" + std::string(name) + "\" is not a template name (letters, digits, '_', '-', '.')");
    return nullptr;
  }
  if (auto it = templates_.find(name); it != templates_.end()) {
    // A cached null means the details were logged when the build failed, so this caller gets only
    // the short message.
    if (!it->second) report("template \"" + std::string(name) + "\" has problems (see above)");
    return it->second;
  }
  // If A places B and B places A, `loading_` holds A and B when A is asked for again. B then
  // fails, and A fails because of B.
  if (std::find(loading_.begin(), loading_.end(), name) != loading_.end()) {
    report("template \"" + std::string(name) + "\" places itself (a cycle)");
    return nullptr;
  }
  // With 16 names already being built, the next is refused as the 17th.
  if (loading_.size() >= static_cast<std::size_t>(kMaxTemplateChain)) {
    report("template \"" + std::string(name) + "\" would be the " + std::to_string(loading_.size() + 1) +
           "th template placed inside one another (the limit is " + std::to_string(kMaxTemplateChain) + ")");
    return nullptr;
  }
  const auto path = templatePath(name);
  // With an error code, exists() returns false instead of throwing, so a path that can't be
  // examined is reported as missing.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    report("no template \"" + std::string(name) + "\" (" + path.string() + " does not exist)");
    return nullptr;
  }
  // Must be in the list before build(), which comes back here for nested templates. The builder's
  // exceptions are turned into issues inside build(), so the matching pop still runs.
  loading_.emplace_back(name);
  std::vector<GameObject*> roots;
  auto issues = build(path, roots);
  loading_.pop_back();
  // Counted only when the build had no issues, since a root that failed to build would otherwise
  // bring a second, misleading message.
  if (issues.empty() && roots.size() != 1)
    issues.push_back({path.string(), "", "objects", "a template file holds exactly one root object"});
  GameObject* result = issues.empty() ? roots.front() : nullptr;
  if (!issues.empty()) {
    for (const auto& i : issues) world_.log().write(i.format());
    destroyAll(roots);
    report("template \"" + std::string(name) + "\" has problems (see above)");
  }
  // A failure is stored too, as null, so a broken template placed many times is built and logged
  // once.
  templates_.emplace(std::string(name), result);
  return result;
}

GameObject* Resources::loadTemplate(std::string_view name) {
  auto log = [this](const std::string& m) { world_.log().write(m); };
  GameObject* tpl = loadTemplateFor(name, log);
  if (!tpl) return nullptr;
  // A template played whole (a level) passes the same checks as --check-level, once: a value
  // they refuse (an index out of range, two wakers of one site) would misbehave in play.
  auto [it, fresh] = checked_.try_emplace(std::string(name), true);
  if (fresh) {
    std::vector<LoadIssue> issues;
    layoutCheck(*tpl, templatePath(name).string(), issues);
    for (const auto& i : issues) log(i.format());
    if (!issues.empty()) {
      log("template \"" + std::string(name) + "\" has " + std::to_string(issues.size()) +
          " problem(s) the level check reports (see above); it is not played");
      it->second = false;
    }
  }
  // A template that fails the layout check stays in `templates_`, so other files can still place
  // it; it is only refused for being played whole.
  return it->second ? tpl : nullptr;
}

std::vector<LoadIssue> Resources::build(const std::filesystem::path& file, std::vector<GameObject*>& roots) {
  const MergeFreedBlocks merged;
  const std::string fileName = file.string();
  std::string error;
  const auto text = readFileLimited(file, kMaxFileBytes, &error);
  // The message starts with the path, which the issue carries already.
  if (!text) return {{fileName, "", "", error.substr(std::min(error.size(), fileName.size() + 2))}};
  const auto doc = parseUntrustedJson(*text, kMaxDepth, true, &error);
  if (!doc) return {{fileName, "", "", "not valid JSON: " + error}};
  FileBuilder builder(*this, fileName);
  try {
    builder.buildFile(*doc);
  } catch (const std::exception& e) {
    // Nothing in the builder is meant to throw; if something does, the file is refused, not the game.
    builder.issues.push_back({fileName, "", "", std::string("unexpected problem while loading: ") + e.what()});
  }
  roots = builder.roots;
  return builder.issues;
}

void Resources::destroyAll(const std::vector<GameObject*>& roots) {
  // Last first: each is then the last child of the shelf, so removing it costs nothing.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) world_.destroyNow(**it);
}

std::vector<LoadIssue> Resources::loadScene(const std::filesystem::path& file) {
  const MergeFreedBlocks merged;
  std::vector<GameObject*> roots;
  auto issues = build(file, roots);
  if (!issues.empty()) {
    for (const auto& i : issues) world_.log().write(i.format());
    destroyAll(roots);
    return issues;
  }
  world_.adoptIntoScene(roots);
  return {};
}

namespace {

// Runs the layout check of every component under the built roots, switched on or not.
class LayoutChecker : public LayoutCheck {
 public:
  LayoutChecker(const ComponentRegistry& registry, std::string file, std::vector<LoadIssue>& issues)
      : registry_(registry), file_(std::move(file)), issues_(issues) {}

  // Visits an object before its children. `object_` and `kind_` must be set before each check,
  // because problem() reads them to say where the problem is and both are null until then.
  void visit(const GameObject& o) {
    for (const auto& c : o.components()) {
      const KindInfo* kind = registry_.kindOf(*c);
      if (!kind || !kind->check) continue;
      object_ = &o;
      kind_ = kind;
      kind->check(*c, *this);
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) visit(*o.child(i));
  }

  void problem(const std::string& field, const std::string& message) override { problemAt(*object_, field, message); }
  void problemAt(const GameObject& object, const std::string& field, const std::string& message) override {
    issues_.push_back({file_, object.path(), field.empty() ? kind_->name : kind_->name + "." + field, message});
  }

 private:
  const ComponentRegistry& registry_;
  std::string file_;
  std::vector<LoadIssue>& issues_;
  const GameObject* object_ = nullptr;
  const KindInfo* kind_ = nullptr;
};

}  // namespace

void Resources::layoutCheck(const GameObject& root, const std::string& file, std::vector<LoadIssue>& issues) const {
  LayoutChecker checker(world_.registry(), file, issues);
  checker.visit(root);
}

// The file's own objects are destroyed whatever the outcome, but templates it placed stay cached
// on the shelf. Its issues are returned and not logged here.
std::vector<LoadIssue> Resources::check(const std::filesystem::path& file) {
  std::vector<GameObject*> roots;
  auto issues = build(file, roots);
  // Layout checks only make sense over a file whose references all resolved.
  if (issues.empty())
    for (GameObject* r : roots) layoutCheck(*r, file.string(), issues);
  destroyAll(roots);
  return issues;
}

}  // namespace engine
