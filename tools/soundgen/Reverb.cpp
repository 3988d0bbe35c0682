/*
 * Feeds each sample through parallel damped feedback combs and averages them. Two allpasses in
 * series then smear the echoes before dry and wet are mixed. The delay lines are not cleared
 * between Apply calls, so a second buffer picks up the first one's tail.
 */
#include "tools/soundgen/Reverb.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

Reverb::Reverb(Settings settings) : settings_(settings) {
  // Mutually prime lengths so the echoes do not pile up on one pitch.
  for (int len : {557, 593, 641, 677}) {
    Line l;
    l.data.assign(static_cast<std::size_t>(std::max(1.0f, std::round(len * settings_.size))), 0.0f);
    combs_.push_back(std::move(l));
  }
  for (int len : {277, 219}) {
    Line l;
    l.data.assign(static_cast<std::size_t>(len), 0.0f);
    allpasses_.push_back(std::move(l));
  }
}

void Reverb::Apply(Buffer& b) {
  // The cap below 1 makes the comb loops die away, since the damping filter never amplifies.
  const float fb = std::clamp(settings_.feedback, 0.0f, 0.95f);
  const float damp = std::clamp(settings_.damping, 0.0f, 1.0f);
  const float wet = std::clamp(settings_.wet, 0.0f, 1.0f);
  for (float& x : b) {
    float sum = 0.0f;
    for (Line& c : combs_) {
      // Read before the overwrite: this slot holds the value stored data.size() samples ago.
      const float out = c.data[c.pos];
      c.lowState = out * (1.0f - damp) + c.lowState * damp;
      c.data[c.pos] = x + c.lowState * fb;
      c.pos = (c.pos + 1) % c.data.size();
      sum += out;
    }
    sum *= 0.25f;
    for (Line& a : allpasses_) {
      const float delayed = a.data[a.pos];
      const float in = sum;
      a.data[a.pos] = in + delayed * 0.5f;
      sum = delayed - in * 0.5f;
      a.pos = (a.pos + 1) % a.data.size();
    }
    x = x * (1.0f - wet) + sum * wet;
  }
}

}  // namespace soundgen
