/*
 * Drives the process-wide Application state through its static calls: opening links in child
 * processes, the scheme and character rules, percent-encoding, network reachability and focus or
 * pause notices. The fixture resets that state around each test and installs a shell opener that
 * appends its arguments to a file in a fresh temporary directory. Link tests either run headless,
 * where OpenURL accepts a link without a child, or start real children, which must be collected
 * before their output is read. Log text serves as further evidence.
 */
#include "engine/platform/Application.h"

#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, so a missing record shows up as a failed
// comparison in the caller.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application::Reset();
    Log::Clear();
    // mkdtemp overwrites the six X's in place, so it needs this writable string, which then holds
    // the real directory name.
    std::string pattern = (fs::temp_directory_path() / "skyreach-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // An opener that records its argument count and its first argument. The URL reaches it as
    // "$1"; a shell would only come in if OpenURL built a command line.
    record_ = dir_ + "/args";
    // After "-c" and the script, sh takes the next word as $0. "opener" fills that slot, which
    // makes the appended link $1 and the count in $# equal to 1.
    Application::SetUrlOpener({"/bin/sh", "-c", "printf '%s\\n' \"$#\" \"$1\" >> '" + record_ + "'", "opener"});
  }
  void TearDown() override {
    // Collect the children before the directory goes, because a running opener may still append to
    // the record inside it.
    WaitForOpeners();
    Application::Reset();
    fs::remove_all(dir_);
  }

  // Collects the openers started by a test; bounded so that a stuck child fails the test.
  static bool WaitForOpeners() {
    // Up to 1000 rounds with a 10 ms pause each: about 10 seconds before a stuck child makes this
    // return false.
    for (int i = 0; i < 1000 && Application::PendingChildren() > 0; ++i) {
      Application::ReapChildren();
      if (Application::PendingChildren() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Application::PendingChildren() == 0;
  }

  std::string dir_;
  std::string record_;
};

TEST_F(ApplicationTest, OpenURLRefusesLinksOutsideTheRulesAndStartsNothing) {
  // The last entry is the 20-character base plus kMaxUrlLength more, so it is 20 over the limit.
  const std::vector<std::string> refused = {
      "",
      "file:///etc/passwd",
      "-x",
      "--help",
      "http://a b",
      "https://example.com/\tx",
      "https://example.com/\nx",
      "https://example.com/\x01",
      "https://example.com/\x7f",
      "https://example.com/caf\xc3\xa9",
      "https://example.com/`id`",
      "https://example.com/\"quoted\"",
      "https://example.com/%zz",
      "javascript:alert(1)",
      "JavaScript:alert(1)",
      "data:text/html,<b>x</b>",
      "ftp://example.com/file",
      "market://details?id=com.example",  // not allowed until the build config names it
      "example.com/page",
      "https:example.com",
      "https://",
      "https:///path",
      "https://user@/path",
      "https://example.com/" + std::string(Application::kMaxUrlLength, 'a'),
  };
  for (const std::string& url : refused) {
    // Without this, the "refused" entry of the previous link would satisfy the check for the
    // current one.
    Log::Clear();
    EXPECT_FALSE(Application::OpenURL(url)) << url;
    EXPECT_TRUE(Log::Contains("refused")) << url;
  }
  // Both checks are needed: a child just started might not have written its record yet.
  EXPECT_EQ(Application::PendingChildren(), 0u);
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(ApplicationTest, OpenURLAcceptsWebLinksUpToTheLengthLimit) {
  Application::SetHeadless(true);
  // The longest entry below fills up to exactly kMaxUrlLength, base included, so the limit itself
  // is still accepted.
  const std::string base = "https://example.com/";
  const std::vector<std::string> accepted = {
      "https://example.com",
      "http://example.com/path?q=1&r=two#frag",
      "HTTPS://EXAMPLE.COM/UPPER",
      "https://user@example.com:8443/a/b;c=d?e=%20f",
      "https://[::1]:8080/",
      base + std::string(Application::kMaxUrlLength - base.size(), 'a'),
  };
  for (const std::string& url : accepted) EXPECT_TRUE(Application::OpenURL(url)) << url;
}

TEST_F(ApplicationTest, HeadlessRunLogsTheLinkAndOpensNothing) {
  Application::SetHeadless(true);
  EXPECT_TRUE(Application::OpenURL("https://example.com/rate?id=com.example.game"));
  EXPECT_EQ(Application::PendingChildren(), 0u);
  EXPECT_TRUE(Log::Contains("https://example.com/rate?id=com.example.game"));
  EXPECT_TRUE(Log::Contains("headless"));
  EXPECT_FALSE(fs::exists(record_));
}

TEST_F(ApplicationTest, OpenerGetsTheLinkAsOneArgumentAndNoShellReadsIt) {
  // Through a shell command line, the ";" and "$( )" parts would create the two marker files.
  const std::string url = "https://example.com/a;touch$IFS" + dir_ + "/pwned1;&b=$(touch$IFS" + dir_ + "/pwned2)";
  // Spaces are refused in links, so the link uses $IFS, which a shell would expand to a separator
  // between touch and the path.
  ASSERT_TRUE(Application::OpenURL(url));
  ASSERT_TRUE(WaitForOpeners());
  // The first line is the argument count, the second the link, unchanged down to its ";" and "$(".
  EXPECT_EQ(ReadText(record_), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir_ + "/pwned1"));
  EXPECT_FALSE(fs::exists(dir_ + "/pwned2"));
  // Collected, not left as a zombie: this process has no child left to wait for.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  // A child still running would have made waitpid return 0, and a finished but uncollected one its
  // process id.
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ApplicationTest, OpenerFailuresAreLoggedAndNeverBlockOrThrow) {
  Application::SetUrlOpener({"/bin/sh", "-c", "exit 3", "opener"});
  // The start itself succeeds, hence true; the exit status is only known once the child has been
  // collected.
  EXPECT_TRUE(Application::OpenURL("https://example.com/one"));
  ASSERT_TRUE(WaitForOpeners());
  EXPECT_TRUE(Log::Contains("exited with status 3"));

  Application::SetUrlOpener({"/nonexistent/skyreach-opener"});
  // Here the program cannot be run at all, so the call itself reports the failure and leaves no
  // child pending.
  EXPECT_FALSE(Application::OpenURL("https://example.com/two"));
  EXPECT_TRUE(Log::Contains("cannot start"));
  EXPECT_EQ(Application::PendingChildren(), 0u);

  // A link button pressed over and over does not pile up opener processes.
  Application::SetUrlOpener({"/bin/sh", "-c", "sleep 1", "opener"});
  size_t started = 0;
  // Three attempts beyond the limit. The openers sleep for a second, so none is expected to finish
  // and free a slot during the loop.
  for (size_t i = 0; i < Application::kMaxPendingOpeners + 3; ++i)
    started += Application::OpenURL("https://example.com/again") ? 1 : 0;
  EXPECT_EQ(started, Application::kMaxPendingOpeners);
  EXPECT_EQ(Application::PendingChildren(), Application::kMaxPendingOpeners);
}

TEST_F(ApplicationTest, AllowUrlSchemeAddsStoreSchemes) {
  Application::SetHeadless(true);
  EXPECT_FALSE(Application::OpenURL("market://details?id=com.example.game"));
  EXPECT_TRUE(Application::AllowUrlScheme("market"));
  EXPECT_TRUE(Application::OpenURL("market://details?id=com.example.game"));
  EXPECT_TRUE(Application::OpenURL("MARKET://details?id=com.example.game"));
  // An allowed scheme is not enough: something has to follow the colon.
  EXPECT_FALSE(Application::OpenURL("market:"));
  for (const char* bad : {"", "1abc", "mar ket", "x:y", "-x"}) EXPECT_FALSE(Application::AllowUrlScheme(bad)) << bad;
}

TEST_F(ApplicationTest, UrlEncodeKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(Application::UrlEncode("com.example.game_2-x~"), "com.example.game_2-x~");
  EXPECT_EQ(Application::UrlEncode("a b&c=d/e?f#g%"), "a%20b%26c%3Dd%2Fe%3Ff%23g%25");
  // Encoding works on bytes: the two UTF-8 bytes of the accented letter become two escapes, and
  // the newline keeps its leading zero as %0A.
  EXPECT_EQ(Application::UrlEncode("caf\xc3\xa9\n"), "caf%C3%A9%0A");
}

TEST_F(ApplicationTest, ReachabilityFollowsTheOverrideAndOtherwiseTheNetworkInterfaces) {
  for (NetworkReachability forced : {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
                                     NetworkReachability::ReachableViaLocalAreaNetwork}) {
    Application::SetReachabilityOverride(forced);
    EXPECT_EQ(Application::internetReachability(), forced);
  }
  Application::SetReachabilityOverride(std::nullopt);

  // The expected value is worked out from this machine's interfaces, so the test holds with or
  // without a network. Loopback is skipped because it says nothing about outside access.
  bool anyUp = false;
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  for (ifaddrs* it = list; it; it = it->ifa_next)
    if (!(it->ifa_flags & IFF_LOOPBACK) && (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING)) anyUp = true;
  freeifaddrs(list);
  EXPECT_EQ(Application::internetReachability(), anyUp ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                       : NetworkReachability::NotReachable);
}

TEST_F(ApplicationTest, FocusAndPauseListenersHearEachChangeOnce) {
  std::vector<bool> focus, pause;
  const int focusId = Application::AddFocusListener([&](bool f) { focus.push_back(f); });
  Application::AddPauseListener([&](bool p) { pause.push_back(p); });

  // This counts as a change because the state after Reset is focused.
  Application::NotifyFocus(false);
  Application::NotifyFocus(false);  // repeated window event: no second notice
  Application::NotifyPause(true);
  Application::NotifyFocus(true);
  EXPECT_EQ(focus, (std::vector<bool>{false, true}));
  EXPECT_EQ(pause, (std::vector<bool>{true}));
  EXPECT_TRUE(Application::IsFocused());
  // Regaining focus does not end the pause; the two states are tracked separately.
  EXPECT_TRUE(Application::IsPaused());

  Application::RemoveListener(focusId);
  Application::NotifyFocus(false);
  EXPECT_EQ(focus.size(), 2u);
}

TEST_F(ApplicationTest, ListenerMayRemoveItselfWhileBeingNotified) {
  int calls = 0;
  int id = 0;
  // The listener captures id by reference, since its value is only assigned after registration; a
  // copy would still hold 0.
  id = Application::AddPauseListener([&](bool) {
    ++calls;
    Application::RemoveListener(id);
  });
  Application::NotifyPause(true);
  // A real change of state, so a listener that was still registered would raise the count to 2.
  Application::NotifyPause(false);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
