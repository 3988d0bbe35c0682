/*
 * Turns JSON into entities and components, and live entities back into JSON. Building has two
 * phases: first the whole tree is created with its awakening deferred and its fields loaded, while
 * references to other entities wait as fix-ups in the load context; once those have run, Activate
 * lets the components start. If anything fails before that, the entities made so far are
 * discarded, so no hook sees a half-built tree. Scene loading reports failure by exception,
 * spawning by a log entry and a null result.
 */
#include "engine/core/SceneLoader.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace engine {
namespace {
// Keys outside these sets are errors, so a misspelt name is reported instead of ignored. The
// "comment" key is accepted and not read.
const std::set<std::string> kEntityKeys = {"comment", "id", "name", "tag", "layer", "active", "transform", "components", "children", "template", "overrides"};
const std::set<std::string> kComponentKeys = {"comment", "type", "enabled", "fields"};
const std::set<std::string> kTransformKeys = {"position", "rotation", "scale"};

// Caps on hostile files. Content JSON is a few MB at most (the generated city is under 1 MB);
// nesting beyond a few dozen levels is never written by hand or by the tools, and the loaders,
// error messages (dump) and copies recurse once per level.
constexpr std::uintmax_t kMaxJsonBytes = 16u << 20;  // parsed, a document takes many times its text
constexpr int kMaxJsonDepth = 256;
// Template instances inside templates, and spawns made from hooks of a spawn in progress.
constexpr int kMaxTemplateNesting = 16;
constexpr int kMaxSpawnNesting = 32;
// Entities one file (scene, template, copy) may build, its template instances included: ten
// templates that each instance the next ten times would otherwise ask for 10^10 entities.
constexpr size_t kMaxEntitiesPerBuild = 100000;
// Plain globals shared by all builds, so builds must not run on several threads at once.
int g_templateNesting = 0;
int g_spawnNesting = 0;
size_t g_entitiesBuilt = 0;  // in the build under way
// Counts one build's entities from zero; a build inside it (a spawn from a hook) counts its own.
struct BuildCounter {
  size_t saved;
  BuildCounter() : saved(g_entitiesBuilt) { g_entitiesBuilt = 0; }
  ~BuildCounter() { g_entitiesBuilt = saved; }
  BuildCounter(const BuildCounter&) = delete;
  BuildCounter& operator=(const BuildCounter&) = delete;
};
// Lowers the depth again on every way out of the scope, exceptions included; otherwise failed
// builds would use up the limit.
struct NestingGuard {
  int& depth;
  explicit NestingGuard(int& d) : depth(d) { ++depth; }
  ~NestingGuard() { --depth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
};

// Makes the reference fix-ups added from `first` on report `where` (entity and component) when
// they fail, as the field errors read at once do.
void LocateFixups(LoadContext& ctx, size_t first, const std::string& where) {
  // `first` is the number of fix-ups before a component's fields were loaded, so those of earlier
  // components keep their own location.
  for (size_t i = first; i < ctx.fixups.size(); ++i)
    ctx.fixups[i] = [fix = std::move(ctx.fixups[i]), where] {
      try {
        fix();
      } catch (const FieldError& err) {
        throw SceneError(where + ": " + err.what());
      }
    };
}

// The deepest [ / { nesting of a JSON text (strings skipped), stopping early past `limit`.
int JsonDepth(const std::string& text, int limit) {
  // For [[{ with limit 2 the scan stops at the brace and returns 3; the caller needs to know that
  // the limit was passed, not by how much.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest && (deepest = depth) > limit) break;
    } else if (c == ']' || c == '}') {
      // Unbalanced brackets may take this below zero; the parser reports them later.
      --depth;
    }
  }
  return deepest;
}

// Gives entity 'Lamp' for a named entry, and entity #3 for an unnamed one at index 3, counted from
// zero.
std::string EntityLabel(const Json& ej, size_t index) {
  if (ej.is_object() && ej.contains("name") && ej["name"].is_string()) return "entity '" + ej["name"].get<std::string>() + "'";
  return "entity #" + std::to_string(index);
}

void ReadTransform(const Json& tj, Transform& t, LoadContext& ctx, const std::string& where) {
  if (!tj.is_object()) throw SceneError(where + ": field 'transform': expected an object");
  for (auto it = tj.begin(); it != tj.end(); ++it)
    if (!kTransformKeys.count(it.key())) throw SceneError(where + ": field 'transform." + it.key() + "': no such field");
  // Parts that are absent keep their present value, so a template instance can change its position
  // and keep the template's rotation and scale.
  try {
    if (tj.contains("position")) {
      Vector3 p;
      Codec<Vector3>::Load(p, tj["position"], ctx);
      t.SetLocalPosition(p);
    }
    if (tj.contains("rotation")) {
      Quaternion q;
      Codec<Quaternion>::Load(q, tj["rotation"], ctx);
      t.SetLocalRotation(q);
    }
    if (tj.contains("scale")) {
      Vector3 s;
      Codec<Vector3>::Load(s, tj["scale"], ctx);
      t.SetLocalScale(s);
    }
  } catch (const FieldError& e) {
    throw SceneError(where + ": field 'transform': " + e.what());
  }
}
}  // namespace

Json SceneLoader::ReadJsonFile(const std::string& path) {
  // With an error code these calls do not throw; a failure leaves the decision to the stream and
  // to the count while reading.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw SceneError(path + ": cannot open file (it is a folder)");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SceneError(path + ": cannot open file");
  const std::string tooLarge = path + ": file is larger than the " + std::to_string(kMaxJsonBytes) + " bytes a JSON file may have";
  if (const std::uintmax_t size = std::filesystem::file_size(path, ec); !ec && size > kMaxJsonBytes) throw SceneError(tooLarge);
  // Read at most one byte past the cap: a device or pipe has no size to check up front.
  std::string text;
  char buffer[1 << 16];
  // The last read usually comes up short and fails, yet still delivers bytes. A file of 70000
  // bytes gives 65536, then 4464 with the stream failed, then 0, which ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxJsonBytes) throw SceneError(tooLarge);
  }
  // Checked on the text, before a document exists that recursive code could walk. Depth 256 passes
  // and 257 does not.
  if (JsonDepth(text, kMaxJsonDepth) > kMaxJsonDepth)
    throw SceneError(path + ": lists and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {  // parse errors, and numbers beyond a double (1e400)
    throw SceneError(path + ": not valid JSON: " + e.what());
  }
}

// Creates one entity with its subtree and returns it. Whatever was created is listed in `out` even
// when this throws, which is what lets the caller discard it. Fix-ups of this file are left in
// `ctx` for the caller to run once all entities exist.
Entity* SceneLoader::BuildEntity(const Json& ej, Scene& scene, Transform* parent, LoadContext& ctx, Prepared& out,
                                 const std::string& where) {
  if (!ej.is_object()) throw SceneError(where + ": expected an object");
  for (auto it = ej.begin(); it != ej.end(); ++it)
    if (!kEntityKeys.count(it.key())) throw SceneError(where + ": field '" + it.key() + "': no such field");
  if (ej.contains("name") && !ej["name"].is_string()) throw SceneError(where + ": field 'name': expected a string");

  Entity* e = nullptr;
  // A value of the wrong JSON type read below (nlohmann's type errors) becomes this entity's error.
  try {
    if (ej.contains("template")) {
      // A template instance: the template's tree, with this entry's name, pose and overrides.
      if (!ej["template"].is_string()) throw SceneError(where + ": field 'template': expected a template name");
      const std::string tname = ej["template"].get<std::string>();
      // The depth is counted before this level is entered, so 16 nested instances work and the
      // seventeenth is refused.
      if (g_templateNesting >= kMaxTemplateNesting)
        throw SceneError(where + ": field 'template': templates nest deeper than " + std::to_string(kMaxTemplateNesting) +
                         " levels (does '" + tname + "' contain an instance of itself?)");
      NestingGuard nesting(g_templateNesting);
      auto t = TemplateLibrary::Get().Find(tname);
      if (!t) throw SceneError(where + ": field 'template': no template named '" + tname + "'");
      // The template gets its own context, so its ids may repeat those of the file that uses it,
      // or of another instance of the same template.
      LoadContext inner(t->file());
      Prepared sub;
      // On failure the instance's entities join `out` too, so the caller discards them.
      try {
        e = BuildEntity(t->root(), scene, parent, inner, sub, t->file() + ": " + EntityLabel(t->root(), 0));
        // The template's own references are settled before this entry's overrides are applied
        // further down.
        for (auto& fix : inner.fixups) fix();
      } catch (const SceneError& err) {
        out.entities.insert(out.entities.end(), sub.entities.begin(), sub.entities.end());
        // The outermost instance also names where it stands, so the error leads to both files.
        if (g_templateNesting == 1) throw SceneError(where + ": template '" + tname + "': " + err.what());
        // An inner level passes the error on as it is; the outermost one adds its location once.
        throw;
      } catch (const std::exception& err) {
        out.entities.insert(out.entities.end(), sub.entities.begin(), sub.entities.end());
        throw SceneError(t->file() + ": " + err.what());
      }
      out.entities.insert(out.entities.end(), sub.entities.begin(), sub.entities.end());
      out.components.insert(out.components.end(), sub.components.begin(), sub.components.end());
    } else {
      // A template instance is not counted here; its root is, when the nested call reaches this
      // branch.
      if (++g_entitiesBuilt > kMaxEntitiesPerBuild)
        throw SceneError(where + ": more than " + std::to_string(kMaxEntitiesPerBuild) +
                         " entities in one file (templates that instance each other many times?)");
      e = scene.CreateEntity(ej.value("name", std::string("Entity")));
      // Set before any component is added, and cleared by Activate once the whole build has
      // succeeded.
      e->awakeDeferred_ = true;
      out.entities.push_back(e);
      if (parent) e->transform().SetParent(parent, false);
    }

    // From here on both kinds of entry are treated alike: for a template instance `e` is the
    // template's finished root, and the keys present replace its values or add to it.
    if (ej.contains("id")) {
      // An unsigned number above the int64 maximum, such as 9223372036854775808, also counts as an
      // integer in the JSON library and would turn negative when converted.
      if (!ej["id"].is_number_integer() || (ej["id"].is_number_unsigned() && ej["id"].get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())))
        throw SceneError(where + ": field 'id': expected an integer");
      const int64_t id = ej["id"].get<int64_t>();
      // The instance's id goes into the outer file's context, so entities of that file can refer
      // to it.
      if (!ctx.localIds.emplace(id, e).second) throw SceneError(where + ": field 'id': id " + std::to_string(id) + " is used twice");
    }
    if (ej.contains("name")) {
      if (!ej["name"].is_string()) throw SceneError(where + ": field 'name': expected a string");
      e->name = ej["name"].get<std::string>();
    }
    if (ej.contains("tag")) {
      if (!ej["tag"].is_string()) throw SceneError(where + ": field 'tag': expected a string");
      e->tag = ej["tag"].get<std::string>();
    }
    if (ej.contains("layer")) {
      const Json& l = ej["layer"];
      int layer = -1;
      // Compared as 64-bit before narrowing: 4294967296 cut to an int would otherwise pass as
      // layer 0.
      if (l.is_number_integer()) layer = l.get<int64_t>() >= 0 && l.get<int64_t>() <= 31 ? l.get<int>() : -1;
      else if (l.is_string()) layer = ProjectSettings::Get().NameToLayer(l.get<std::string>());
      if (layer < 0 || layer > 31) throw SceneError(where + ": field 'layer': unknown layer " + l.dump());
      e->layer_ = layer;
    }
    if (ej.contains("transform")) ReadTransform(ej["transform"], e->transform(), ctx, where);
    if (ej.contains("active")) {
      if (!ej["active"].is_boolean()) throw SceneError(where + ": field 'active': expected true or false");
      e->SetActive(ej["active"].get<bool>());
    }
    if (ej.contains("components")) {
      const Json& list = ej["components"];
      if (!list.is_array()) throw SceneError(where + ": field 'components': expected a list");
      for (const Json& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
          throw SceneError(where + ": field 'components': each component needs a \"type\" name");
        for (auto it = cj.begin(); it != cj.end(); ++it)
          if (!kComponentKeys.count(it.key()))
            throw SceneError(where + ": component " + cj["type"].get<std::string>() + ": field '" + it.key() + "': no such field");
        const std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        if (!type) throw SceneError(where + ": unknown component type '" + typeName + "'");
        Component* c = e->AddComponent(*type);
        if (!c) throw SceneError(where + ": component type '" + typeName + "' cannot be created");
        // Recorded in file order, the order in which Activate hands the components on.
        out.components.push_back(c);
        const std::string cwhere = where + ": component " + typeName;
        if (cj.contains("enabled")) {
          if (!cj["enabled"].is_boolean()) throw SceneError(cwhere + ": field 'enabled': expected true or false");
          // Written straight to the member, so no setter acts on a component whose fields are not
          // loaded yet.
          c->enabled_ = cj["enabled"].get<bool>();
        }
        if (cj.contains("fields")) {
          if (!cj["fields"].is_object()) throw SceneError(cwhere + ": 'fields' must be an object");
          // Remembers where this component's fix-ups begin, so that LocateFixups wraps those
          // alone.
          const size_t deferred = ctx.fixups.size();
          try {
            type->table.Load(c, cj["fields"], ctx);
          } catch (const FieldError& err) {
            throw SceneError(cwhere + ": " + err.what());
          }
          LocateFixups(ctx, deferred, cwhere);
        }
      }
    }
    if (ej.contains("overrides")) {
      // {"TypeName": {field: value}} applied to the first component of that type in the instance.
      const Json& ov = ej["overrides"];
      if (!ov.is_object()) throw SceneError(where + ": field 'overrides': expected {\"Type\": {fields}}");
      for (auto it = ov.begin(); it != ov.end(); ++it) {
        if (!it.value().is_object()) throw SceneError(where + ": overrides: component " + it.key() + ": expected {field: value}");
        // An unregistered type name leaves the target null and so ends in the same error as a
        // component the instance lacks.
        const TypeInfo* type = TypeRegistry::Get().Find(it.key());
        Component* target = nullptr;
        if (type)
          for (const auto& c : e->components())
            if (&c->type() == type) {
              target = c.get();
              break;
            }
        if (!target) throw SceneError(where + ": overrides: the instance has no component '" + it.key() + "'");
        const size_t deferred = ctx.fixups.size();
        try {
          // Loaded with the outer context, so ids in an override mean entities of this file, not
          // of the template.
          type->table.Load(target, it.value(), ctx);
        } catch (const FieldError& err) {
          throw SceneError(where + ": overrides: component " + it.key() + ": " + err.what());
        }
        LocateFixups(ctx, deferred, where + ": overrides: component " + it.key());
      }
    }
    if (ej.contains("children")) {
      if (!ej["children"].is_array()) throw SceneError(where + ": field 'children': expected a list");
      BuildEntities(ej["children"], scene, &e->transform(), ctx, out, where);
    }
  } catch (const Json::exception& err) {
    throw SceneError(where + ": " + err.what());
  }
  return e;
}

void SceneLoader::BuildEntities(const Json& list, Scene& scene, Transform* parent, LoadContext& ctx, Prepared& out,
                                const std::string& where) {
  for (size_t i = 0; i < list.size(); ++i) {
    // The path grows with each level, as in "city.json: entity 'Block' > entity #2".
    const std::string label = (parent ? where + " > " : ctx.file + ": ") + EntityLabel(list[i], i);
    BuildEntity(list[i], scene, parent, ctx, out, label);
  }
}

void SceneLoader::Discard(Prepared& prepared) {
  // No hook has run on these entities, so they go without callbacks.
  World& world = World::Current();
  // Destroying one entity can take others in the list with it. The Refs give null for those, where
  // raw pointers would dangle.
  std::vector<Ref<Entity>> refs(prepared.entities.begin(), prepared.entities.end());
  for (Ref<Entity>& r : refs)
    if (Entity* e = r.get()) world.DestroyNow(e->transform().root()->entity());
  prepared = {};
}

// Builds the scene's entities without running their hooks; the caller passes the result to
// Activate. On failure the entities are discarded and the exception goes on to the caller.
SceneLoader::Prepared SceneLoader::PrepareScene(const Json& doc, Scene& scene, const std::string& file) {
  if (!doc.is_object()) throw SceneError(file + ": expected an object with \"entities\"");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "entities" && it.key() != "name" && it.key() != "comment" && it.key() != "include")
      throw SceneError(file + ": field '" + it.key() + "': no such field");
  if (!doc.contains("entities") || !doc["entities"].is_array()) throw SceneError(file + ": field 'entities': expected a list");
  Prepared out;
  LoadContext ctx(file);
  // One count covers this file, its includes and all template instances in them.
  BuildCounter counter;
  try {
    // Included files (content-relative paths, e.g. generated geometry) come first, each with its
    // own ids; then this file's entities.
    if (doc.contains("include")) {
      const Json& inc = doc["include"];
      if (!inc.is_array()) throw SceneError(file + ": field 'include': expected a list of content paths");
      for (const Json& p : inc) {
        // Any ".." is refused, even inside a name such as "a..b.json".
        if (!p.is_string() || p.get<std::string>().find("..") != std::string::npos)
          throw SceneError(file + ": field 'include': expected content-relative paths, got " + p.dump());
        const std::string path = ContentPath(p.get<std::string>());
        Json sub;
        try {
          sub = ReadJsonFile(path);
        } catch (const SceneError& err) {
          throw SceneError(file + ": field 'include': " + err.what());
        }
        if (!sub.is_object() || !sub.contains("entities") || !sub["entities"].is_array())
          throw SceneError(file + ": field 'include': " + path + ": field 'entities': expected a list");
        // An included file sees its own ids and not those of this file. Its "include" list, if it
        // has one, is not followed.
        LoadContext subCtx(path);
        try {
          BuildEntities(sub["entities"], scene, nullptr, subCtx, out, path);
          // Run after the whole file is built, so a reference may name an entity that stands
          // further down.
          for (auto& fix : subCtx.fixups) fix();
        } catch (const FieldError& err) {
          throw SceneError(path + ": " + err.what());
        } catch (const Json::exception& err) {
          throw SceneError(path + ": " + err.what());
        }
      }
    }
    BuildEntities(doc["entities"], scene, nullptr, ctx, out, file);
    for (auto& fix : ctx.fixups) fix();
  } catch (const FieldError& err) {
    Discard(out);
    throw SceneError(file + ": " + err.what());
  } catch (const Json::exception& err) {
    Discard(out);
    throw SceneError(file + ": " + err.what());
  } catch (...) {
    // Covers errors that already carry their location; they pass on unchanged after the clean-up.
    Discard(out);
    throw;
  }
  return out;
}

void SceneLoader::Activate(Prepared& prepared) {
  // All flags are cleared before the first component is activated, so a hook finds no entity of
  // this build still deferred.
  for (Entity* e : prepared.entities)
    if (e->alive()) e->awakeDeferred_ = false;
  World::Current().ActivateBuilt(prepared.components);
}

void SceneLoader::BuildScene(const Json& doc, Scene& scene, const std::string& file) {
  Prepared p = PrepareScene(doc, scene, file);
  Activate(p);
}

// Spawns one tree and activates it at once. Unlike scene loading it does not throw for a failed
// build: the error is logged and null returned.
Entity* SceneLoader::BuildTree(const Json& root, Scene& scene, Transform* parent, const std::string& file,
                               const Vector3* position, const Quaternion* rotation) {
  // A hook of a spawned entity may spawn again (a spawner in its own template): bounded.
  if (g_spawnNesting >= kMaxSpawnNesting) {
    Log::Error("spawn failed: " + file + ": spawns nest deeper than " + std::to_string(kMaxSpawnNesting) +
               " levels (a spawned entity's hook spawns again without end?)");
    return nullptr;
  }
  // The guard lives until the function returns and so covers Activate, where hooks run; a spawn
  // made by a hook therefore counts as one level deeper.
  NestingGuard nesting(g_spawnNesting);
  BuildCounter counter;
  Prepared out;
  LoadContext ctx(file);
  Entity* e = nullptr;
  try {
    e = BuildEntity(root, scene, parent, ctx, out, file + ": " + EntityLabel(root, 0));
    for (auto& fix : ctx.fixups) fix();
  } catch (const std::exception& err) {
    Discard(out);
    Log::Error(std::string("spawn failed: ") + err.what());
    return nullptr;
  }
  // Set before Activate, so the hooks already see the final pose. A position without a rotation,
  // or the reverse, has no effect.
  if (position && rotation) e->transform().SetPositionAndRotation(*position, *rotation);
  Activate(out);
  // A hook may have destroyed the new entity during activation, and then the caller gets null.
  return e->alive() ? e : nullptr;
}

// Writes the tree with the keys that BuildEntity reads, so BuildTree can make a copy from it. No
// defaults are passed to the field tables, so fields at their default value are written too.
Json SceneLoader::SaveTree(const Entity& root) {
  SaveContext ctx(SaveContext::Mode::Clone);
  std::vector<const Entity*> order{&root};
  // The list grows while it is walked, giving parents before children, level by level. A root with
  // children A and B, where A has child C, gets ids 1, 2, 3 and 4.
  for (size_t i = 0; i < order.size(); ++i)
    for (const Transform* c : order[i]->transform().children()) order.push_back(&c->entity());
  // All ids exist before any field is saved, so a reference can point to an entity that is written
  // later.
  for (size_t i = 0; i < order.size(); ++i) ctx.localIds[order[i]] = static_cast<int64_t>(i + 1);

  // A std::function, because the lambda has to call itself for the children.
  std::function<Json(const Entity&)> save = [&](const Entity& e) {
    const Transform& t = e.transform();
    const Quaternion q = t.localRotation();
    Json j{{"id", ctx.localIds[&e]},
           {"name", e.name},
           {"tag", e.tag},
           {"layer", e.layer()},
           {"active", e.activeSelf()},
           {"transform",
            {{"position", Json::array({t.localPosition().x, t.localPosition().y, t.localPosition().z})},
             {"rotation", Json::array({q.x, q.y, q.z, q.w})},
             {"scale", Json::array({t.localScale().x, t.localScale().y, t.localScale().z})}}}};
    Json comps = Json::array();
    for (const auto& c : e.components()) {
      // A component about to be destroyed is left out of the copy.
      if (c->destroyPending()) continue;
      comps.push_back({{"type", c->type().name}, {"enabled", c->enabled()}, {"fields", c->type().table.Save(c.get(), ctx)}});
    }
    j["components"] = std::move(comps);
    Json kids = Json::array();
    for (const Transform* c : t.children()) kids.push_back(save(c->entity()));
    if (!kids.empty()) j["children"] = std::move(kids);
    return j;
  };
  return save(root);
}

// Describes one entity for reading, not for loading: it uses runtime ids and keys such as
// "activeSelf" that BuildEntity rejects, and Euler angles in place of the quaternion that SaveTree
// writes.
Json SceneLoader::DumpEntity(const Entity& e) {
  SaveContext ctx(SaveContext::Mode::Dump);
  const Transform& t = e.transform();
  const Vector3 p = t.position();
  const Vector3 r = t.eulerAngles();
  Json j{{"id", e.instanceId()},
         {"name", e.name},
         {"tag", e.tag},
         {"layer", e.layer()},
         {"activeSelf", e.activeSelf()},
         {"activeInHierarchy", e.activeInHierarchy()},
         {"scene", e.scene() ? e.scene()->name() : ""},
         {"parent", t.parent() ? Json(t.parent()->entity().instanceId()) : Json()},
         {"position", Json::array({p.x, p.y, p.z})},
         {"rotation", Json::array({r.x, r.y, r.z})}};
  Json comps = Json::array();
  for (const auto& c : e.components()) {
    Json cj{{"type", c->type().name}, {"enabled", c->enabled()}};
    // A component whose fields cannot be saved gets an "error" entry, and the others are still
    // dumped.
    try {
      cj["fields"] = c->type().table.Save(c.get(), ctx);
    } catch (const std::exception& err) {
      cj["error"] = err.what();
    }
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  // Each system may add its own data to the finished object; without a current world that step is
  // left out.
  if (World* w = World::TryCurrent())
    w->ForEachSystem([&](EngineSystem* s) { s->DumpEntity(e, j); });
  return j;
}

}  // namespace engine
