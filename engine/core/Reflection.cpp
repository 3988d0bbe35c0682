/*
 * Converts component settings to and from JSON through tables of named fields, and keeps the
 * registry that finds component types by name or C++ type. Saving asks each field's codec for its
 * value; loading walks the JSON keys and hands each value to the matching field. Plain values are
 * written at once, while entity references are queued in the LoadContext, since their targets may
 * not exist yet. The caller has to fill localIds and then run the fixups, keeping the context and
 * the loaded objects in place until then, because the queued functions hold references to them.
 */
#include "engine/core/Reflection.h"
#include "engine/core/DetailFocus.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace engine {

const char* ArgKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None: return "none";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::Bool: return "bool";
    case ArgKind::String: return "string";
    case ArgKind::Entity: return "entity";
  }
  return "none";
}

std::string ShortTypeName(const std::type_info& info) {
  int status = 0;
  // The demangler allocates its result with malloc, so it is released with free once copied into
  // full. If demangling fails, the raw type name is used instead.
  char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
  std::string full = status == 0 && demangled ? demangled : info.name();
  std::free(demangled);
  // Drop template arguments' namespaces only at the top level: take what follows the last "::"
  // that is not inside angle brackets.
  int depth = 0;
  size_t cut = 0;
  // For "engine::Foo<a::B>" the first "::" sets cut to 8 and the one inside the brackets is
  // skipped, which leaves "Foo<a::B>".
  for (size_t i = 0; i + 1 < full.size(); ++i) {
    if (full[i] == '<') ++depth;
    else if (full[i] == '>') --depth;
    else if (depth == 0 && full[i] == ':' && full[i + 1] == ':') cut = i + 2;
  }
  return full.substr(cut);
}

// The result points into the fields vector, so adding a field can invalidate it.
const FieldInfo* FieldTable::Find(std::string_view name) const {
  for (const FieldInfo& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// For a component, object must be a Component pointer turned into void*, because the field
// functions cast back through Component before reaching the concrete type.
Json FieldTable::Save(const void* object, SaveContext& ctx, const Json* defaults) const {
  Json out = Json::object();
  for (const FieldInfo& f : fields) {
    Json v = f.save(object, ctx);
    // A value equal to its default is left out. A field that the defaults do not mention is still
    // written.
    if (defaults && defaults->contains(f.name) && (*defaults)[f.name] == v) continue;
    out[f.name] = std::move(v);
  }
  return out;
}

// Fields are applied in the order the JSON yields them, so when one throws, those before it have
// already been changed.
void FieldTable::Load(void* object, const Json& value, LoadContext& ctx) const {
  if (!value.is_object()) throw FieldError("expected {field: value, ...}, got " + detail::JsonTypeName(value));
  for (auto it = value.begin(); it != value.end(); ++it) {
    const FieldInfo* f = Find(it.key());
    if (!f) throw FieldError("field '" + it.key() + "': no such field");
    // Marks where this field's own fixups begin, so that just those are wrapped below. For nested
    // records the inner Load wraps first and the outer one again, giving "field 'a': field 'b':
    // ...".
    const size_t deferred = ctx.fixups.size();
    try {
      f->load(object, it.value(), ctx);
      // References resolve after the whole file is read; their errors still name this field.
      for (size_t i = deferred; i < ctx.fixups.size(); ++i)
        ctx.fixups[i] = [fix = std::move(ctx.fixups[i]), name = it.key()] {
          try {
            fix();
          } catch (const FieldError& e) {
            throw FieldError("field '" + name + "': " + e.what());
          } catch (const Json::exception& e) {
            throw FieldError("field '" + name + "': " + e.what());
          }
        };
    } catch (const FieldError& e) {
      throw FieldError("field '" + it.key() + "': " + e.what());
    } catch (const Json::exception& e) {  // a part of the value has the wrong JSON type
      // Rethrown as FieldError, so JSON library errors reach the caller in the same form as codec
      // errors, with the field named.
      throw FieldError("field '" + it.key() + "': " + e.what());
    }
  }
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
  for (const MethodInfo& m : methods)
    if (m.name == method) return &m;
  return nullptr;
}

// Built on the first call by saving a freshly created component, then cached in the record behind
// a const_cast. A type without a create function, such as an abstract one, keeps null defaults.
const Json& TypeInfo::Defaults() const {
  if (defaults.is_null() && create) {
    auto* self = const_cast<TypeInfo*>(this);
    std::unique_ptr<Component> probe = create();
    SaveContext ctx(SaveContext::Mode::Dump);
    self->defaults = table.Save(probe.get(), ctx);
  }
  return defaults;
}

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

// Adding a type again returns its existing record and ignores the name. A different type with a
// taken name gets a suffix, "Health" then "Health#2", so the key depends on registration order.
TypeInfo& TypeRegistry::Add(std::type_index type, std::string name) {
  if (auto it = byType_.find(type); it != byType_.end()) return *it->second;
  std::string key = name;
  for (int n = 2; byName_.count(key); ++n) key = name + "#" + std::to_string(n);  // two local types of one name
  auto info = std::make_unique<TypeInfo>();
  info->name = key;
  info->cppType = type;
  // Taken before the unique_ptr is moved. byName_ owns the record while byType_ holds a plain
  // pointer to the same object, which the move does not relocate.
  TypeInfo& ref = *info;
  byName_[key] = std::move(info);
  byType_[type] = &ref;
  return ref;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, t] : byName_) out.push_back(t.get());
  return out;
}

// ---------------------------------------------------------------- contexts and codecs

Entity* LoadContext::ResolveEntity(const Json& j) const {
  // A bare integer is a file-local id, looked up in localIds. Callers use the returned pointer
  // without a null check, so a failed lookup has to throw.
  if (j.is_number_integer()) {
    auto it = localIds.find(j.get<int64_t>());
    if (it == localIds.end()) throw FieldError("no entity with id " + std::to_string(j.get<int64_t>()) + " in this file");
    return it->second;
  }
  if (j.is_object() && j.contains("find") && j["find"].is_string()) {
    // By name or "/" path among the entities already built (other files of the scene included),
    // active ones first: lets hand-written parts and templates point at generated or HUD entities.
    const std::string name = j["find"].get<std::string>();
    World& w = World::Current();
    const size_t slash = name.find('/');
    for (Entity* e : w.AllEntities()) {
      if (e->destroyPending()) continue;
      if (slash == std::string::npos) {
        if (e->name == name) return e;
      } else if (!e->transform().parent() && e->name == name.substr(0, slash)) {
        // For "HUD/Panel/Icon" the root must be named "HUD" and Find receives "Panel/Icon". If
        // that root has no such child, the search goes on to the next root of the same name.
        if (Transform* t = e->transform().Find(std::string_view(name).substr(slash + 1))) return &t->entity();
      }
    }
    throw FieldError("no entity named '" + name + "'");
  }
  if (j.is_object() && j.contains("instance")) {
    // Negative or too wide numbers are refused here, before the conversion to uint32_t could wrap
    // them onto some other entity's id.
    if (!detail::NumberFits<uint32_t>(j["instance"])) throw FieldError("bad entity reference " + j.dump());
    Entity* e = World::Current().FindByInstanceId(j["instance"].get<uint32_t>());
    if (!e) throw FieldError("entity instance " + j["instance"].dump() + " no longer exists");
    return e;
  }
  throw FieldError("bad entity reference " + j.dump());
}

Json SaveContext::EncodeEntity(const Entity* e) const {
  if (!e) return nullptr;
  // Entities inside the copied subtree become bare local ids and those outside it {"instance": n},
  // the two forms ResolveEntity tells apart. Dump mode writes the instance id as a bare number,
  // which ResolveEntity would take for a file-local id.
  if (mode == Mode::Clone) {
    auto it = localIds.find(e);
    if (it != localIds.end()) return it->second;
    return Json{{"instance", e->instanceId()}};
  }
  return e->instanceId();
}

namespace detail {
std::string NumberError(const Json& j, const char* expected) {
  if (j.is_number()) return std::string("value ") + j.dump() + " is out of range for " + expected;
  return std::string("expected ") + expected + ", got " + JsonTypeName(j);
}

std::string JsonTypeName(const Json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "bool";
  // Has to precede the is_number test, which is true for integers as well.
  if (j.is_number_integer()) return "integer";
  if (j.is_number()) return "number";
  if (j.is_string()) return "string";
  if (j.is_array()) return "list";
  return "object";
}

// Fills as many entries of out as the list holds, so out needs room for maxCount. Entries beyond
// the list keep what the caller put there, which is how optional parts get their defaults.
void ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, const char* what) {
  if (!j.is_array() || j.size() < minCount || j.size() > maxCount)
    throw FieldError(std::string("expected ") + what + ", got " + j.dump());
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) throw FieldError(std::string("expected ") + what + ", got " + j.dump());
    if (!NumberFits<float>(j[i])) throw FieldError(std::string("expected ") + what + ": " + j[i].dump() + " is out of range");
    out[i] = j[i].get<float>();
  }
}
}  // namespace detail

void Codec<Quaternion>::Load(Quaternion& q, const Json& j, LoadContext&) {
  float f[4] = {0, 0, 0, 1};
  detail::ReadFloats(j, f, 3, 4, "rotation: Euler degrees [x, y, z] or quaternion [x, y, z, w]");
  // The element count picks the meaning: three numbers are Euler degrees, four are components that
  // get normalised, so [0, 0, 0, 2] loads as [0, 0, 0, 1].
  if (j.size() == 3) q = Quaternion::Euler(f[0], f[1], f[2]);
  else q = Quaternion{f[0], f[1], f[2], f[3]}.normalized();
}

void Codec<Color>::Load(Color& c, const Json& j, LoadContext&) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') throw FieldError("expected colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + s);
    auto byte = [&](size_t at) -> float {
      char* end = nullptr;
      const std::string part = s.substr(at, 2);
      long v = std::strtol(part.c_str(), &end, 16);
      if (*end) throw FieldError("bad hex colour " + s);
      return static_cast<float>(v) / 255.0f;
    };
    // The offsets skip the '#': "#FF8000" gives 255/255 = 1, 128/255 = about 0.502 and 0, with
    // alpha 1 because no fourth pair is present. The length check above keeps each offset inside
    // the string.
    c = Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    return;
  }
  float f[4] = {0, 0, 0, 1};
  detail::ReadFloats(j, f, 3, 4, "colour [r, g, b] or [r, g, b, a]");
  c = Color{f[0], f[1], f[2], f[3]};
}

void Codec<LayerMask>::Load(LayerMask& m, const Json& j, LoadContext&) {
  if (j.is_number_integer()) {
    // -1 (all layers) and any 32-bit pattern are accepted; wider numbers are a mistake.
    if (!detail::NumberFits<uint32_t>(j) && !detail::NumberFits<int32_t>(j)) throw FieldError(detail::NumberError(j, "layer mask (32 bits)"));
    // Going through int64_t lets both spellings of a full mask, -1 and 4294967295, end up as the
    // same 32 bits.
    m.value = static_cast<uint32_t>(j.get<int64_t>());
    return;
  }
  if (!j.is_array()) throw FieldError("expected layer mask (integer or list of layer names), got " + detail::JsonTypeName(j));
  m.value = 0;
  for (const Json& name : j) {
    if (!name.is_string()) throw FieldError("layer mask list holds a non-name: " + name.dump());
    const int layer = LayerMask::NameToLayer(name.get<std::string>());
    if (layer < 0) throw FieldError("unknown layer '" + name.get<std::string>() + "'");
    // Names combine by OR, so layers 1 and 3 give 2 | 8 = 10 and a repeated name changes nothing.
    // An empty list leaves the mask at 0.
    m.value |= 1u << layer;
  }
}

Json Codec<AnimationCurve>::Save(const AnimationCurve& c, SaveContext&) {
  Json keys = Json::array();
  for (const Keyframe& k : c.keys) keys.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
  return keys;
}

void Codec<AnimationCurve>::Load(AnimationCurve& c, const Json& j, LoadContext&) {
  if (!j.is_array()) throw FieldError("expected curve keys [[time, value, inTangent, outTangent], ...]");
  c.keys.clear();
  for (const Json& k : j) {
    // A key may stop after two or three numbers; the missing tangents stay 0. Keys are appended in
    // file order and not sorted here.
    float f[4] = {0, 0, 0, 0};
    detail::ReadFloats(k, f, 2, 4, "curve key [time, value, inTangent, outTangent]");
    Keyframe key;
    key.time = f[0];
    key.value = f[1];
    key.inTangent = f[2];
    key.outTangent = f[3];
    c.keys.push_back(key);
  }
}

void Codec<TemplateRef>::Load(TemplateRef& t, const Json& j, LoadContext&) {
  if (j.is_null()) {
    t.name.clear();
    return;
  }
  if (!j.is_string()) throw FieldError("expected template name (string), got " + detail::JsonTypeName(j));
  t.name = j.get<std::string>();
}

Json Codec<Event>::Save(const Event& e, SaveContext& ctx) {
  Json calls = Json::array();
  for (const PersistentCall& c : e.persistentCalls()) {
    Json call{{"target", ctx.EncodeEntity(c.target.get())}, {"component", c.component}, {"method", c.method}};
    if (!c.argument.is_null()) call["arg"] = c.argument;
    calls.push_back(std::move(call));
  }
  return calls;
}

void Codec<Event>::Load(Event& e, const Json& j, LoadContext& ctx) {
  if (!j.is_array()) throw FieldError("expected a list of calls [{\"target\", \"component\", \"method\", \"arg\"}]");
  e.RemoveAllListeners();
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& call = j[i];
    const std::string where = "call " + std::to_string(i) + ": ";
    if (!call.is_object() || !call.contains("target") || !call.contains("method"))
      throw FieldError(where + "needs \"target\" and \"method\"");
    if (!call["method"].is_string() || (call.contains("component") && !call["component"].is_string()))
      throw FieldError(where + "\"component\" and \"method\" are names (strings)");
    PersistentCall pc;
    pc.component = call.value("component", std::string("Entity"));
    pc.method = call["method"].get<std::string>();
    if (call.contains("arg")) pc.argument = call["arg"];
    // Bool is the argument kind of SetActive, the one method accepted for "Entity"; component
    // methods replace it with their registered kind.
    ArgKind expected = ArgKind::Bool;
    if (pc.component == "Entity") {
      if (pc.method != "SetActive") throw FieldError(where + "Entity has no bindable method '" + pc.method + "'");
    } else {
      // The component type must already be registered when the event is loaded, since this check
      // runs at once and is not deferred.
      const TypeInfo* type = TypeRegistry::Get().Find(pc.component);
      if (!type) throw FieldError(where + "unknown component type '" + pc.component + "'");
      const MethodInfo* m = type->FindMethod(pc.method);
      if (!m) throw FieldError(where + pc.component + " has no bindable method '" + pc.method + "'");
      expected = m->arg;
    }
    const Json& a = pc.argument;
    // A missing arg is null here, which suits a method without arguments. An integer such as 3
    // passes for Float, but 3.5 fails for Int. Entity arguments pass unchecked, as they are
    // resolved in the fixup.
    const bool ok = (expected == ArgKind::None && a.is_null()) || (expected == ArgKind::Int && detail::NumberFits<int>(a)) ||
                    (expected == ArgKind::Float && detail::NumberFits<float>(a)) || (expected == ArgKind::Bool && a.is_boolean()) ||
                    (expected == ArgKind::String && a.is_string()) || (expected == ArgKind::Entity);
    if (!ok) throw FieldError(where + pc.component + "." + pc.method + " takes " + ArgKindName(expected) + ", got " + detail::JsonTypeName(a));
    e.AddPersistentCall(std::move(pc));
    // The fixup keeps an index and not a pointer, because adding further calls may reallocate the
    // vector.
    const size_t index = e.persistentCalls().size() - 1;
    Json target = call["target"];
    Json arg = call.contains("arg") ? call["arg"] : Json();
    const bool entityArg = expected == ArgKind::Entity && !arg.is_null();
    ctx.Defer([&e, index, target, arg, entityArg, &ctx] {
      auto& calls = const_cast<std::vector<PersistentCall>&>(e.persistentCalls());
      calls[index].target = ctx.ResolveEntity(target);
      // Swaps the reference as written for the live entity's instance id, so the stored argument
      // no longer depends on this file's localIds.
      if (entityArg) calls[index].argument = Json{{"instance", ctx.ResolveEntity(arg)->instanceId()}};
    });
  }
}

// Makes DetailFocus available to lookups by name. Repeated calls do nothing more, because TypeOf
// registers a type just once.
void RegisterCoreTypes() { RegisterType<DetailFocus>(); }

}  // namespace engine
