#pragma once
// Type registration and the field codecs. A component declares its reflected settings in a
// static Reflect function:
//
//   static void Reflect(TypeBuilder<Health>& t) {
//     t.field("maxHealth", &Health::maxHealth).field("OnDie", &Health::OnDie).method("Die", &Health::Die);
//   }
//
// Plain records used as fields (e.g. a per-level table row) declare the same function.

#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Color.h"
#include "engine/core/Entity.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Reflection.h"
#include "engine/core/Template.h"
#include "engine/core/Vector3.h"

namespace engine {

/// Reading state: file-local entity ids and the reference fix-ups run once all entities exist.
class LoadContext {
 public:
  explicit LoadContext(std::string fileLabel) : file(std::move(fileLabel)) {}
  std::string file;
  std::unordered_map<int64_t, Entity*> localIds;
  std::vector<std::function<void()>> fixups;

  void Defer(std::function<void()> fn) { fixups.push_back(std::move(fn)); }
  /// An entity reference as written: a file-local id, or {"instance": n} for a live entity.
  Entity* ResolveEntity(const Json& j) const;
};

/// Writing state: in Clone mode references inside the copied subtree become local ids.
class SaveContext {
 public:
  enum class Mode { Dump, Clone };
  explicit SaveContext(Mode m) : mode(m) {}
  Mode mode;
  std::unordered_map<const Entity*, int64_t> localIds;
  Json EncodeEntity(const Entity* e) const;
};

template <class T> struct Codec;

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

/// Finds the k-th component of type T on an entity (T may be an interface).
template <class T>
T* NthComponent(Entity& e, int index) {
  std::vector<T*> v;
  e.GetComponents<T>(v);
  return index >= 0 && index < static_cast<int>(v.size()) ? v[static_cast<size_t>(index)] : nullptr;
}
template <class T>
int IndexOfComponent(const Entity& e, const T* c) {
  std::vector<T*> v;
  e.GetComponents<T>(v);
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == c) return static_cast<int>(i);
  return 0;
}
template <class T>
const Entity* OwnerOf(const T* p) {
  if (!p) return nullptr;
  if constexpr (std::is_same_v<T, Entity>) return p;
  else if constexpr (std::is_same_v<T, Transform>) return &p->entity();
  else {
    auto* c = dynamic_cast<const Component*>(p);
    return c ? &c->entity() : nullptr;
  }
}
std::string JsonTypeName(const Json& j);
}  // namespace detail

template <class T> class TypeBuilder;

/// Field table of a plain record type (built once from R::Reflect).
template <class R>
const FieldTable& RecordTable();

// ---- codecs ----

namespace detail {
/// True when JSON value `j` is a number that T holds as written: 1e39 does not fit a float and
/// 2^31 no int (converting them would give inf or a wrapped value, and is undefined behaviour).
template <class T>
bool NumberFits(const Json& j) {
  if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number_float()) return j.is_number();
    const double d = j.get<double>();
    return d >= -static_cast<double>(std::numeric_limits<T>::max()) && d <= static_cast<double>(std::numeric_limits<T>::max());
  } else {
    if (j.is_number_unsigned()) return std::cmp_less_equal(j.get<uint64_t>(), std::numeric_limits<T>::max());
    return j.is_number_integer() && std::in_range<T>(j.get<int64_t>());
  }
}
std::string NumberError(const Json& j, const char* expected);
}  // namespace detail

#define SKY_NUMBER_CODEC(T, NAME, CHECK)                                                        \
  template <> struct Codec<T> {                                                                 \
    static std::string Name() { return NAME; }                                                  \
    static Json Save(const T& v, SaveContext&) { return v; }                                    \
    static void Load(T& v, const Json& j, LoadContext&) {                                       \
      if (!(CHECK)) throw FieldError(detail::NumberError(j, NAME));                             \
      v = j.get<T>();                                                                           \
    }                                                                                           \
  };
SKY_NUMBER_CODEC(int, "int", detail::NumberFits<int>(j))
SKY_NUMBER_CODEC(int64_t, "int64", detail::NumberFits<int64_t>(j))
SKY_NUMBER_CODEC(uint32_t, "uint32", detail::NumberFits<uint32_t>(j))
SKY_NUMBER_CODEC(float, "float", detail::NumberFits<float>(j))
SKY_NUMBER_CODEC(double, "double", detail::NumberFits<double>(j))
#undef SKY_NUMBER_CODEC
template <> struct Codec<bool> {
  static std::string Name() { return "bool"; }
  static Json Save(const bool& v, SaveContext&) { return v; }
  static void Load(bool& v, const Json& j, LoadContext&) {
    if (!j.is_boolean()) throw FieldError("expected bool, got " + detail::JsonTypeName(j));
    v = j.get<bool>();
  }
};

template <> struct Codec<std::string> {
  static std::string Name() { return "string"; }
  static Json Save(const std::string& v, SaveContext&) { return v; }
  static void Load(std::string& v, const Json& j, LoadContext&) {
    if (!j.is_string()) throw FieldError("expected string, got " + detail::JsonTypeName(j));
    v = j.get<std::string>();
  }
};

template <class E>
  requires std::is_enum_v<E>
struct Codec<E> {
  static std::string Name() { return "enum"; }
  static Json Save(const E& v, SaveContext&) { return static_cast<int>(v); }
  static void Load(E& v, const Json& j, LoadContext&) {
    if (!detail::NumberFits<int>(j)) throw FieldError(detail::NumberError(j, "enum value (integer)"));
    v = static_cast<E>(j.get<int>());
  }
};

namespace detail {
void ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, const char* what);
}

template <> struct Codec<Vector3> {
  static std::string Name() { return "Vector3"; }
  static Json Save(const Vector3& v, SaveContext&) { return Json::array({v.x, v.y, v.z}); }
  static void Load(Vector3& v, const Json& j, LoadContext&) {
    float f[3];
    detail::ReadFloats(j, f, 3, 3, "Vector3 [x, y, z]");
    v = Vector3{f[0], f[1], f[2]};
  }
};
template <> struct Codec<Vector2> {
  static std::string Name() { return "Vector2"; }
  static Json Save(const Vector2& v, SaveContext&) { return Json::array({v.x, v.y}); }
  static void Load(Vector2& v, const Json& j, LoadContext&) {
    float f[2];
    detail::ReadFloats(j, f, 2, 2, "Vector2 [x, y]");
    v = Vector2{f[0], f[1]};
  }
};
/// Quaternions are written as Euler degrees [x, y, z] or as [x, y, z, w].
template <> struct Codec<Quaternion> {
  static std::string Name() { return "Quaternion"; }
  static Json Save(const Quaternion& q, SaveContext&) { return Json::array({q.x, q.y, q.z, q.w}); }
  static void Load(Quaternion& q, const Json& j, LoadContext&);
};
/// Colours are [r, g, b] / [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <> struct Codec<Color> {
  static std::string Name() { return "Color"; }
  static Json Save(const Color& c, SaveContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
  static void Load(Color& c, const Json& j, LoadContext&);
};
/// Layer masks are an integer or a list of layer names.
template <> struct Codec<LayerMask> {
  static std::string Name() { return "LayerMask"; }
  static Json Save(const LayerMask& m, SaveContext&) { return m.value; }
  static void Load(LayerMask& m, const Json& j, LoadContext&);
};
template <> struct Codec<AnimationCurve> {
  static std::string Name() { return "AnimationCurve"; }
  static Json Save(const AnimationCurve& c, SaveContext&);
  static void Load(AnimationCurve& c, const Json& j, LoadContext&);
};
template <> struct Codec<TemplateRef> {
  static std::string Name() { return "Template"; }
  static Json Save(const TemplateRef& t, SaveContext&) { return t.name.empty() ? Json() : Json(t.name); }
  static void Load(TemplateRef& t, const Json& j, LoadContext&);
};
template <class T> struct Codec<AssetRef<T>> {
  static std::string Name() { return "Asset"; }
  static Json Save(const AssetRef<T>& a, SaveContext&) { return a.name.empty() ? Json() : Json(a.name); }
  static void Load(AssetRef<T>& a, const Json& j, LoadContext&) {
    if (j.is_null()) { a = AssetRef<T>(); return; }
    if (!j.is_string()) throw FieldError("expected asset name (string), got " + detail::JsonTypeName(j));
    a = AssetRef<T>(j.get<std::string>());
  }
};
template <> struct Codec<Event> {
  static std::string Name() { return "Event"; }
  static Json Save(const Event& e, SaveContext& ctx);
  static void Load(Event& e, const Json& j, LoadContext& ctx);
};
template <class T> struct Codec<EventT<T>> {
  static std::string Name() { return "Event"; }
  static Json Save(const EventT<T>& e, SaveContext& ctx) { return Codec<Event>::Save(e.persistent(), ctx); }
  static void Load(EventT<T>& e, const Json& j, LoadContext& ctx) { Codec<Event>::Load(e.persistent(), j, ctx); }
};

/// References: a file-local entity id (the component is the first of its type on that entity),
/// {"id": n, "index": k} for the k-th, {"find": "name or path"} for an entity of the scene built
/// before this one (e.g. in an included file), {"instance": n} for a live entity, or null.
template <class T> struct Codec<Ref<T>> {
  static std::string Name() { return "Ref<" + ShortTypeName(typeid(T)) + ">"; }
  static Json Save(const Ref<T>& r, SaveContext& ctx) {
    T* p = r.get();
    const Entity* owner = detail::OwnerOf<T>(p);
    if (!owner) return nullptr;
    Json id = ctx.EncodeEntity(owner);
    if constexpr (!std::is_same_v<T, Entity> && !std::is_same_v<T, Transform>) {
      int index = detail::IndexOfComponent<T>(*owner, p);
      if (index > 0) {
        Json o = id.is_object() ? id : Json{{"id", id}};
        o["index"] = index;
        return o;
      }
    }
    return id;
  }
  static void Load(Ref<T>& r, const Json& j, LoadContext& ctx) {
    if (j.is_null()) { r.Reset(); return; }
    if (!j.is_number_integer() && !j.is_object())
      throw FieldError("expected an entity id, got " + detail::JsonTypeName(j));
    ctx.Defer([&r, j, &ctx] {
      int index = 0;
      Json idj = j;
      if (j.is_object() && j.contains("index")) {
        if (!detail::NumberFits<int>(j["index"])) throw FieldError("reference 'index' must be an integer, got " + j["index"].dump());
        index = j["index"].get<int>();
        idj = j.contains("id") ? j["id"] : Json{{"instance", j.value("instance", 0)}};
      }
      Entity* e = ctx.ResolveEntity(idj);
      if constexpr (std::is_same_v<T, Entity>) {
        r = e;
      } else if constexpr (std::is_same_v<T, Transform>) {
        r = &e->transform();
      } else {
        T* c = detail::NthComponent<T>(*e, index);
        if (!c) throw FieldError("entity '" + e->name + "' has no " + ShortTypeName(typeid(T)));
        r = c;
      }
    });
  }
};

template <class T> struct Codec<std::vector<T>> {
  static std::string Name() { return "list<" + Codec<T>::Name() + ">"; }
  static Json Save(const std::vector<T>& v, SaveContext& ctx) {
    Json a = Json::array();
    for (const T& item : v) a.push_back(Codec<T>::Save(item, ctx));
    return a;
  }
  static void Load(std::vector<T>& v, const Json& j, LoadContext& ctx) {
    if (!j.is_array()) throw FieldError("expected a list, got " + detail::JsonTypeName(j));
    v.clear();
    v.resize(j.size());  // sized first: deferred reference fix-ups keep element addresses
    for (size_t i = 0; i < j.size(); ++i) {
      try {
        if constexpr (std::is_same_v<T, bool>) {
          bool b = false;
          Codec<bool>::Load(b, j[i], ctx);
          v[i] = b;
        } else {
          Codec<T>::Load(v[i], j[i], ctx);
        }
      } catch (const FieldError& e) {
        throw FieldError("[" + std::to_string(i) + "]: " + e.what());
      }
    }
  }
};

/// Plain records with a static Reflect(TypeBuilder<R>&).
template <class R>
  requires(requires(TypeBuilder<R>& b) { R::Reflect(b); } && !std::is_base_of_v<Component, R>)
struct Codec<R> {
  static std::string Name() { return ShortTypeName(typeid(R)); }
  static Json Save(const R& r, SaveContext& ctx) { return RecordTable<R>().Save(&r, ctx); }
  static void Load(R& r, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) throw FieldError("expected an object, got " + detail::JsonTypeName(j));
    RecordTable<R>().Load(&r, j, ctx);
  }
};

// ---- methods ----

namespace detail {
template <class A> struct ArgTraits;
template <> struct ArgTraits<void> { static constexpr ArgKind kind = ArgKind::None; };
template <> struct ArgTraits<int> {
  static constexpr ArgKind kind = ArgKind::Int;
  static int From(const Json& j, Entity*) {
    if (!j.is_number()) return 0;
    const double d = j.get<double>();  // saturated: casting a double outside int is undefined
    if (!(d > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (!(d < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(d);
  }
};
template <> struct ArgTraits<float> {
  static constexpr ArgKind kind = ArgKind::Float;
  static float From(const Json& j, Entity*) {
    if (!j.is_number()) return 0.0f;
    return static_cast<float>(std::clamp(j.get<double>(), -static_cast<double>(std::numeric_limits<float>::max()),
                                         static_cast<double>(std::numeric_limits<float>::max())));
  }
};
template <> struct ArgTraits<bool> {
  static constexpr ArgKind kind = ArgKind::Bool;
  static bool From(const Json& j, Entity*) { return j.is_boolean() ? j.get<bool>() : (j.is_number() && j.get<double>() != 0); }
};
template <> struct ArgTraits<std::string> {
  static constexpr ArgKind kind = ArgKind::String;
  static std::string From(const Json& j, Entity*) { return j.is_string() ? j.get<std::string>() : std::string(); }
};
template <> struct ArgTraits<std::string_view> : ArgTraits<std::string> {};
template <> struct ArgTraits<Entity*> {
  static constexpr ArgKind kind = ArgKind::Entity;
  static Entity* From(const Json&, Entity* e) { return e; }
};

template <class T, class M> struct MethodThunk;
template <class T, class R>
struct MethodThunk<T, R (T::*)()> {
  static constexpr ArgKind kind = ArgKind::None;
  static auto Make(R (T::*fn)()) {
    return [fn](Component& c, const Json&, Entity*) { (static_cast<T&>(c).*fn)(); };
  }
};
template <class T, class R, class A>
struct MethodThunk<T, R (T::*)(A)> {
  using Arg = std::remove_cvref_t<A>;
  static constexpr ArgKind kind = ArgTraits<Arg>::kind;
  static auto Make(R (T::*fn)(A)) {
    return [fn](Component& c, const Json& j, Entity* e) {
      Arg value = ArgTraits<Arg>::From(j, e);
      (static_cast<T&>(c).*fn)(value);
    };
  }
};
}  // namespace detail

// ---- the builder ----

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(FieldTable& table, TypeInfo* type) : table_(table), type_(type) {}

  /// A reflected field: its name in files and the dump, read and written through its codec.
  template <class V, class Owner>
  TypeBuilder& field(const char* name, V Owner::*member) {
    static_assert(std::is_base_of_v<Owner, T> || std::is_same_v<Owner, T>);
    FieldInfo f;
    f.name = name;
    f.typeName = Codec<V>::Name();
    f.save = [member](const void* obj, SaveContext& ctx) { return Codec<V>::Save(Self(obj)->*member, ctx); };
    f.load = [member](void* obj, const Json& j, LoadContext& ctx) { Codec<V>::Load(Self(obj)->*member, j, ctx); };
    table_.fields.push_back(std::move(f));
    return *this;
  }

  /// A bindable method (designer events, Invoke by name) with no argument or one of
  /// int, float, bool, string or Entity*.
  template <class M>
  TypeBuilder& method(const char* name, M fn) {
    if (!type_) return *this;
    using Thunk = detail::MethodThunk<T, M>;
    MethodInfo m;
    m.name = name;
    m.arg = Thunk::kind;
    m.call = Thunk::Make(fn);
    type_->methods.push_back(std::move(m));
    return *this;
  }

  /// Execution order: lower runs earlier in every callback pass (default 0).
  TypeBuilder& order(int executionOrder) {
    if (type_) type_->executionOrder = executionOrder;
    return *this;
  }

  /// Inherits the fields and methods of a reflected base component type.
  template <class B>
  TypeBuilder& base();

 private:
  static T* Self(void* obj) {
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(static_cast<Component*>(obj));
    else return static_cast<T*>(obj);
  }
  static const T* Self(const void* obj) {
    if constexpr (std::is_base_of_v<Component, T>) return static_cast<const T*>(static_cast<const Component*>(obj));
    else return static_cast<const T*>(obj);
  }
  FieldTable& table_;
  TypeInfo* type_;
};

template <class R>
const FieldTable& RecordTable() {
  static const FieldTable table = [] {
    FieldTable t;
    TypeBuilder<R> b(t, nullptr);
    R::Reflect(b);
    return t;
  }();
  return table;
}

/// The type record of component type T, registered on first use.
template <class T>
const TypeInfo& TypeOf() {
  static_assert(std::is_base_of_v<Component, T>, "TypeOf<T> needs a component type");
  static const TypeInfo* info = [] {
    TypeRegistry& registry = TypeRegistry::Get();
    if (const TypeInfo* existing = registry.Find(std::type_index(typeid(T)))) return existing;
    TypeInfo& t = registry.Add(typeid(T), ShortTypeName(typeid(T)));
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
      t.create = [] { return std::unique_ptr<Component>(new T()); };
    }
    if constexpr (requires(TypeBuilder<T>& b) { T::Reflect(b); }) {
      TypeBuilder<T> b(t.table, &t);
      T::Reflect(b);
    }
    return static_cast<const TypeInfo*>(&t);
  }();
  return *info;
}

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::base() {
  static_assert(std::is_base_of_v<B, T> && std::is_base_of_v<Component, B>);
  const TypeInfo& b = TypeOf<B>();
  for (const FieldInfo& f : b.table.fields) table_.fields.push_back(f);
  if (type_) {
    for (const MethodInfo& m : b.methods) type_->methods.push_back(m);
    type_->executionOrder = b.executionOrder;
  }
  return *this;
}

/// Registers a component type so scene files can name it.
template <class T>
void RegisterType() {
  (void)TypeOf<T>();
}

/// Registers the engine's own core types (Entity-level helpers have none yet).
void RegisterCoreTypes();

}  // namespace engine
