/*
 * Turns the command line into named text values that are converted when read. A program first
 * declares its flags, then calls Parse once, then reads them; values start as their defaults, so
 * flags not given need no special case. Parse stops at the first error, and flags handled before
 * it keep their new values.
 */
#include "Flags.h"

#include <stdexcept>

namespace bench {

namespace {
// The whole text has to be used up: "2.5" passes, while "12x" fails because only 2 of its 3
// characters are read.
bool IsNumber(const std::string& text) {
  if (text.empty()) return false;
  try {
    size_t used = 0;
    std::stod(text, &used);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}
}  // namespace

Flags& Flags::Value(const std::string& name, const std::string& defaultValue, const std::string& help) {
  flags_[name] = {defaultValue, defaultValue, help, false};
  order_.push_back(name);
  return *this;
}

Flags& Flags::Switch(const std::string& name, const std::string& help) {
  flags_[name] = {"0", "0", help, true};
  order_.push_back(name);
  return *this;
}

bool Flags::Parse(int argc, char** argv, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      error = Usage(argv[0]);
      return false;
    }
    if (arg.rfind("--", 0) != 0) {
      error = "unexpected argument '" + arg + "'";
      return false;
    }
    std::string name = arg.substr(2), value;
    // Split at the first equals sign only, so --json=a=b.json gives the value a=b.json.
    const size_t eq = name.find('=');
    const bool inlineValue = eq != std::string::npos;
    if (inlineValue) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    auto it = flags_.find(name);
    if (it == flags_.end()) {
      error = "unknown flag --" + name + " (see --help)";
      return false;
    }
    if (it->second.isSwitch) {
      it->second.value.assign(1, '1');  // not = "1": GCC 12 warns falsely (-Wrestrict) on that
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        error = "--" + name + " needs a value";
        return false;
      }
      // The next argument is taken as it stands, even with a leading dash, so --radius -1 works.
      // If a flag is repeated, the last value wins.
      value = argv[++i];
    }
    it->second.value = value;
  }
  // Flags whose default is a number take numbers: a typo stops the run before it starts.
  for (const auto& [name, f] : flags_) {
    if (f.isSwitch || !IsNumber(f.defaultValue)) continue;
    if (!IsNumber(f.value)) {
      error = "--" + name + ": '" + f.value + "' is not a number";
      return false;
    }
  }
  return true;
}

// Throws std::out_of_range for a name that was never declared, and so do the typed readers below.
std::string Flags::Get(const std::string& name) const { return flags_.at(name).value; }
int Flags::Int(const std::string& name) const { return std::stoi(Get(name)); }
double Flags::Number(const std::string& name) const { return std::stod(Get(name)); }
bool Flags::On(const std::string& name) const { return Get(name) == "1"; }

std::string Flags::Usage(const std::string& program) const {
  std::string u = "usage: " + program + " [flags]\n";
  // Follows the order of declaration, since the map itself would list the flags by name.
  for (const std::string& name : order_) {
    const Flag& f = flags_.at(name);
    u += "  --" + name + (f.isSwitch ? "" : " <" + (f.value.empty() ? std::string("value") : f.value) + ">");
    u += "\n      " + f.help + "\n";
  }
  return u;
}

}  // namespace bench
