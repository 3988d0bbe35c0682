/*
 * Keeps process-wide platform state in one lazily built struct and starts an external program to
 * open links. A link passes through a rule check, then the headless, opener and pending-count
 * checks, and then a spawn; the child's pid is kept until a later ReapChildren collects it. Focus
 * and pause changes are stored first and then passed to a copy of the listener list. Reachability
 * comes from an override if one is set, else from a cached scan of the network interfaces. Reset
 * replaces the state and the cache but leaves listener numbering and running openers alone.
 */
#include "engine/platform/Application.h"

#include <SDL.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <set>
#include <utility>

#include "engine/core/Log.h"

// POSIX leaves this declaration to the program; Spawn passes it on so that the opener inherits the
// game's environment.
extern char** environ;

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

// The pid is what ReapChildren waits on; the link is kept so that a failed exit can be logged with
// it.
struct Opener {
  pid_t pid;
  std::string url;
};

// Ids come from one counter shared by both lists, so RemoveListener can search both without
// knowing which kind an id belongs to.
struct Listener {
  int id;
  std::function<void(bool)> fn;
};

struct AppState {
  bool quitRequested = false;
  int targetFrameRate = -1;  // frames per second, -1 = unlimited
  bool headless = false;
  bool focused = true;
  bool paused = false;
  std::vector<Listener> focusListeners;
  std::vector<Listener> pauseListeners;
  // Empty means the interfaces are scanned; a value here wins over the scan and its cache.
  std::optional<NetworkReachability> reachabilityOverride;
  std::set<std::string, std::less<>> schemes{"http", "https"};
  std::vector<std::string> opener{"xdg-open"};
};

// Built on first call, so it also works if another file's static initializer calls in early.
AppState& State() {
  static AppState state;
  return state;
}

// Survive Reset(): ids stay unique, running openers are still collected.
int g_nextListenerId = 1;
std::vector<Opener>& Openers() {
  static std::vector<Opener> openers;
  return openers;
}

// The interface list is read at most once per second of real time.
struct ReachabilityCache {
  bool valid = false;
  Clock::time_point readAt;
  NetworkReachability value = NetworkReachability::NotReachable;
  // Keeps a lasting failure from being logged on every scan; Reset clears it, so the error can
  // then be logged once more.
  bool errorLogged = false;
};
ReachabilityCache g_reachability;

// Stops at the first interface that is not loopback and is both up and running. A failed scan
// counts as not reachable. The carrier network value is never produced here, so callers see it
// only through the override.
NetworkReachability ProbeInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    if (!g_reachability.errorLogged) {
      Log::Error(std::string("network reachability: cannot list interfaces: ") + std::strerror(errno));
      g_reachability.errorLogged = true;
    }
    return NetworkReachability::NotReachable;
  }
  NetworkReachability result = NetworkReachability::NotReachable;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    const unsigned flags = it->ifa_flags;
    if ((flags & IFF_LOOPBACK) != 0) continue;
    if ((flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0) {
      result = NetworkReachability::ReachableViaLocalAreaNetwork;
      break;
    }
  }
  // The list belongs to the caller of getifaddrs, so the loop leaves with break rather than return
  // to reach this line.
  freeifaddrs(list);
  return result;
}

// These tests cover ASCII only and ignore the locale. Unlike the <cctype> functions they also
// accept negative char values, which non-ASCII bytes have where char is signed.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// The characters a URL may hold unencoded: unreserved, reserved (gen-delims and sub-delims), '%'.
bool IsUrlChar(char c) {
  if (IsUnreserved(c)) return true;
  switch (c) {
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*':
    case '+': case ',': case ';': case '=': case '%':
      return true;
    default:
      return false;
  }
}

// The first character must be a letter: "market" passes, while "", "1a" and "-x" do not.
bool IsSchemeName(std::string_view s) {
  if (s.empty() || !IsAlpha(s[0])) return false;
  for (char c : s)
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

// Checks `url` against the link rules; on refusal says why.
bool CheckUrl(std::string_view url, const std::set<std::string, std::less<>>& schemes, std::string* why) {
  auto refuse = [why](std::string text) {
    *why = std::move(text);
    return false;
  };
  if (url.empty()) return refuse("empty link");
  if (url.size() > Application::kMaxUrlLength)
    return refuse("link longer than " + std::to_string(Application::kMaxUrlLength) + " bytes");
  for (size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (!IsUrlChar(c)) return refuse("link contains whitespace, control, non-ASCII or other non-URL characters");
    // Both digits must lie inside the link: in "a%4" the '%' is at 1 and 1 + 2 equals the size 3,
    // so it is refused before url[3] would be read.
    if (c == '%' && (i + 2 >= url.size() || !IsHex(url[i + 1]) || !IsHex(url[i + 2])))
      return refuse("link contains a malformed percent escape");
  }
  // A scheme starts with a letter, so a link that an opener could read as an option ("-x") ends here.
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || !IsSchemeName(url.substr(0, colon)))
    return refuse("not an absolute link (no scheme)");
  std::string scheme;
  for (char c : url.substr(0, colon)) scheme += Lower(c);
  if (schemes.find(scheme) == schemes.end()) return refuse("scheme \"" + scheme + "\" is not allowed");
  const std::string_view rest = url.substr(colon + 1);
  if (rest.empty()) return refuse("nothing after the scheme");
  if (scheme == "http" || scheme == "https") {
    if (rest.substr(0, 2) != "//") return refuse("web link without \"//\"");
    // For "//user@host:80/x" the search finds the slash at 14, and 14 - 2 gives the 12 characters
    // "user@host:80". With no delimiter, npos - 2 is still far beyond the end, and substr cuts it
    // to the rest of the link.
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    const size_t at = authority.rfind('@');
    const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    if (host.empty() || host[0] == ':') return refuse("web link without a host");
  }
  return true;
}

std::string Quoted(std::string_view url) {
  // Refused links may hold anything; keep the log line printable.
  std::string out = "\"";
  for (char c : url.substr(0, 200)) {
    // The cast keeps bytes above 0x7F from becoming negative, which would break both the range
    // test and the table index. Byte 0x1B is written as \x1B.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) {
      static const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  if (url.size() > 200) out += "...";
  return out + "\"";
}

// Starts the opener with the URL as its last argument; no shell is involved.
bool Spawn(const std::vector<std::string>& command, std::string_view url, pid_t* pid, std::string* why) {
  // argv points into these strings, so the list must be complete before the pointers are taken and
  // must outlive the spawn call.
  std::vector<std::string> args = command;
  args.emplace_back(url);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The spawned program finds the end of its arguments by this null pointer.
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The opener reads nothing from the game's stdin, lives in its own process group (a Ctrl-C to
  // the game does not close the browser) and starts with default signal handling.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  sigset_t none, defaults;
  // The signal mask passes to a child and survives exec, so an empty one is set in case the game
  // has signals blocked.
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec; listing these three puts them back to their default
  // action in the opener.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Group 0 means a new group whose id is the child's own pid.
  posix_spawnattr_setpgroup(&attr, 0);
  // Without its flag each of the three attributes set above would have no effect.
  posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                     POSIX_SPAWN_SETPGROUP));
  // The p variant searches PATH, so a bare name such as "xdg-open" is enough. Errors come back as
  // the return value, not through errno, which is why strerror gets rc.
  const int rc = posix_spawnp(pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *why = "cannot start \"" + command[0] + "\": " + std::strerror(rc);
    return false;
  }
  return true;
}

void CallListeners(const std::vector<Listener>& listeners, bool value) {
  // Because the round runs over the copy, a listener removed during it is still called this once,
  // and one added during it first hears the next change.
  const std::vector<Listener> copy = listeners;  // a listener may add or remove listeners
  for (const Listener& l : copy)
    if (l.fn) l.fn(value);
}

}  // namespace

void Application::Quit() { State().quitRequested = true; }
bool Application::QuitRequested() { return State().quitRequested; }

int Application::targetFrameRate() { return State().targetFrameRate; }
void Application::SetTargetFrameRate(int framesPerSecond) {
  // Zero and all negative values become -1, so the frame loop has a single value to test for
  // "unlimited".
  State().targetFrameRate = framesPerSecond > 0 ? framesPerSecond : -1;
}

void Application::SetHeadless(bool headless) { State().headless = headless; }
bool Application::IsHeadless() { return State().headless; }

int Application::AddFocusListener(std::function<void(bool focused)> listener) {
  const int id = g_nextListenerId++;
  State().focusListeners.push_back({id, std::move(listener)});
  return id;
}
int Application::AddPauseListener(std::function<void(bool paused)> listener) {
  const int id = g_nextListenerId++;
  State().pauseListeners.push_back({id, std::move(listener)});
  return id;
}
void Application::RemoveListener(int id) {
  for (auto* list : {&State().focusListeners, &State().pauseListeners})
    std::erase_if(*list, [id](const Listener& l) { return l.id == id; });
}
void Application::NotifyFocus(bool focused) {
  AppState& s = State();
  if (s.focused == focused) return;
  // Stored before the listeners run, so IsFocused already agrees with the value they receive, and
  // a repeated notice from inside a listener ends at the test above.
  s.focused = focused;
  CallListeners(s.focusListeners, focused);
}
void Application::NotifyPause(bool paused) {
  AppState& s = State();
  if (s.paused == paused) return;
  s.paused = paused;
  CallListeners(s.pauseListeners, paused);
}
bool Application::IsFocused() { return State().focused; }
bool Application::IsPaused() { return State().paused; }

NetworkReachability Application::internetReachability() {
  // The override returns without touching the cache. Once it is cleared, a cached scan less than a
  // second old may still answer.
  if (State().reachabilityOverride) return *State().reachabilityOverride;
  const Clock::time_point now = Clock::now();
  // With a scan at 10.0 s, a call at 10.9 s gets the cached value and one at 11.0 s scans again.
  // The valid flag covers the first call, when readAt holds no real time yet. A failed scan is
  // cached in the same way.
  if (!g_reachability.valid || now - g_reachability.readAt >= std::chrono::seconds(1)) {
    g_reachability.value = ProbeInterfaces();
    g_reachability.readAt = now;
    g_reachability.valid = true;
  }
  return g_reachability.value;
}
void Application::SetReachabilityOverride(std::optional<NetworkReachability> state) {
  State().reachabilityOverride = state;
}

// True means the opener was started, or that a headless run accepted the link. It does not mean
// that a page opened: a failing opener shows up later, in ReapChildren's log.
bool Application::OpenURL(std::string_view url) noexcept {
  try {
    // Collecting first frees the slots of openers that have already exited, so they do not count
    // towards the limit below.
    ReapChildren();
    AppState& s = State();
    std::string why;
    // Comes before the headless test, so a headless run refuses the same bad links as a normal
    // one.
    if (!CheckUrl(url, s.schemes, &why)) {
      Log::Error("open link " + Quoted(url) + " refused: " + why);
      return false;
    }
    if (s.headless) {
      Log::Info("open link " + Quoted(url) + ": headless run, nothing opened");
      return true;
    }
    if (s.opener.empty() || s.opener[0].empty()) {
      Log::Error("open link " + Quoted(url) + " failed: no opener program configured");
      return false;
    }
    if (Openers().size() >= kMaxPendingOpeners) {
      Log::Error("open link " + Quoted(url) + " refused: " + std::to_string(Openers().size()) +
                 " openers are still running");
      return false;
    }
    pid_t pid = 0;
    if (!Spawn(s.opener, url, &pid, &why)) {
      Log::Error("open link " + Quoted(url) + " failed: " + why);
      return false;
    }
    // Must follow every successful spawn: ReapChildren waits only on pids in this list, and an
    // exited child that nobody waits for stays a zombie.
    Openers().push_back({pid, std::string(url)});
    Log::Info("open link " + Quoted(url) + ": started " + s.opener[0] + " (pid " + std::to_string(pid) + ")");
    return true;
  } catch (const std::exception& e) {
    Log::Error(std::string("open link failed: ") + e.what());
  } catch (...) {
    Log::Error("open link failed: unknown error");
  }
  return false;
}

// Stored in lower case to match CheckUrl's lookup. Adding a scheme twice changes nothing and still
// returns true. Reset drops the additions.
bool Application::AllowUrlScheme(std::string_view scheme) {
  if (!IsSchemeName(scheme)) {
    Log::Error("allow link scheme " + Quoted(scheme) + ": not a scheme name");
    return false;
  }
  std::string lower;
  for (char c : scheme) lower += Lower(c);
  State().schemes.insert(std::move(lower));
  return true;
}

void Application::SetUrlOpener(std::vector<std::string> command) { State().opener = std::move(command); }

void Application::ReapChildren() {
  std::vector<Opener>& openers = Openers();
  // Returning true drops the entry. Each pid is waited for by number rather than with -1, so
  // children started by other code keep their exit status for whoever owns them.
  std::erase_if(openers, [](const Opener& o) {
    int status = 0;
    const pid_t r = waitpid(o.pid, &status, WNOHANG);
    if (r == 0) return false;  // still running
    if (r < 0) return errno == ECHILD;  // already collected elsewhere; EINTR: try again later
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      Log::Warning("open link " + Quoted(o.url) + ": opener exited with status " +
                   std::to_string(WEXITSTATUS(status)));
    else if (WIFSIGNALED(status))
      Log::Warning("open link " + Quoted(o.url) + ": opener killed by signal " + std::to_string(WTERMSIG(status)));
    return true;
  });
}

size_t Application::PendingChildren() { return Openers().size(); }

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: "a b" gives "a%20b"
// and "é" gives "%C3%A9". Reserved characters and '%' are encoded as well, so pass a single
// component and not a whole link, and encode it just once.
std::string Application::UrlEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (IsUnreserved(c)) {
      out += c;
    } else {
      const auto u = static_cast<unsigned char>(c);
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

std::string Application::persistentDataPath() {
  char* raw = SDL_GetPrefPath("Skyreach", "Skyreach");
  if (raw == nullptr) {
    Log::Error(std::string("user data folder: ") + SDL_GetError());
    return {};
  }
  std::string path(raw);
  // SDL allocated the string, so SDL must free it, after the copy is made. The loop below keeps a
  // lone "/" intact.
  SDL_free(raw);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

void Application::Reset() {
  State() = AppState{};
  // Makes the next internetReachability call scan at once instead of reusing a value from before
  // the reset.
  g_reachability = ReachabilityCache{};
}

}  // namespace engine
