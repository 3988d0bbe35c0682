/*
 * Fills the help panel with readable key names and handles opening, closing and pausing. Refresh
 * walks the entries, and DescribeKeys splits each description into groups and tokens, which Token
 * and KeyLabel turn into words. Open rebuilds the text each time, so rebound keys show up. The
 * pausedByHelp flag records that this panel paused the game, and Resume undoes only that pause.
 */
#include "game/ui/HelpPanel.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/core/GameManager.h"

namespace game {

using namespace engine;

namespace {

// Empty parts are dropped together with their separator, so "A", "", "B" joined with " / " gives
// "A / B".
std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// Resolves one token: "=" marks literal text, "+" or "-" picks a direction of an axis, a doubled
// sign picks its alternative key, and anything else is a button name listing all its keys. An
// empty result means nothing is bound.
std::string Token(const std::string& token) {
  if (token.empty()) return {};
  if (token[0] == '=') {
    std::string text = token.substr(1);
    // Tokens are split at whitespace, so a literal has to write its spaces as underscores.
    for (char& c : text)
      if (c == '_') c = ' ';
    return text;
  }
  if (token[0] == '+' || token[0] == '-') {
    const bool alt = token.size() > 1 && token[1] == token[0];
    const std::optional<AxisSettings> axis = Input::FindAxis(token.substr(alt ? 2 : 1));
    if (!axis) return {};
    const KeyCode key = token[0] == '+' ? (alt ? axis->altPositive : axis->positive)
                                        : (alt ? axis->altNegative : axis->negative);
    return key == KeyCode::None ? std::string() : HelpPanel::KeyLabel(key);
  }
  std::vector<std::string> keys;
  for (KeyCode k : Input::ButtonKeys(token)) keys.push_back(HelpPanel::KeyLabel(k));
  return Join(keys, " / ");
}

}  // namespace

void HelpPanel::Reflect(TypeBuilder<HelpPanel>& t) {
  t.field("panel", &HelpPanel::panel)
      .field("entries", &HelpPanel::entries)
      .field("labelTexts", &HelpPanel::labelTexts)
      .field("keyTexts", &HelpPanel::keyTexts)
      .field("toggleKey", &HelpPanel::toggleKey)
      .field("pauseWhileOpen", &HelpPanel::pauseWhileOpen)
      .method("Open", &HelpPanel::Open)
      .method("Close", &HelpPanel::Close)
      .method("Toggle", &HelpPanel::Toggle);
}

std::string HelpPanel::KeyLabel(KeyCode key) {
  switch (key) {
    case KeyCode::Mouse0: return "Left mouse";
    case KeyCode::Mouse1: return "Right mouse";
    case KeyCode::Mouse2: return "Middle mouse";
    default: break;
  }
  const char* name = KeyName(key);
  std::string label = name ? name : "";
  bool wordStart = true;
  for (char& c : label) {
    // The cast to unsigned char is required, because toupper is undefined for negative char
    // values.
    if (wordStart) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    wordStart = c == ' ';
  }
  return label;
}

// Groups separated by "|" are alternatives joined with " or ". With UpDown bound to W and S,
// "+UpDown =/ -UpDown" yields the parts "W", "/" and "S", and so "W / S".
std::string HelpPanel::DescribeKeys(const std::string& keys) {
  std::vector<std::string> groups;
  std::stringstream groupStream(keys);
  std::string group;
  while (std::getline(groupStream, group, '|')) {
    std::vector<std::string> parts;
    std::stringstream tokens(group);
    std::string token;
    bool hasKeyToken = false, anyKey = false;
    while (tokens >> token) {
      parts.push_back(Token(token));
      // Literal words do not count as keys, so a purely literal group such as "=mouse_wheel" is
      // kept without any binding.
      if (token[0] == '=') continue;
      hasKeyToken = true;
      anyKey = anyKey || !parts.back().empty();
    }
    // A group whose keys are all unbound (a rebinding took them) drops out with its words.
    if (anyKey || !hasKeyToken) groups.push_back(Join(parts, " "));
  }
  return Join(groups, " or ");
}

void HelpPanel::Start() { Refresh(); }

void HelpPanel::Update() {
  // The back key closes the panel, as it closes the menu's other panels.
  if (panel && panel->activeSelf() && Input::GetKeyUp(KeyCode::Escape)) {
    Close();
    // Leaving here keeps the toggle key from reopening the panel in the same frame.
    return;
  }
  if (toggleKey.empty()) return;
  const KeyCode key = KeyFromName(toggleKey.c_str());
  // A name that KeyFromName maps to None disables the toggle, just as an empty name does.
  if (key != KeyCode::None && Input::GetKeyDown(key)) Toggle();
}

void HelpPanel::Open() {
  Refresh();
  if (panel) panel->SetActive(true);
  // If time is already stopped, the pause belongs to something else; the flag stays false and
  // closing the panel will not end that pause.
  if (pauseWhileOpen && !pausedByHelp && Time::timeScale() != 0)
    if (GameManager* gm = GameManager::Instance()) {
      gm->Pause(true);
      pausedByHelp = true;
    }
}

void HelpPanel::Close() {
  if (panel) panel->SetActive(false);
  Resume();
}

void HelpPanel::OnDisable() {
  // Going with the scene is no closing: the next scene's game manager sets its own time.
  const Scene* scene = entity().scene();
  if (scene == nullptr || !scene->isLoaded()) {
    pausedByHelp = false;
    return;
  }
  // Disabling the component in a live scene must release its pause, or the game would stay stopped
  // with nothing here left to resume it.
  Resume();
}

void HelpPanel::Resume() {
  if (!pausedByHelp) return;
  // Cleared before resuming, so Close followed by OnDisable lifts the pause once.
  pausedByHelp = false;
  if (GameManager* gm = GameManager::Instance()) gm->Pause(false);
}

void HelpPanel::Toggle() {
  if (panel && panel->activeSelf()) Close();
  else Open();
}

void HelpPanel::Refresh() {
  // The longer list sets the column count, so a column with only a label text or only a key text
  // is still filled.
  const size_t columns = std::max(labelTexts.size(), keyTexts.size());
  std::vector<std::string> labels(columns), keys(columns);
  for (const HelpEntry& e : entries) {
    if (e.column < 0 || static_cast<size_t>(e.column) >= columns) continue;
    const size_t c = static_cast<size_t>(e.column);
    labels[c] += e.label + "\n";
    const std::string described = DescribeKeys(e.keys);
    // Every entry adds a line to both texts, even when unbound, which keeps labels and keys on
    // matching rows.
    keys[c] += (described.empty() ? std::string("(not bound)") : described) + "\n";
  }
  for (size_t c = 0; c < columns; ++c) {
    if (c < labelTexts.size() && labelTexts[c]) labelTexts[c]->text = labels[c];
    if (c < keyTexts.size() && keyTexts[c]) keyTexts[c]->text = keys[c];
  }
}

}  // namespace game
