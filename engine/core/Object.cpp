/*
 * Numbers objects from one atomic counter and marks their shared Lifetime dead on destruction.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint32_t> g_nextInstanceId{1};
}

Object::Object() : lifetime_(std::make_shared<Lifetime>()), instanceId_(g_nextInstanceId++) {}

Object::~Object() { lifetime_->alive = false; }

}  // namespace engine
