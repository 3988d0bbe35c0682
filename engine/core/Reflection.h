#pragma once
// Reflection: every component type registers its name, its public fields (name, type, default)
// and its bindable methods. The scene loader, template spawning, the dump, designer events and
// the debug inspector all read these tables.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

using Json = nlohmann::json;
class Component;
class Entity;
class LoadContext;
class SaveContext;

/// A field could not be read from a file; the loader adds the file, entity and component.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Argument kinds a designer-bound method may take.
enum class ArgKind { None, Int, Float, Bool, String, Entity };
const char* ArgKindName(ArgKind kind);

/// One reflected field of a component or record.
struct FieldInfo {
  std::string name;
  std::string typeName;  // for the inspector and error messages: "float", "Vector3", "Ref<Transform>"
  std::function<Json(const void* object, SaveContext& ctx)> save;
  std::function<void(void* object, const Json& value, LoadContext& ctx)> load;  // throws FieldError
};

/// The fields of a component type or a plain record, in declaration order.
struct FieldTable {
  std::vector<FieldInfo> fields;
  const FieldInfo* Find(std::string_view name) const;
  /// Writes every field of `object`; with `defaults` given, fields equal to the default are skipped.
  Json Save(const void* object, SaveContext& ctx, const Json* defaults = nullptr) const;
  /// Reads the fields present in `value` (an object); unknown names are an error.
  void Load(void* object, const Json& value, LoadContext& ctx) const;
};

/// A bindable public method with at most one argument.
struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  /// `arg` is the designer's fixed argument (null for none); `entityArg` is used for ArgKind::Entity.
  std::function<void(Component& self, const Json& arg, Entity* entityArg)> call;
};

/// Everything the engine knows about a component type.
struct TypeInfo {
  std::string name;
  std::type_index cppType = typeid(void);
  FieldTable table;
  std::vector<MethodInfo> methods;
  int executionOrder = 0;  // lower runs earlier in every callback pass; ties keep creation order
  std::function<std::unique_ptr<Component>()> create;
  Json defaults;  // field values of a freshly constructed instance (filled lazily)
  mutable uint32_t skipMask = 0;  // callbacks found not overridden (see Component)
  mutable uint32_t calledMask = 0;  // callbacks called at least once: overridden unless in skipMask
  /// What dynamic_cast from a component of this type to each looked-up type gives, learnt on the
  /// first lookup (index: the lookup type's slot, see ComponentCast in Component.h).
  mutable std::vector<uint8_t> castKinds;
  /// The frame profiler's sections of this type's FixedUpdate, Update and LateUpdate (-1: none yet).
  mutable int hookSections[3] = {-1, -1, -1};

  const MethodInfo* FindMethod(std::string_view method) const;
  const Json& Defaults() const;
};

/// Name → type table. Types register explicitly at start-up (see RegisterCoreTypes and the
/// Register*Types functions of each module), so the loader can create them by name.
class TypeRegistry {
 public:
  static TypeRegistry& Get();
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  TypeInfo& Add(std::type_index type, std::string name);
  std::vector<const TypeInfo*> All() const;

 private:
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

/// Short class name of a C++ type without namespaces ("game::GameManager" → "GameManager").
std::string ShortTypeName(const std::type_info& info);

}  // namespace engine
