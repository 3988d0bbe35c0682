#pragma once
// Named assets (audio clips, animator controllers, materials, ...) referenced from designer
// settings by name and loaded on first use by the module that owns the asset type.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"

namespace engine {

template <class T>
class AssetLoader {
 public:
  using Fn = std::function<std::shared_ptr<T>(const std::string& name)>;
  static void Set(Fn fn) { fn_() = std::move(fn); cache().clear(); }
  static std::shared_ptr<T> Load(const std::string& name) {
    auto& c = cache();
    if (auto it = c.find(name); it != c.end()) return it->second;
    std::shared_ptr<T> asset = fn_() ? fn_()(name) : nullptr;
    if (!asset) Log::Warning("asset not found: " + name);
    c[name] = asset;
    return asset;
  }
  static void Put(const std::string& name, std::shared_ptr<T> asset) { cache()[name] = std::move(asset); }
  static void ClearCache() { cache().clear(); }

 private:
  static Fn& fn_() {
    static Fn fn;
    return fn;
  }
  static std::unordered_map<std::string, std::shared_ptr<T>>& cache() {
    static std::unordered_map<std::string, std::shared_ptr<T>> c;
    return c;
  }
};

/// A designer setting naming an asset of type T; absent when the name is empty or unknown.
template <class T>
struct AssetRef {
  std::string name;
  AssetRef() = default;
  AssetRef(std::string n) : name(std::move(n)) {}
  AssetRef(std::string n, std::shared_ptr<T> a) : name(std::move(n)), asset_(std::move(a)) {}
  T* get() const {
    if (!asset_ && !name.empty()) asset_ = AssetLoader<T>::Load(name);
    return asset_.get();
  }
  std::shared_ptr<T> shared() const { get(); return asset_; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  bool operator==(const AssetRef& o) const { return name == o.name; }

 private:
  mutable std::shared_ptr<T> asset_;
};

}  // namespace engine
