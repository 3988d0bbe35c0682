#pragma once
// The soak bot: an input script for the hero in the city, generated from a seed. Every few
// seconds it picks an activity — walk or sprint in a new direction, stop, jump, look around with
// the camera, press the action buttons ("Fire1", "Fire2", "Fire3") in bursts, press
// "VehicleInteraction" (get in or out of a car in reach) — so over a long run it exercises
// whatever answers those inputs; every three minutes it restarts the level. A minute into each
// level it reports a run of kills to the wanted level (3, 8 or 16: one to three stars), so the
// police come, spawn cops and cop cars, chase and may kill the hero. The same seed gives the same script with every standard library
// (std::mt19937 is fixed by the standard; the draws below use plain integer arithmetic).

#include <cstdint>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

namespace skyreach::test {

class SoakBot {
 public:
  using Json = nlohmann::json;
  static constexpr double kRestartEvery = 180;  // seconds of game time between level restarts (default)
  static constexpr double kWantedAfter = 60;    // seconds into each level before the kills are reported

  /// A script of `seconds` of game time from `seed`, restarting the level every `restartEvery`
  /// seconds (0: never).
  static Json Script(uint32_t seed, double seconds, double restartEvery = kRestartEvery) {
    SoakBot bot(seed);
    bot.restartEvery_ = restartEvery;
    bot.Generate(seconds);
    return {{"events", std::move(bot.events_)}};
  }

 private:
  explicit SoakBot(uint32_t seed) : rng_(seed) {}

  /// Uniform in lo..hi (inclusive), in steps of 1/100.
  double Between(double lo, double hi) {
    const auto steps = static_cast<uint32_t>((hi - lo) * 100 + 0.5);
    return lo + static_cast<double>(rng_() % (steps + 1)) / 100.0;
  }
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  void Axis(double t, const char* name, double value) { events_.push_back({{"t", t}, {"axis", name}, {"value", value}}); }
  void Button(double t, const char* name, bool down) { events_.push_back({{"t", t}, {"button", name}, {"down", down}}); }
  void Press(double t, const char* name, double hold) {
    Button(t, name, true);
    Button(t + hold, name, false);
  }

  void Generate(double seconds) {
    double t = 0.5;
    bool sprinting = false;
    double nextRestart = restartEvery_ > 0 ? restartEvery_ : seconds + 1;
    double nextWanted = kWantedAfter;
    while (t < seconds - 1) {
      // The kill reports the game makes when pedestrians die, made directly: a wanted level
      // whatever the bot's fists and guns happened to hit.
      if (t >= nextWanted) {
        static const int kKills[] = {3, 8, 16};
        const int kills = kKills[Pick(3)];
        for (int k = 0; k < kills; ++k)
          events_.push_back({{"t", t + 0.05 * k},
                             {"call", {{"entity", "PopulationManager"}, {"component", "WantedLevelManager"}, {"method", "UpdateWantedLevel"}}}});
        nextWanted += restartEvery_ > 0 ? restartEvery_ : kRestartEvery;
      }
      // Every few minutes the game restarts the level (as after "Wasted!"): the hero is back at
      // the start, and a long run also goes through many scene reloads.
      if (t >= nextRestart && t < seconds - 10) {
        events_.push_back({{"t", t}, {"call", {{"entity", "GameManager"}, {"component", "GameManager"}, {"method", "Restart"}}}});
        nextRestart += restartEvery_;
      }
      const double span = Between(1.0, 6.0);  // how long this activity lasts
      switch (Pick(10)) {
        case 0:
        case 1:
        case 2:  // walk somewhere new
          Axis(t, "Vertical", Between(-1, 1));
          Axis(t, "Horizontal", Between(-1, 1));
          break;
        case 3:  // sprint on or off
          sprinting = !sprinting;
          Button(t, "Sprint", sprinting);
          Axis(t, "Vertical", 1);
          break;
        case 4:  // stand still
          Axis(t, "Vertical", 0);
          Axis(t, "Horizontal", 0);
          break;
        case 5:  // jump, sometimes twice
          Press(t, "Jump", 0.1);
          if (Pick(2) == 0) Press(t + 0.4, "Jump", 0.1);
          break;
        case 6: {  // look around
          Axis(t, "Mouse X", Between(-1, 1));
          Axis(t, "Mouse Y", Between(-0.5, 0.5));
          Axis(t + span / 2, "Mouse X", 0);
          Axis(t + span / 2, "Mouse Y", 0);
          break;
        }
        case 7: {  // a burst of an action button
          static const char* const kActions[] = {"Fire1", "Fire2", "Fire3"};
          const char* action = kActions[Pick(3)];
          const int presses = 1 + Pick(5);
          for (int i = 0; i < presses; ++i) Press(t + i * 0.3, action, 0.15);
          break;
        }
        case 8:  // hold an action button (aim, charge)
          Press(t, Pick(2) == 0 ? "Fire1" : "Fire2", Between(0.5, 2.0));
          break;
        default:  // get in or out of a vehicle in reach; drive off if in one
          Press(t, "VehicleInteraction", 0.1);
          Axis(t + 1.5, "Vertical", Between(0.3, 1));
          break;
      }
      t += span;
    }
    // Let go of everything before the end, so the end state is a resting one.
    for (const char* axis : {"Vertical", "Horizontal", "Mouse X", "Mouse Y"}) Axis(seconds - 0.9, axis, 0);
    if (sprinting) Button(seconds - 0.9, "Sprint", false);
  }

  std::mt19937 rng_;
  double restartEvery_ = kRestartEvery;
  Json events_ = Json::array();
};

}  // namespace skyreach::test
