#pragma once
// Identity and life of engine objects (entities and components) and the safe reference to them.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

/// Shared flag block: outlives the object so that references can tell it is gone.
struct Lifetime {
  bool alive = true;
};

/// Raised when code dereferences a reference whose object was destroyed or never set. The frame
/// loop catches it around each callback: the callback is aborted and logged, the game goes on.
class MissingReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Base of everything a Ref can point at: an entity or a component.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// Unique per process, never reused; the dump and scene cloning use it.
  uint32_t instanceId() const { return instanceId_; }
  const std::shared_ptr<Lifetime>& lifetime() const { return lifetime_; }
  bool alive() const { return lifetime_->alive; }

 protected:
  /// Marks the object dead for every reference; memory is released by its owner afterwards.
  void Kill() { lifetime_->alive = false; }

 private:
  std::shared_ptr<Lifetime> lifetime_;
  uint32_t instanceId_;
};

namespace detail {
template <class T>
const std::shared_ptr<Lifetime>* LifetimeOf(T* p) {
  if constexpr (requires { p->lifetime(); }) {
    return &p->lifetime();
  } else {
    // Interfaces (e.g. a damage contract) are implemented by components: cross-cast to find it.
    auto* o = dynamic_cast<Object*>(p);
    return o ? &o->lifetime() : nullptr;
  }
}
}  // namespace detail

/// A reference that reads as absent once its object is destroyed. Use it for every pointer held
/// across frames. `get()` and `operator bool` test; `->` on an absent reference throws
/// MissingReferenceError, which aborts only the current callback.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) {
    Reset(other.get());
  }

  void Reset(T* p = nullptr) {
    ptr_ = p;
    life_.reset();
    if (p) {
      const auto* l = detail::LifetimeOf(p);
      if (l) life_ = *l;
      else ptr_ = nullptr;
    }
  }

  T* get() const { return (ptr_ && life_ && life_->alive) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  /// Null-safe cast to a related type.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }
  /// True when the reference was set at some point but its object is gone.
  bool destroyed() const { return ptr_ && (!life_ || !life_->alive); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  T* Checked() const {
    T* p = get();
    if (!p) throw MissingReferenceError(destroyed() ? "reference to a destroyed object" : "reference not set");
    return p;
  }
  T* ptr_ = nullptr;
  std::shared_ptr<Lifetime> life_;
};

}  // namespace engine
