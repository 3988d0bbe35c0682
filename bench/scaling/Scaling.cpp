// scaling: the city frame at 0, 50, 100, 200 and 500 agents, each size in its own city_frame
// process (same seed, warm-up and length). The population keeps city_frame's mix of the target
// configuration (150 pedestrians : 60 cars : 16 cops : 4 cop cars). Per-agent cost is the mean
// frame above the empty city's, divided by the agents; the ratio compares each size's per-agent
// cost with the 50-agent one.
//
//   build-perf/bench/scaling/scaling [--sizes 50,100,200,500] [--seconds 20] [--radius 140] [--calm-cops]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Flags.h"
#include "engine/core/Reflection.h"

using engine::Json;

namespace {

// Head counts for one city_frame run, one per spawn flag; MixFor makes them add up to the number
// of agents asked for.
struct Mix {
  int pedestrians, cars, cops, copcars;
};

// The target configuration's shares, rounded so the kinds add up to `agents`.
Mix MixFor(int agents) {
  // The sum of the four shares (150 + 60 + 16 + 4), so each line below takes its kind's fraction
  // of `agents`.
  const double total = 230.0;
  Mix m{};
  m.cars = static_cast<int>(std::lround(agents * 60 / total));
  m.cops = static_cast<int>(std::lround(agents * 16 / total));
  m.copcars = static_cast<int>(std::lround(agents * 4 / total));
  // Pedestrians take whatever the three rounded kinds leave, which keeps the sum exact. For 50
  // agents: 13.04 gives 13 cars, 3.48 gives 3 cops, 0.87 gives 1 cop car, and 33 pedestrians
  // remain. Zero agents give zero of each.
  m.pedestrians = agents - m.cars - m.cops - m.copcars;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Flags flags;
  flags.Value("sizes", "50,100,200,500", "agent counts, comma-separated")
      .Value("seconds", "20", "measured game time per size, seconds")
      .Value("warmup", "5", "warm-up per size, seconds")
      .Value("seed", "1", "random seed")
      .Value("json", "scaling.json", "machine-readable results ('' for none)")
      .Value("radius", "140", "passed to city_frame")
      .Value("city-frame", SKYREACH_CITY_FRAME, "the city_frame program")
      .Switch("stand-ins", "passed to city_frame")
      .Switch("wander", "passed to city_frame")
      .Switch("calm-cops", "passed to city_frame")
      .Switch("no-profile", "passed to city_frame");
  std::string error;
  if (!flags.Parse(argc, argv, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  // The leading 0 is the empty city. It has to run before the other sizes, because their per-agent
  // cost subtracts its mean.
  std::vector<int> sizes{0};
  {
    std::stringstream s(flags.Get("sizes"));
    std::string item;
    // Empty items are skipped, since std::stoi throws on an empty string: "50,,100" gives two
    // sizes.
    while (std::getline(s, item, ','))
      if (!item.empty()) sizes.push_back(std::stoi(item));
  }
  // Flags that are the same for each size. The text starts with a space because it is appended
  // straight after the quoted program name.
  std::string common = " --quiet --seed " + flags.Get("seed") + " --seconds " + flags.Get("seconds") + " --warmup " +
                       flags.Get("warmup") + " --radius " + flags.Get("radius");
  for (const char* sw : {"stand-ins", "wander", "calm-cops", "no-profile"})
    if (flags.On(sw)) common += std::string(" --") + sw;
  // The process id keeps two runs at the same time from sharing a result file. Each size
  // overwrites it, and it is removed after the loop.
  const std::string tmp = "/tmp/skyreach_scaling_" + std::to_string(getpid()) + ".json";
  Json rows = Json::array();
  double baseMean = 0, base50 = 0;
  std::printf("%8s %6s %6s %6s %8s %7s %10s %10s %10s %12s %8s %10s\n", "agents", "peds", "cars", "cops", "copcars",
              "moving", "mean ms", "p99 ms", "entities", "ms/agent", "ratio", "RSS MiB");
  for (int agents : sizes) {
    const Mix m = MixFor(agents);
    std::ostringstream c;
    // The quotes keep a program path with spaces in one piece for the shell. The child's standard
    // output is dropped so that it doesn't break up the table; its results come back through the
    // JSON file.
    c << '"' << flags.Get("city-frame") << '"' << common << " --pedestrians " << m.pedestrians << " --cars " << m.cars
      << " --cops " << m.cops << " --copcars " << m.copcars << " --json " << tmp << " > /dev/null";
    const std::string cmd = c.str();
    // std::system waits for the child, so the sizes run one after another and don't compete for
    // the processor. A non-zero status ends the whole run before the results file is written.
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "scaling: failed: %s\n", cmd.c_str());
      return 2;
    }
    std::ifstream in(tmp);
    const Json r = Json::parse(in);
    const double mean = r["frame"]["meanMs"].get<double>();
    const int spawned = r["agents"].get<int>();
    if (agents == 0) baseMean = mean;
    // Divides by the agents that were really spawned, not by those requested. With an empty city
    // at 4 ms and 100 agents at 9 ms, the cost is 0.05 ms per agent.
    const double perAgent = spawned > 0 ? (mean - baseMean) / spawned : 0;
    // The reference is the first size that spawned agents, in the order of --sizes, so it is the
    // 50-agent run only while 50 comes first. A cost of 0.05 ms against a reference of 0.04 ms
    // gives a ratio of 1.25; a reference that isn't positive gives 0.
    if (base50 == 0 && spawned > 0) base50 = perAgent;
    const double ratio = base50 > 0 && spawned > 0 ? perAgent / base50 : 0;
    const int moving = r.value("movingAgents", 0);
    std::printf("%8d %6d %6d %6d %8d %7d %10.3f %10.3f %10d %12.4f %8.2f %10.1f\n", spawned, m.pedestrians, m.cars, m.cops,
                m.copcars, moving, mean, r["frame"]["p99Ms"].get<double>(), r["entities"].get<int>(), perAgent, ratio,
                r["peakRssMiB"].get<double>());
    // Both the spawned and the requested counts are kept, so a shortfall stays visible; `mix`
    // holds the requested ones.
    rows.push_back({{"agents", spawned},
                    {"requested", agents},
                    {"mix", {{"pedestrians", m.pedestrians}, {"cars", m.cars}, {"cops", m.cops}, {"copcars", m.copcars}}},
                    {"frame", r["frame"]},
                    {"perAgentMs", perAgent},
                    {"movingAgents", moving},
                    {"ratioToFirst", ratio},
                    {"entities", r["entities"]},
                    {"peakRssMiB", r["peakRssMiB"]},
                    {"subsystems", r.value("subsystems", Json::array())}});
  }
  std::remove(tmp.c_str());
  const std::string jsonPath = flags.Get("json");
  if (!jsonPath.empty()) {
    std::ofstream f(jsonPath);
    f << Json{{"benchmark", "scaling"}, {"emptyCityMeanMs", baseMean}, {"sizes", rows}}.dump(1) << "\n";
  }
  return 0;
}
