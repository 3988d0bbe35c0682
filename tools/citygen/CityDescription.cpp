/*
 * Turns a JSON city description into a checked CityDescription. LoadCityDescription reads and
 * parses a file, then hands the document to ParseCityDescription, which wraps each JSON object in
 * an ObjectReader, fetches fields with defaults and ranges, and calls Finish to reject leftover
 * keys. Order matters: the grid sizes and street classes come before the street lines, and the
 * districts before the layout and placements that name them. The first failed check throws
 * CityDescriptionError with the file and field path, so no partly filled description is returned.
 */
#include "tools/citygen/CityDescription.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace citygen {
namespace {

using InJson = nlohmann::json;

// Walks one object of the description, naming the field in every error, and rejects keys it
// was not asked about (typos).
class ObjectReader {
 public:
  // Keeps a reference to the JSON object, not a copy, so the document must outlive the reader.
  // Checking for an object here lets the other methods look up keys without testing the type
  // again.
  ObjectReader(const InJson& j, std::string file, std::string path) : j_(j), file_(std::move(file)), path_(std::move(path)) {
    if (!j_.is_object()) Fail("", "expected an object");
  }
  ~ObjectReader() = default;

  // Joins the reader's path and the key with a dot: path "grid" and key "pitch" give 'grid.pitch'.
  // An empty key blames the object itself, and when the path is empty too the field is shown as
  // (root). Since it never returns, code after a failed check can rely on that check.
  [[noreturn]] void Fail(const std::string& key, const std::string& why) const {
    std::string field = path_;
    if (!key.empty()) field += (field.empty() ? "" : ".") + key;
    throw CityDescriptionError(file_ + ": field '" + (field.empty() ? "(root)" : field) + "': " + why);
  }
  std::string Path(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
  const std::string& file() const { return file_; }

  // Asking about a key marks it as known even when it is absent, which is what Finish later relies
  // on. Every getter goes through here or Raw.
  bool Has(const std::string& key) {
    seen_.insert(key);
    return j_.contains(key);
  }
  // For required fields: a missing key throws instead of giving a default. The returned reference
  // points into the document, so nested readers can be built on it.
  const InJson& Raw(const std::string& key) {
    seen_.insert(key);
    if (!j_.contains(key)) Fail(key, "missing");
    return j_.at(key);
  }
  // The default is returned as it is, without the range check; the bounds are inclusive and apply
  // only to values in the document. NaN compares false with both bounds, so the finite test is
  // needed to reject it.
  double Number(const std::string& key, double def, double lo, double hi) {
    if (!Has(key)) return def;
    const InJson& v = j_.at(key);
    if (!v.is_number()) Fail(key, "expected a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) Fail(key, "must be in " + Num(lo) + " .. " + Num(hi) + ", got " + v.dump());
    return d;
  }
  // A value written as 3.0 is stored as a floating-point number and is rejected. Reading into 64
  // bits first lets a value such as 5000000000 fail the range check instead of being cut down to
  // an int.
  int Int(const std::string& key, int def, int lo, int hi) {
    if (!Has(key)) return def;
    const InJson& v = j_.at(key);
    if (!v.is_number_integer()) Fail(key, "expected an integer");
    const int64_t d = v.get<int64_t>();
    if (d < lo || d > hi) Fail(key, "must be in " + std::to_string(lo) + " .. " + std::to_string(hi) + ", got " + v.dump());
    return static_cast<int>(d);
  }
  bool Bool(const std::string& key, bool def) {
    if (!Has(key)) return def;
    if (!j_.at(key).is_boolean()) Fail(key, "expected true or false");
    return j_.at(key).get<bool>();
  }
  std::string String(const std::string& key, const std::string& def) {
    if (!Has(key)) return def;
    if (!j_.at(key).is_string()) Fail(key, "expected a string");
    return j_.at(key).get<std::string>();
  }
  /// [lo, hi] pair of numbers with lo <= hi.
  void NumberPair(const std::string& key, double& a, double& b, double lo, double hi) {
    // A missing key leaves both outputs untouched, so the caller must put its defaults in them
    // before the call.
    if (!Has(key)) return;
    const InJson& v = j_.at(key);
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) Fail(key, "expected [low, high]");
    a = v[0].get<double>();
    b = v[1].get<double>();
    if (a > b || a < lo || b > hi) Fail(key, "expected low <= high within " + Num(lo) + " .. " + Num(hi) + ", got " + v.dump());
  }
  Vec3 Vector(const std::string& key, Vec3 def) {
    if (!Has(key)) return def;
    const InJson& v = j_.at(key);
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      Fail(key, "expected [x, y, z]");
    return Vec3{v[0].get<double>(), v[1].get<double>(), v[2].get<double>()};
  }
  Rgb Color(const std::string& key, const std::string& def) {
    // The default goes through the same parser as a value from the document, so it must also be a
    // valid "#RRGGBB" string.
    return ParseColor(String(key, def), file_ + ": field '" + Path(key) + "'");
  }
  /// Every key of the object must have been asked for.
  void Finish() const {
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (!seen_.count(it.key()) && it.key() != "comment") Fail(it.key(), "no such field");
  }

 private:
  static std::string Num(double d) {
    std::ostringstream s;
    s << d;
    return s.str();
  }
  // A reference into the caller's document; building a reader on a temporary JSON value would
  // leave it dangling.
  const InJson& j_;
  std::string file_;
  std::string path_;
  // Keys asked for so far, present or not. Finish compares the object's own keys with this set.
  std::set<std::string> seen_;
};

StreetClass ReadClass(const std::string& name, const InJson& j, const std::string& file) {
  ObjectReader r(j, file, "streetClasses." + name);
  StreetClass c;
  c.name = name;
  // Lane counts have no default. One side may be zero, so [1, 0] makes a one-way street, but [0,
  // 0] is refused.
  const InJson& lanes = r.Raw("lanes");
  if (!lanes.is_array() || lanes.size() != 2 || !lanes[0].is_number_integer() || !lanes[1].is_number_integer())
    r.Fail("lanes", "expected [forward, backward] lane counts");
  c.lanesForward = lanes[0].get<int>();
  c.lanesBackward = lanes[1].get<int>();
  if (c.lanesForward < 0 || c.lanesBackward < 0 || c.lanesForward + c.lanesBackward == 0 || c.lanesForward > 4 ||
      c.lanesBackward > 4)
    r.Fail("lanes", "each count must be 0..4 and at least one must be above 0");
  c.laneWidth = r.Number("laneWidth", 3.5, 2.5, 6);
  c.pavement = r.Number("pavement", 3.5, 2, 12);
  c.signalled = r.Bool("signalled", false);
  r.Finish();
  return c;
}

// Reads the street lines along one axis. A grid of 8 blocks needs 9 lines, as both outer edges
// have a street. The classes must already be loaded, because each line's class name is looked up
// here.
std::vector<StreetLine> ReadLines(ObjectReader& root, const std::string& key, size_t count,
                                  const std::map<std::string, StreetClass>& classes) {
  const InJson& list = root.Raw(key);
  if (!list.is_array() || list.size() != count)
    root.Fail(key, "expected a list of " + std::to_string(count) + " street lines (one more than the blocks)");
  std::vector<StreetLine> out;
  for (size_t i = 0; i < list.size(); ++i) {
    ObjectReader r(list[i], root.file(), key + "[" + std::to_string(i) + "]");
    StreetLine l;
    l.className = r.String("class", "");
    // Guarantees that each returned line names an existing entry of the class map, so later
    // lookups by className can succeed.
    if (!classes.count(l.className)) r.Fail("class", "no street class named '" + l.className + "'");
    l.reverse = r.Bool("reverse", false);
    r.Finish();
    out.push_back(l);
  }
  return out;
}

District ReadDistrict(const std::string& name, const InJson& j, const std::string& file) {
  ObjectReader r(j, file, "districts." + name);
  District d;
  d.name = name;
  d.ground = r.String("ground", "pavement");
  if (d.ground != "pavement" && d.ground != "grass") r.Fail("ground", "expected \"pavement\" or \"grass\"");
  d.buildings = r.Bool("buildings", true);
  // NumberPair works on doubles, so the lot counts pass through temporaries that also hold the
  // defaults 2 and 3. The casts drop fractions: [1.5, 3.9] becomes 1 to 3. Both ends are cut the
  // same way, so the minimum stays at or below the maximum.
  double lo = 2, hi = 3;
  r.NumberPair("lots", lo, hi, 1, 6);
  d.lotsMin = static_cast<int>(lo);
  d.lotsMax = static_cast<int>(hi);
  d.alley = r.Number("alley", 6, 2, 30);
  // The heights already in the new District act as the defaults when the key is missing.
  r.NumberPair("heights", d.heightMin, d.heightMax, 3, 300);
  d.towerChance = r.Number("towerChance", 0, 0, 1);
  d.emptyLotChance = r.Number("emptyLotChance", 0, 0, 1);
  if (r.Has("colors")) {
    const InJson& list = r.Raw("colors");
    if (!list.is_array() || list.empty()) r.Fail("colors", "expected a list of \"#RRGGBB\" colours");
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i].is_string()) r.Fail("colors", "expected a list of \"#RRGGBB\" colours");
      d.colors.push_back(ParseColor(list[i].get<std::string>(), file + ": field '" + r.Path("colors") + "[" + std::to_string(i) + "]'"));
    }
  }
  // An absent list falls back to one grey, while an explicitly empty list was rejected above.
  // Either way a district leaves here with at least one colour to pick from.
  if (d.colors.empty()) d.colors.push_back(Rgb{0.6, 0.6, 0.6});
  d.trees = r.Int("trees", 0, 0, 500);
  d.paths = r.Bool("paths", false);
  d.helipad = r.Bool("helipad", false);
  r.Finish();
  return d;
}

}  // namespace

// Accepts upper and lower case digits and scales each channel to 0..1. For "#FF8000" the pairs are
// 255, 128 and 0, giving 1.0, about 0.502 and 0.0. The where text opens the error message, so
// callers pass the file and field.
Rgb ParseColor(const std::string& text, const std::string& where) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  bool ok = text.size() == 7 && text[0] == '#';
  int v[6] = {};
  // The loop runs only while ok holds, so text is not indexed unless its length is 7, and it stops
  // at the first character that is not a hex digit.
  for (size_t i = 0; ok && i < 6; ++i) ok = (v[i] = hex(text[i + 1])) >= 0;
  if (!ok) throw CityDescriptionError(where + ": expected a colour \"#RRGGBB\", got \"" + text + "\"");
  return Rgb{(v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0, (v[4] * 16 + v[5]) / 255.0};
}

CityDescription ParseCityDescription(const nlohmann::json& doc, const std::string& file) {
  CityDescription d;
  d.file = file;
  ObjectReader root(doc, file, "");
  d.name = root.String("name", "City");
  // Read as a double because the upper bound, the largest 32-bit unsigned value, does not fit the
  // int that Int returns. A double holds every integer in this range exactly, so the cast loses
  // nothing.
  d.seed = static_cast<uint32_t>(root.Number("seed", 1, 0, 4294967295.0));
  // Number also accepts fractions, so a seed such as 1.5 is turned away here.
  if (root.Has("seed") && !doc.at("seed").is_number_integer()) root.Fail("seed", "expected an integer");

  {
    ObjectReader g(root.Raw("grid"), file, "grid");
    d.blocksX = g.Int("blocksX", 8, 2, 40);
    d.blocksZ = g.Int("blocksZ", 8, 2, 40);
    d.pitch = g.Number("pitch", 100, 40, 400);
    // The default centres the grid on the world origin, so the block counts and pitch must be read
    // first. With 8 by 8 blocks at a pitch of 100 it is (-400, 0, -400).
    d.origin = g.Vector("origin", Vec3{-d.blocksX * d.pitch / 2, 0, -d.blocksZ * d.pitch / 2});
    g.Finish();
  }
  {
    const InJson& cj = root.Raw("streetClasses");
    if (!cj.is_object() || cj.empty()) root.Fail("streetClasses", "expected an object of named classes");
    for (auto it = cj.begin(); it != cj.end(); ++it) d.classes[it.key()] = ReadClass(it.key(), it.value(), file);
  }
  d.streetsX = ReadLines(root, "streetsX", static_cast<size_t>(d.blocksX + 1), d.classes);
  d.streetsZ = ReadLines(root, "streetsZ", static_cast<size_t>(d.blocksZ + 1), d.classes);
  double widest = 0;
  // Takes the widest class that is defined, even if no street line uses it, and counts a pavement
  // on both sides of the road.
  for (const auto& [name, c] : d.classes) widest = std::max(widest, c.roadWidth() + 2 * c.pavement);
  // Streets must leave a block interior of at least 24 m (two lots of 12 m).
  if (d.pitch - widest < 24)
    root.Fail("grid.pitch", "streets up to " + std::to_string(static_cast<int>(widest)) + " m wide with pavements leave no room for blocks at this pitch");

  {
    const InJson& dj = root.Raw("districts");
    if (!dj.is_object() || dj.empty()) root.Fail("districts", "expected an object of named districts");
    for (auto it = dj.begin(); it != dj.end(); ++it) d.districts[it.key()] = ReadDistrict(it.key(), it.value(), file);
  }
  {
    ObjectReader l(root.Raw("layout"), file, "layout");
    std::map<char, std::string> legend;
    {
      ObjectReader lg(l.Raw("legend"), file, "layout.legend");
      // The legend's keys are chosen by the description, so the loop walks the JSON directly.
      // Reading each one through lg.String marks it as seen, which lets Finish pass.
      for (auto it = doc.at("layout").at("legend").begin(); it != doc.at("layout").at("legend").end(); ++it) {
        // The length is counted in bytes, so a letter outside ASCII, which takes several bytes in
        // UTF-8, is refused. The rows are measured the same way, keeping one byte per block.
        if (it.key().size() != 1) lg.Fail(it.key(), "legend keys are single letters");
        const std::string name = lg.String(it.key(), "");
        if (!d.districts.count(name)) lg.Fail(it.key(), "no district named '" + name + "'");
        legend[it.key()[0]] = name;
      }
      lg.Finish();
    }
    const InJson& rows = l.Raw("rows");
    if (!rows.is_array() || rows.size() != static_cast<size_t>(d.blocksZ))
      l.Fail("rows", "expected " + std::to_string(d.blocksZ) + " rows (one per block row, north first)");
    // One district name per block, stored row by row: block (i, j) is at j * blocksX + i.
    d.blockDistrict.assign(static_cast<size_t>(d.blocksX * d.blocksZ), "");
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::string where = "rows[" + std::to_string(r) + "]";
      if (!rows[r].is_string() || rows[r].get<std::string>().size() != static_cast<size_t>(d.blocksX))
        l.Fail(where, "expected a string of " + std::to_string(d.blocksX) + " letters");
      const std::string row = rows[r].get<std::string>();
      // Text rows run from north to south while j grows northwards, so the order is flipped. With
      // 8 rows, the first text row becomes j = 7 and, at 8 blocks wide, fills indices 56 to 63;
      // the last becomes j = 0.
      const int j = d.blocksZ - 1 - static_cast<int>(r);
      for (int i = 0; i < d.blocksX; ++i) {
        auto it = legend.find(row[static_cast<size_t>(i)]);
        if (it == legend.end()) l.Fail(where, std::string("letter '") + row[static_cast<size_t>(i)] + "' is not in the legend");
        d.blockDistrict[static_cast<size_t>(j * d.blocksX + i)] = it->second;
      }
    }
    l.Finish();
  }
  // Optional sections follow this pattern: without the key, the defaults of CityDescription stay;
  // with it, each field left out takes the default given in the call here.
  if (root.Has("water")) {
    ObjectReader w(root.Raw("water"), file, "water");
    d.water.edge = w.String("edge", "south");
    if (d.water.edge != "south" && d.water.edge != "north" && d.water.edge != "west" && d.water.edge != "east")
      w.Fail("edge", "expected \"south\", \"north\", \"west\" or \"east\"");
    d.water.width = w.Number("width", 160, 10, 2000);
    d.water.surface = w.Number("surface", -0.8, -10, 0);
    d.water.depth = w.Number("depth", 6, 1, 50);
    d.water.quay = w.Number("quay", 10, 2, 50);
    // Depth is measured down from height 0, not from the water surface. The defaults put the
    // seabed at -6 under a surface at -0.8; a surface of -8 with depth 6 would put the bed above
    // the water and is refused.
    if (-d.water.depth >= d.water.surface) w.Fail("depth", "the seabed must lie below the surface");
    w.Finish();
  }
  d.outskirts = root.Number("outskirts", 60, 0, 1000);
  if (root.Has("traffic")) {
    ObjectReader t(root.Raw("traffic"), file, "traffic");
    d.nodeSpacing = t.Number("nodeSpacing", 20, 5, 200);
    d.signalTime = t.Number("signalTime", 12, 1, 120);
    t.Finish();
  }
  if (root.Has("furniture")) {
    ObjectReader f(root.Raw("furniture"), file, "furniture");
    d.lampSpacing = f.Number("lampSpacing", 30, 5, 500);
    d.lampHeight = f.Number("lampHeight", 6, 2, 20);
    d.promenadeTreeSpacing = f.Number("promenadeTreeSpacing", 24, 4, 500);
    f.Finish();
  }
  if (root.Has("boundary")) {
    ObjectReader b(root.Raw("boundary"), file, "boundary");
    d.boundary.height = b.Number("height", 300, 20, 5000);
    d.boundary.depth = b.Number("depth", 50, 1, 1000);
    d.boundary.thickness = b.Number("thickness", 10, 1, 100);
    d.boundary.apron = b.Number("apron", 40, 0, 1000);
    b.Finish();
  }
  {
    // Static because the reader keeps only a reference. Reading from an empty object when there is
    // no palette gives every colour its default through the same calls.
    static const InJson kEmpty = InJson::object();
    ObjectReader p(root.Has("palette") ? doc.at("palette") : kEmpty, file, "palette");
    Palette& c = d.palette;
    c.asphalt = p.Color("asphalt", "#3A3A3D");
    c.crossing = p.Color("crossing", "#D9D9D0");
    c.pavement = p.Color("pavement", "#B4B2AC");
    c.grass = p.Color("grass", "#4C8A3C");
    c.quay = p.Color("quay", "#9A968C");
    c.water = p.Color("water", "#2A6FB0");
    c.seabed = p.Color("seabed", "#4A4436");
    c.helipad = p.Color("helipad", "#5A5F66");
    c.parking = p.Color("parking", "#47474B");
    c.lamp = p.Color("lamp", "#2E3236");
    c.trafficLight = p.Color("trafficLight", "#22262A");
    c.trunk = p.Color("trunk", "#5B4330");
    c.canopy = p.Color("canopy", "#2F6E2A");
    p.Finish();
  }
  if (root.Has("placements")) {
    ObjectReader p(root.Raw("placements"), file, "placements");
    Placements& c = d.placements;
    c.heroStart = p.String("heroStart", "square");
    // The default "square" is checked too, so a description with a placements section but no
    // district of that name must set heroStart.
    if (!d.districts.count(c.heroStart)) p.Fail("heroStart", "no district named '" + c.heroStart + "'");
    c.parkingLots = p.Int("parkingLots", 6, 0, 200);
    c.parkedCars = p.Int("parkedCars", 20, 0, 2000);
    c.bikes = p.Int("bikes", 8, 0, 2000);
    if (p.Has("weapons")) {
      ObjectReader w(p.Raw("weapons"), file, "placements.weapons");
      // Weapon names are free keys, taken as they come with a count of 0 to 500; their spelling is
      // not checked against a list here.
      for (auto it = doc.at("placements").at("weapons").begin(); it != doc.at("placements").at("weapons").end(); ++it)
        c.weapons[it.key()] = w.Int(it.key(), 0, 0, 500);
      w.Finish();
    }
    c.cash = p.Int("cash", 30, 0, 5000);
    c.hiddenSpawns = p.Int("hiddenSpawns", 24, 0, 5000);
    p.Finish();
  }
  if (root.Has("missionZones")) {
    const InJson& list = root.Raw("missionZones");
    if (!list.is_array()) root.Fail("missionZones", "expected a list");
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
      ObjectReader z(list[i], file, "missionZones[" + std::to_string(i) + "]");
      MissionZone m;
      m.name = z.String("name", "");
      if (m.name.empty()) z.Fail("name", "every zone needs a name");
      // insert reports false in .second when the name is already in the set, which catches
      // duplicates without a separate lookup.
      if (!names.insert(m.name).second) z.Fail("name", "the name '" + m.name + "' is used twice");
      const InJson& b = z.Raw("block");
      if (!b.is_array() || b.size() != 2 || !b[0].is_number_integer() || !b[1].is_number_integer())
        z.Fail("block", "expected [i, j] block indices");
      m.blockX = b[0].get<int>();
      m.blockZ = b[1].get<int>();
      // Indices are zero-based, so on an 8 by 8 grid the highest valid block is [7, 7].
      if (m.blockX < 0 || m.blockX >= d.blocksX || m.blockZ < 0 || m.blockZ >= d.blocksZ)
        z.Fail("block", "outside the " + std::to_string(d.blocksX) + " x " + std::to_string(d.blocksZ) + " grid");
      m.roof = z.Bool("roof", false);
      m.size = z.Vector("size", m.size);
      z.Finish();
      d.missionZones.push_back(m);
    }
  }
  // Must come after the last optional section. This is what catches a misspelt section name, which
  // would otherwise just leave that section at its defaults.
  root.Finish();
  return d;
}

// Reads the whole file into memory before parsing. An empty file opens without trouble but is not
// valid JSON, so it ends in the parse error below. The path is also passed on as the file name for
// field errors.
CityDescription LoadCityDescription(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CityDescriptionError(path + ": cannot open file");
  std::stringstream ss;
  ss << in.rdbuf();
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(ss.str());
  } catch (const nlohmann::json::parse_error& e) {
    throw CityDescriptionError(path + ": not valid JSON: " + e.what());
  }
  return ParseCityDescription(doc, path);
}

}  // namespace citygen
