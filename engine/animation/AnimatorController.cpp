/*
 * Turns a controller's JSON document into an AnimatorController, with the names in it resolved to
 * indices, hashes or shared clips. Load finds and reads the document, FromJson builds the object,
 * and a Reader fills the layers of that same object in place. Clips and parameters have to be read
 * before layers, and within a layer the states before the transitions, because each step looks up
 * names the earlier ones stored. Bad input ends the build through Fail, which does not return;
 * Load turns that into a log line and a null pointer.
 */
#include "engine/animation/AnimatorController.h"

#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "engine/animation/AnimationJson.h"
#include "engine/animation/BlendTree.h"
#include "engine/animation/ClipLibrary.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/SceneLoader.h"

namespace engine {
using namespace animjson;

// FNV-1a over the bytes, in unsigned arithmetic so that the multiplication wraps in a defined way.
// Results from 2^31 up come out as negative ints, so a negative hash is a normal value and cannot
// serve as an error mark.
int AnimatorStringToHash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (char c : text) {
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // change the hash between platforms.
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// Returns an index into states, or -1. The plain name is tried over the whole list first, so a
// state whose own name looks like a path wins over the split form. ReadLayer also calls this on a
// half-filled layer, where it sees just the states read so far.
int AnimatorLayer::FindState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  // "<layer>.<state>"
  if (stateName.size() > name.size() + 1 && stateName.substr(0, name.size()) == name && stateName[name.size()] == '.') {
    // The size test leaves at least one character after the dot and keeps the dot's index in
    // range. In a layer 'Base', 'Base.Run' has 8 characters, more than 5, and a dot at index 4, so
    // 'Run' is looked up.
    const std::string_view shortName = stateName.substr(name.size() + 1);
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].name == shortName) return static_cast<int>(i);
  }
  return -1;
}

// Returns -1 for an unknown name. Reader stores the index in conditions, blend trees and speed
// parameters, so reordering parameters after loading would make those point at the wrong ones.
int AnimatorController::FindParameter(std::string_view parameterName) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameterName) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindLayer(std::string_view layerName) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == layerName) return static_cast<int>(i);
  return -1;
}

namespace {
// Wording for error texts. With no default label, compilers can warn when an enumerator has no
// case; the return after the switch covers values outside the enum.
const char* TypeName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  return "?";
}

// The context for reading layers. ctrl refers to the object under construction, so a Reader must
// not outlive it.
struct Reader {
  AnimatorController& ctrl;
  std::string file;
  std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> inlineClips;

  // A clip defined in the controller hides a library clip of the same name, because the inline map
  // is asked first. States and blend children that name the same inline clip share one object.
  std::shared_ptr<const AnimationClip> Clip(const std::string& clipName, const std::string& where) {
    if (auto it = inlineClips.find(clipName); it != inlineClips.end()) return it->second;
    if (auto c = ClipLibrary::Find(clipName)) return c;
    Fail(where, "unknown clip '" + clipName + "' (not in this controller's clips nor in animation/clips.json)");
  }

  // Resolves a name to its index in ctrl.parameters. numericOnly rejects triggers alone: int and
  // bool parameters still pass, so a caller that needs a float has to check the type itself.
  int Parameter(const Json& j, const std::string& where, bool numericOnly) {
    if (!j.is_string()) Fail(where, "a parameter name (string) is required");
    const int p = ctrl.FindParameter(j.get<std::string>());
    if (p < 0) Fail(where, "unknown parameter '" + j.get<std::string>() + "'");
    if (numericOnly && ctrl.parameters[static_cast<size_t>(p)].type == AnimatorParameterType::Trigger)
      Fail(where, "a trigger cannot drive a blend tree or a speed");
    return p;
  }

  // Accepts null, a clip name, an object with 'clip', or a blend tree whose children may hold
  // motions again, so the recursion goes as deep as the document nests. Null gives an empty
  // motion, which a state may have but a blend child may not.
  Motion ReadMotion(const Json& j, const std::string& where) {
    Motion m;
    if (j.is_null()) return m;
    if (j.is_string()) {
      m.clip = Clip(j.get<std::string>(), where);
      return m;
    }
    RequireObject(j, where);
    if (j.contains("clip")) {
      // With 'clip' present no other key is allowed, so an object that mixes a clip with blend
      // settings fails instead of losing half of them.
      OnlyKeys(j, {"clip"}, where);
      m.clip = Clip(RequiredString(j, "clip", where), where);
      return m;
    }
    OnlyKeys(j, {"blend", "parameter", "parameters", "children"}, where);
    auto tree = std::make_unique<BlendTree>();
    const std::string kind = RequiredString(j, "blend", where);
    if (kind == "1D") {
      tree->type = BlendTree::Type::Simple1D;
      if (!j.contains("parameter")) Fail(where, "a 1D blend tree needs 'parameter'");
      tree->parameterX = Parameter(j["parameter"], where + " parameter", true);
    } else if (kind == "2D") {
      tree->type = BlendTree::Type::Freeform2D;
      const Json* ps = Array(j, "parameters", where);
      if (!ps || ps->size() != 2) Fail(where, "a 2D blend tree needs 'parameters': [x, y]");
      tree->parameterX = Parameter((*ps)[0], where + " parameters[0]", true);
      tree->parameterY = Parameter((*ps)[1], where + " parameters[1]", true);
    } else {
      Fail(where, "'blend' must be \"1D\" or \"2D\", not '" + kind + "'");
    }
    const Json* children = Array(j, "children", where);
    if (!children || children->empty()) Fail(where, "a blend tree needs at least one child");
    for (size_t i = 0; i < children->size(); ++i) {
      const Json& cj = (*children)[i];
      const std::string cw = where + " children[" + std::to_string(i) + "]";
      RequireObject(cj, cw);
      OnlyKeys(cj, {"motion", "clip", "threshold", "position"}, cw);
      BlendTree::Child child;
      // If a child has both keys, 'clip' is taken and 'motion' is not read.
      if (cj.contains("clip")) child.motion.clip = Clip(RequiredString(cj, "clip", cw), cw);
      else if (cj.contains("motion")) child.motion = ReadMotion(cj["motion"], cw + " motion");
      else Fail(cw, "a child needs 'clip' or 'motion'");
      if (child.motion.empty()) Fail(cw, "a child needs a motion");
      if (tree->type == BlendTree::Type::Simple1D) {
        // Tested separately because Number is given a fallback of 0, which would otherwise stand
        // in for a missing threshold.
        if (!cj.contains("threshold")) Fail(cw, "a 1D child needs 'threshold'");
        child.threshold = Number(cj, "threshold", 0.0f, cw);
        // Comparing with the last child is enough, as the earlier ones passed the same test. Equal
        // thresholds are allowed: 0, 0.5, 0.5 loads, while 0, 0.5, 0.3 fails at the third child.
        if (!tree->children.empty() && child.threshold < tree->children.back().threshold)
          Fail(cw, "1D thresholds must be in ascending order");
      } else {
        const Json* pos = Array(cj, "position", cw);
        if (!pos || pos->size() != 2 || !detail::NumberFits<float>((*pos)[0]) || !detail::NumberFits<float>((*pos)[1]))
          Fail(cw, "a 2D child needs 'position': [x, y]");
        child.position = Vector2{(*pos)[0].get<float>(), (*pos)[1].get<float>()};
        // Exact float comparison against each earlier child, so positions that differ even
        // slightly count as distinct.
        for (const BlendTree::Child& other : tree->children)
          if (other.position.x == child.position.x && other.position.y == child.position.y)
            Fail(cw, "two 2D children share a position");
      }
      tree->children.push_back(std::move(child));
    }
    m.tree = std::move(tree);
    return m;
  }

  // Checks the mode against the parameter's type while loading. What gets through: If and IfNot
  // for bools, If for triggers, Greater and Less for floats, and those two plus Equals and
  // NotEqual for ints.
  AnimatorCondition ReadCondition(const Json& j, const std::string& where) {
    RequireObject(j, where);
    OnlyKeys(j, {"parameter", "mode", "threshold"}, where);
    AnimatorCondition c;
    if (!j.contains("parameter")) Fail(where, "'parameter' is required");
    c.parameter = Parameter(j["parameter"], where, false);
    const AnimatorParameterType type = ctrl.parameters[static_cast<size_t>(c.parameter)].type;
    const std::string mode = RequiredString(j, "mode", where);
    static const std::pair<const char*, AnimatorConditionMode> kModes[] = {
        {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot},
        {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
        {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual}};
    bool found = false;
    for (const auto& [n, m] : kModes)
      if (mode == n) {
        c.mode = m;
        found = true;
      }
    if (!found) Fail(where, "unknown mode '" + mode + "' (If, IfNot, Greater, Less, Equals, NotEqual)");
    const bool boolish = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    const bool isIf = c.mode == AnimatorConditionMode::If || c.mode == AnimatorConditionMode::IfNot;
    const bool isEq = c.mode == AnimatorConditionMode::Equals || c.mode == AnimatorConditionMode::NotEqual;
    // The two flags must agree. Greater on a bool gives false against true and fails; If on a
    // float gives true against false and fails too.
    if (isIf != boolish) Fail(where, "mode " + mode + " does not fit " + TypeName(type) + " parameter");
    if (type == AnimatorParameterType::Trigger && c.mode != AnimatorConditionMode::If)
      Fail(where, "a trigger is tested with mode If");
    if (isEq && type != AnimatorParameterType::Int)
      Fail(where, "Equals/NotEqual need an int parameter (use Greater/Less for floats)");
    // If and IfNot take no threshold; one given in the document passes the key check but is not
    // read.
    if (!isIf) {
      if (!j.contains("threshold")) Fail(where, "mode " + mode + " needs 'threshold'");
      c.threshold = Number(j, "threshold", 0.0f, where);
    }
    return c;
  }

  // Needs all states of the layer in place, since both ends are stored as indices into
  // layer.states. Lookups stay within this layer, so a transition cannot lead to another one.
  void ReadTransition(AnimatorLayer& layer, const Json& j, const std::string& where) {
    RequireObject(j, where);
    OnlyKeys(j, {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "offset", "interruption",
                 "canTransitionToSelf"},
             where);
    AnimatorTransition t;
    const std::string from = RequiredString(j, "from", where);
    const std::string to = RequiredString(j, "to", where);
    const std::string w = where + " (" + from + " -> " + to + ")";
    // Both spellings are tested before the state lookup, so a state with such a name could be a
    // destination but not a source. The -1 marks the Any State case for the checks and the filing
    // below.
    if (from == "Any State" || from == "AnyState") t.from = -1;
    else if ((t.from = layer.FindState(from)) < 0) Fail(w, "unknown source state '" + from + "'");
    if ((t.to = layer.FindState(to)) < 0) Fail(w, "unknown destination state '" + to + "'");
    if (const Json* conds = Array(j, "conditions", w))
      for (size_t i = 0; i < conds->size(); ++i)
        t.conditions.push_back(ReadCondition((*conds)[i], w + " conditions[" + std::to_string(i) + "]"));
    t.hasExitTime = Bool(j, "hasExitTime", false, w);
    t.exitTime = Number(j, "exitTime", 0.9f, w);
    t.duration = Number(j, "duration", 0.1f, w);
    t.offset = Number(j, "offset", 0.0f, w);
    t.canTransitionToSelf = Bool(j, "canTransitionToSelf", false, w);
    // Zero is accepted for both duration and exit time; only negative values fail.
    if (t.duration < 0.0f) Fail(w, "'duration' (seconds) must not be negative");
    if (t.exitTime < 0.0f) Fail(w, "'exitTime' must not be negative");
    if (t.from < 0 && t.hasExitTime) Fail(w, "an Any State transition cannot have an exit time");
    if (!t.hasExitTime && t.conditions.empty())
      Fail(w, "a transition needs conditions or an exit time (it would fire at every update)");
    const std::string interruption = String(j, "interruption", "none", w);
    if (interruption == "none") t.interruption = InterruptionSource::None;
    else if (interruption == "current") t.interruption = InterruptionSource::Current;
    else if (interruption == "next") t.interruption = InterruptionSource::Next;
    else Fail(w, "'interruption' must be none, current or next");
    // Each list keeps the document's order. Any State transitions go to the layer, the others to
    // their source state, so t.from must be a valid index in the else branch.
    if (t.from < 0) layer.anyStateTransitions.push_back(std::move(t));
    else layer.states[static_cast<size_t>(t.from)].transitions.push_back(std::move(t));
  }

  // Builds the layer in a local and appends it at the end, so the name check compares with earlier
  // layers only and a failure adds nothing to ctrl.
  void ReadLayer(const Json& j, const std::string& where) {
    RequireObject(j, where);
    AnimatorLayer layer;
    layer.name = RequiredString(j, "name", where);
    const std::string w = where + " '" + layer.name + "'";
    OnlyKeys(j, {"name", "weight", "mask", "ikPass", "defaultState", "states", "transitions"}, w);
    if (ctrl.FindLayer(layer.name) >= 0) Fail(w, "two layers share this name");
    // The first layer defaults to full weight and later ones to 0, so an added layer has no weight
    // until the document or a caller gives it one. Values outside 0..1 are clamped: 1.5 becomes 1.
    layer.defaultWeight = Mathf::Clamp01(Number(j, "weight", ctrl.layers.empty() ? 1.0f : 0.0f, w));
    // The mask parser is not told where it is in the document, so its error is raised again with
    // the layer's location in front.
    try {
      layer.mask = BodyMask::FromJson(j.contains("mask") ? j["mask"] : Json());
    } catch (const std::runtime_error& e) {
      Fail(w + " mask", e.what());
    }
    layer.ikPass = Bool(j, "ikPass", false, w);
    const Json* states = Array(j, "states", w);
    if (!states || states->empty()) Fail(w, "a layer needs at least one state");
    for (size_t i = 0; i < states->size(); ++i) {
      const Json& sj = (*states)[i];
      const std::string sw = w + " states[" + std::to_string(i) + "]";
      RequireObject(sj, sw);
      AnimatorState s;
      s.name = RequiredString(sj, "name", sw);
      const std::string nw = sw + " '" + s.name + "'";
      OnlyKeys(sj, {"name", "tag", "motion", "clip", "speed", "speedParameter"}, nw);
      // FindState also splits paths, so in a layer 'Base' that already has 'Run', a state named
      // 'Base.Run' is refused as well.
      if (layer.FindState(s.name) >= 0) Fail(nw, "two states share this name");
      s.tag = String(sj, "tag", "", nw);
      // A state with neither key keeps an empty motion and still loads.
      if (sj.contains("clip")) s.motion.clip = Clip(RequiredString(sj, "clip", nw), nw);
      else if (sj.contains("motion")) s.motion = ReadMotion(sj["motion"], nw + " motion");
      s.speed = Number(sj, "speed", 1.0f, nw);
      if (sj.contains("speedParameter") && !sj["speedParameter"].is_null()) {
        s.speedParameter = Parameter(sj["speedParameter"], nw + " speedParameter", true);
        // Parameter has ruled out triggers only; this narrows the choice to floats.
        if (ctrl.parameters[static_cast<size_t>(s.speedParameter)].type != AnimatorParameterType::Float)
          Fail(nw, "'speedParameter' must name a float parameter");
      }
      s.shortNameHash = AnimatorStringToHash(s.name);
      // The layer name is part of the path, so 'Run' in two layers has the same short hash but
      // different full ones.
      s.fullPathHash = AnimatorStringToHash(layer.name + "." + s.name);
      s.tagHash = AnimatorStringToHash(s.tag);
      layer.states.push_back(std::move(s));
    }
    // front() is valid here because an empty state list has already failed. Without 'defaultState'
    // the first state listed is used.
    const std::string def = String(j, "defaultState", layer.states.front().name, w);
    if ((layer.defaultState = layer.FindState(def)) < 0) Fail(w, "unknown default state '" + def + "'");
    // A second pass after the states, so a transition may name a state listed anywhere in the
    // layer.
    if (const Json* ts = Array(j, "transitions", w))
      for (size_t i = 0; i < ts->size(); ++i) ReadTransition(layer, (*ts)[i], w + " transitions[" + std::to_string(i) + "]");
    ctrl.layers.push_back(std::move(layer));
  }
};
}  // namespace

// Builds a controller from a parsed document, without touching the controller's file. Errors leave
// through Fail, so a caller gets a complete controller or none; file is used as the prefix of the
// messages.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& doc, const std::string& controllerName,
                                                                 const std::string& file) {
  RequireObject(doc, file);
  OnlyKeys(doc, {"parameters", "clips", "layers"}, file);
  auto ctrl = std::make_shared<AnimatorController>();
  ctrl->name = controllerName;
  Reader r{*ctrl, file, {}};
  if (const Json* clips = Array(doc, "clips", file)) {
    for (size_t i = 0; i < clips->size(); ++i) {
      auto c = std::make_shared<AnimationClip>(AnimationClip::FromJson((*clips)[i], file + " clips[" + std::to_string(i) + "]"));
      // Only clips of this document are compared; sharing a name with a library clip is allowed
      // and hides that clip here.
      if (r.inlineClips.count(c->name)) Fail(file, "clip '" + c->name + "' is defined twice");
      r.inlineClips[c->name] = std::move(c);
    }
  }
  if (const Json* params = Array(doc, "parameters", file)) {
    for (size_t i = 0; i < params->size(); ++i) {
      const Json& pj = (*params)[i];
      const std::string pw = file + " parameters[" + std::to_string(i) + "]";
      RequireObject(pj, pw);
      OnlyKeys(pj, {"name", "type", "default"}, pw);
      AnimatorParameter p;
      p.name = RequiredString(pj, "name", pw);
      if (ctrl->FindParameter(p.name) >= 0) Fail(pw, "parameter '" + p.name + "' is declared twice");
      const std::string type = RequiredString(pj, "type", pw);
      // An explicit null counts the same as a missing default: 0 for numbers, false for bools.
      const Json def = pj.contains("default") ? pj["default"] : Json();
      if (type == "float") {
        p.type = AnimatorParameterType::Float;
        // The range is tested before get, so a number too large for a float is reported instead of
        // being converted.
        if (!def.is_null() && !detail::NumberFits<float>(def)) Fail(pw, "the default of a float is a number (a float's range)");
        p.defaultFloat = def.is_number() ? def.get<float>() : 0.0f;
      } else if (type == "int") {
        p.type = AnimatorParameterType::Int;
        if (!def.is_null() && !detail::NumberFits<int>(def)) Fail(pw, "the default of an int is an integer (an int's range)");
        p.defaultInt = def.is_number_integer() ? def.get<int>() : 0;
      } else if (type == "bool") {
        p.type = AnimatorParameterType::Bool;
        if (!def.is_null() && !def.is_boolean()) Fail(pw, "the default of a bool is true or false");
        p.defaultBool = def.is_boolean() && def.get<bool>();
      } else if (type == "trigger") {
        p.type = AnimatorParameterType::Trigger;
        if (!def.is_null()) Fail(pw, "a trigger has no default");
      } else {
        Fail(pw, "unknown type '" + type + "' (float, int, bool, trigger)");
      }
      ctrl->parameters.push_back(std::move(p));
    }
  }
  const Json* layers = Array(doc, "layers", file);
  if (!layers || layers->empty()) Fail(file, "a controller needs at least one layer");
  // Runs last because states and conditions look up the clips and parameters read above.
  for (size_t i = 0; i < layers->size(); ++i) r.ReadLayer((*layers)[i], file + " layers[" + std::to_string(i) + "]");
  return ctrl;
}

// Returns null on failure after logging the reason, so callers must test the result. The name test
// refuses '..' anywhere, even inside a name such as 'a..b', and comes before the file system is
// asked about the path.
std::shared_ptr<AnimatorController> AnimatorController::Load(const std::string& controllerName) {
  const std::string rel = "animation/" + controllerName + ".controller.json";
  const std::string path = ContentPath(rel);
  // Controller names are plain names: a setting cannot point outside the animation folder.
  if (controllerName.empty() || controllerName.find('/') != std::string::npos || controllerName.find("..") != std::string::npos) {
    Log::Error("animator controller '" + controllerName + "': not a plain name");
    return nullptr;
  }
  try {
    // Inside the try because exists can itself throw, for example when access is denied. A missing
    // file gets its own message here.
    if (!std::filesystem::exists(path)) {
      Log::Error("animator controller '" + controllerName + "': no file " + path);
      return nullptr;
    }
    // Size- and depth-capped read; its error names the file.
    const Json doc = SceneLoader::ReadJsonFile(path);
    // Passes the relative path, so errors about the content name the file within the content
    // folder, not its full location.
    return FromJson(doc, controllerName, rel);
  } catch (const std::exception& e) {
    Log::Error(std::string("animator controller '") + controllerName + "': " + e.what());
    return nullptr;
  }
}

// Registers Load as the loader for this asset type. A failed load reaches the asset system as a
// null pointer, already logged.
void AnimatorController::InstallLoader() {
  AssetLoader<AnimatorController>::Set([](const std::string& n) { return Load(n); });
}

}  // namespace engine
