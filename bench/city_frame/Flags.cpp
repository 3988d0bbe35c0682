#include "Flags.h"

#include <cctype>
#include <stdexcept>

namespace bench {

Flags& Flags::Value(const std::string& name, const std::string& defaultValue, const std::string& help) {
  flags_[name] = {defaultValue, help, false};
  order_.push_back(name);
  return *this;
}

Flags& Flags::Switch(const std::string& name, const std::string& help) {
  flags_[name] = {"0", help, true};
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
      it->second.value = "1";
      continue;
    }
    if (!inlineValue) {
      if (i + 1 >= argc) {
        error = "--" + name + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    it->second.value = value;
  }
  // Numbers are checked here so that a typo stops the run before it starts.
  for (const auto& [name, f] : flags_) {
    if (f.isSwitch || f.value.empty()) continue;
    const bool numeric = !f.value.empty() && (std::isdigit(static_cast<unsigned char>(f.value[0])) || f.value[0] == '-' || f.value[0] == '.');
    if (!numeric) continue;
    try {
      size_t used = 0;
      std::stod(f.value, &used);
      if (used != f.value.size()) throw std::invalid_argument(f.value);
    } catch (const std::exception&) {
      error = "--" + name + ": '" + f.value + "' is not a number";
      return false;
    }
  }
  return true;
}

std::string Flags::Get(const std::string& name) const { return flags_.at(name).value; }
int Flags::Int(const std::string& name) const { return std::stoi(Get(name)); }
double Flags::Number(const std::string& name) const { return std::stod(Get(name)); }
bool Flags::On(const std::string& name) const { return Get(name) == "1"; }

std::string Flags::Usage(const std::string& program) const {
  std::string u = "usage: " + program + " [flags]\n";
  for (const std::string& name : order_) {
    const Flag& f = flags_.at(name);
    u += "  --" + name + (f.isSwitch ? "" : " <" + (f.value.empty() ? std::string("value") : f.value) + ">");
    u += "\n      " + f.help + "\n";
  }
  return u;
}

}  // namespace bench
