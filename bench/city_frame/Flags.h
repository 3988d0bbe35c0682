#pragma once
// Command-line flags of the benchmark programs: "--name value" pairs and bare "--switch"es,
// each declared with its default; an unknown flag, or a flag with a numeric default given
// something else, is an error naming it.

#include <map>
#include <string>
#include <vector>

namespace bench {

class Flags {
 public:
  /// Declares a flag taking a value, with its default and a help line.
  Flags& Value(const std::string& name, const std::string& defaultValue, const std::string& help);
  /// Declares a switch (false unless given).
  Flags& Switch(const std::string& name, const std::string& help);
  /// False with `error` set on an unknown flag, a missing value or "--help" (error = usage).
  bool Parse(int argc, char** argv, std::string& error);

  std::string Get(const std::string& name) const;
  int Int(const std::string& name) const;
  double Number(const std::string& name) const;
  bool On(const std::string& name) const;
  std::string Usage(const std::string& program) const;

 private:
  struct Flag {
    std::string value;
    std::string defaultValue;
    std::string help;
    bool isSwitch = false;
  };
  std::map<std::string, Flag> flags_;
  std::vector<std::string> order_;
};

}  // namespace bench
