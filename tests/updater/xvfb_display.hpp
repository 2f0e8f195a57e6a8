#pragma once
// An X server of the test's own (Xvfb on a display number it picks itself), for the tests that
// drive the real program on a screen as a user does: xdotool finds windows, presses keys and
// clicks; trayer gives the screen a notification area; ImageMagick's import takes screenshots.
// available() is false when Xvfb is missing or does not come up. Every wait has a deadline
// generous enough for a loaded machine; none is a fixed sleep.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace frelvane::test {

inline constexpr auto kScreenDeadline = std::chrono::seconds(60);

// Waits until done() holds or the deadline passes; the last answer of done().
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::steady_clock::duration deadline = kScreenDeadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class XvfbDisplay {
public:
  explicit XvfbDisplay(const std::string& size = "1280x960x24") {
    int fds[2];
    if (::access(kXvfb, X_OK) != 0 || ::pipe(fds) != 0) return;
    // -displayfd: the server picks a free display number and writes it once it accepts clients.
    // -noreset: by default the server resets whenever its last client leaves, and a client whose
    // connection it accepted at that moment is cut off; every xdotool run leaves, so a tray host
    // or program starting meanwhile would find no display.
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {kXvfb,        "-displayfd", fd.c_str(), "-screen",  "0",
                          size.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool spawned =
        ::posix_spawn(&pid_, kXvfb, &actions, nullptr, const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (!spawned) pid_ = -1;
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    while (pid_ > 0 && ::poll(&wait, 1, 60000) == 1) {
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~XvfbDisplay() {
    for (auto it = helpers_.rbegin(); it != helpers_.rend(); ++it) End(*it);
    End(pid_);
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool available() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

  // Ends the X server now, as a user's logout does, under the clients still connected to it.
  void Stop() {
    End(pid_);
    pid_ = -1;
  }

  // Runs a program on this display to its end; its standard output.
  std::string Run(const std::vector<std::string>& args) const {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn(args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(fds[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return out;
  }
  // Starts a program on this display that runs until the display ends (a tray host).
  void StartHelper(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (const pid_t pid = Spawn(args, &actions); pid > 0) helpers_.push_back(pid);
    posix_spawn_file_actions_destroy(&actions);
  }
  // The visible windows whose title matches the pattern (a regular expression), as xdotool ids.
  std::vector<std::string> Windows(const std::string& title) const {
    std::vector<std::string> ids;
    std::istringstream out(Run({"xdotool", "search", "--onlyvisible", "--name", title}));
    for (std::string id; out >> id;) ids.push_back(id);
    return ids;
  }
  // The first visible window with the title, waited for; "" when none came.
  std::string WaitForWindow(const std::string& title) const {
    std::string found;
    WaitFor([&] {
      const auto ids = Windows(title);
      if (!ids.empty()) found = ids.front();
      return !found.empty();
    });
    return found;
  }
  // The visible windows of a window class (the program's name), as xdotool ids.
  std::vector<std::string> WindowsOfClass(const std::string& name) const {
    std::vector<std::string> ids;
    std::istringstream out(Run({"xdotool", "search", "--onlyvisible", "--class", name}));
    for (std::string id; out >> id;) ids.push_back(id);
    return ids;
  }
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // Where a window is on the screen.
  Geometry WindowGeometry(const std::string& window) const {
    Geometry g;
    std::istringstream out(Run({"xdotool", "getwindowgeometry", "--shell", window}));
    for (std::string line; std::getline(out, line);) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int value = std::atoi(line.c_str() + eq + 1);
      if (key == "X") g.x = value;
      if (key == "Y") g.y = value;
      if (key == "WIDTH") g.width = value;
      if (key == "HEIGHT") g.height = value;
    }
    return g;
  }
  // Clicks a mouse button (1 left, 3 right) at a point of the window.
  void Click(const std::string& window, int x, int y, int button = 1) const {
    Run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
         std::to_string(button)});
  }
  // Starts a notification area (trayer, bottom-right) and waits until it is there; false when
  // it did not come.
  bool StartTrayHost() {
    StartHelper({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                 "--height", "24"});
    return WaitFor([&] { return !Windows("^panel$").empty(); });
  }
  // Starts a session bus of the display's own (its socket in folder, a private folder), whose
  // accessibility bus lets AccessibleObjects read what the programs' windows show. A program joins
  // it with DBUS_SESSION_BUS_ADDRESS = sessionBus() and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. False
  // when the bus did not come.
  bool StartSessionBus(const std::string& folder) {
    const std::string socket = folder + "/session-bus";
    // The accessibility bus the session bus starts on demand puts its socket in XDG_RUNTIME_DIR.
    StartHelper({"env", "XDG_RUNTIME_DIR=" + folder, "dbus-daemon", "--session", "--nofork",
                 "--address=unix:path=" + socket});
    sessionBus_ = "unix:path=" + socket;
    return WaitFor([&] { return ::access(socket.c_str(), F_OK) == 0; });
  }
  const std::string& sessionBus() const { return sessionBus_; }

  // One object of the accessibility tree: its role ("label", "table cell", "radio button" ...),
  // its name (the text a label or cell shows) and its description (a widget's tip).
  struct Accessible {
    std::string role, name, description;
  };
  // Every object the programs on the session bus show, depth first; empty when there is none.
  std::vector<Accessible> AccessibleObjects() const {
    std::vector<Accessible> out;
    const std::string bus =
        FirstText(Run({"gdbus", "call", "--address", sessionBus_, "--dest", "org.a11y.Bus",
                       "--object-path", "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"}));
    if (!bus.empty())
      Walk(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", 0, out);
    return out;
  }

  // Gives the window the keyboard (no window manager is needed) and types the keys into it.
  void Keys(const std::string& window, const std::vector<std::string>& keys) const {
    Run({"xdotool", "windowfocus", "--sync", window});
    std::vector<std::string> args{"xdotool", "key", "--clearmodifiers"};
    args.insert(args.end(), keys.begin(), keys.end());
    Run(args);
  }
  // Saves a picture of the whole screen (PNG).
  void Screenshot(const std::string& file) const { Run({"import", "-window", "root", file}); }
  // Saves a picture of the whole screen once the window's place on it shows more than the black
  // ground (the window was drawn); false when it never did.
  bool ScreenshotOfDrawn(const std::string& file, const std::string& window) const {
    return WaitFor([&] {
      const Geometry g = WindowGeometry(window);
      Screenshot(file);
      const std::string crop = std::to_string(g.width) + "x" + std::to_string(g.height) + "+" +
                               std::to_string(g.x) + "+" + std::to_string(g.y);
      const std::string mean =
          Run({"convert", file, "-crop", crop, "+repage", "-format", "%[fx:mean]", "info:"});
      return g.width > 0 && std::atof(mean.c_str()) > 0.05;
    });
  }

  // The title of a window, exactly as the window carries it (searches by title ignore case).
  std::string WindowName(const std::string& window) const {
    std::string name = Run({"xdotool", "getwindowname", window});
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
  }
  // A window's pixels as the screen shows them (saved as file, PNG, on the way): rows of red,
  // green and blue bytes.
  struct Picture {
    int width = 0, height = 0;
    std::string rgb;
    // The pixel at (x, y) as 0xRRGGBB; -1 outside the picture.
    long At(int x, int y) const {
      if (x < 0 || y < 0 || x >= width || y >= height) return -1;
      const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (y * width + x);
      return long{p[0]} << 16 | long{p[1]} << 8 | long{p[2]};
    }
  };
  Picture WindowPicture(const std::string& window, const std::string& file) const {
    Picture picture;
    if (!ScreenshotOfDrawn(file, window)) return picture;
    const Geometry g = WindowGeometry(window);
    const std::string crop = std::to_string(g.width) + "x" + std::to_string(g.height) + "+" +
                             std::to_string(g.x) + "+" + std::to_string(g.y);
    picture.rgb = Run({"convert", file, "-crop", crop, "+repage", "-depth", "8", "rgb:-"});
    if (picture.rgb.size() == static_cast<std::size_t>(3 * g.width * g.height)) {
      picture.width = g.width;
      picture.height = g.height;
    } else {
      picture.rgb.clear();
    }
    return picture;
  }

private:
  static constexpr const char* kXvfb = "/usr/bin/Xvfb";

  // The first text of gdbus's printed answer ('...' or "..." with backslash escapes).
  static std::string FirstText(const std::string& printed) {
    const std::size_t open = printed.find_first_of("'\"");
    if (open == std::string::npos) return {};
    std::string text;
    for (std::size_t i = open + 1; i < printed.size() && printed[i] != printed[open]; ++i) {
      if (printed[i] == '\\' && i + 1 < printed.size()) {
        const char e = printed[++i];
        text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      } else {
        text += printed[i];
      }
    }
    return text;
  }
  std::string Property(const std::string& bus, const std::string& peer, const std::string& path,
                       const std::string& name) const {
    return FirstText(
        Run({"gdbus", "call", "--address", bus, "--dest", peer, "--object-path", path, "--method",
             "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible", name}));
  }
  void Walk(const std::string& bus, const std::string& peer, const std::string& path, int depth,
            std::vector<Accessible>& out) const {
    if (depth > 20 || out.size() > 3000 || peer.empty() || path.ends_with("/null")) return;
    auto call = [&](const char* method) {
      return Run({"gdbus", "call", "--address", bus, "--dest", peer, "--object-path", path,
                  "--method", std::string("org.a11y.atspi.Accessible.") + method});
    };
    out.push_back({FirstText(call("GetRoleName")), Property(bus, peer, path, "Name"),
                   Property(bus, peer, path, "Description")});
    // The children as ('peer', objectpath '/path') pairs; gdbus names the type at the first only.
    const std::string children = call("GetChildren");
    for (std::size_t at = children.find("('"); at != std::string::npos;
         at = children.find("('", at + 2)) {
      const std::size_t peerEnd = children.find('\'', at + 2);
      if (peerEnd == std::string::npos) break;
      const std::size_t pathStart = children.find('\'', peerEnd + 1);
      if (pathStart == std::string::npos) break;
      const std::size_t pathEnd = children.find('\'', pathStart + 1);
      if (pathEnd == std::string::npos) break;
      Walk(bus, children.substr(at + 2, peerEnd - at - 2),
           children.substr(pathStart + 1, pathEnd - pathStart - 1), depth + 1, out);
    }
  }

  pid_t Spawn(const std::vector<std::string>& args,
              const posix_spawn_file_actions_t* actions) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
          entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
        env.push_back(entry);
      }
    }
    env.push_back("DISPLAY=" + name_);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
  }
  // SIGTERM, and SIGKILL when the program is still there 10 s later: a program may answer
  // SIGTERM with a question (TRX-Flux asks whether to exit), which nobody answers here.
  static void End(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto gone = [pid] {
      const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
      return r == pid || r < 0;
    };
    if (!WaitFor(gone, std::chrono::seconds(10))) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  pid_t pid_ = -1;
  std::string name_;
  std::string sessionBus_;
  std::vector<pid_t> helpers_;
};

// The wizard's Settings button, in the button row at the foot of the window.
inline constexpr int kWizardSettingsX = 135;
inline constexpr int kWizardButtonsAboveBottom = 23;

// Opens the Settings menu of the wizard on screen (one more window of the program) and chooses the
// item the keys reach ("Up": the last, "Make offline update package"; "Down": the first, "Ver";
// "Down Down": "Auto Next"), again until shown() holds; false when it never does.
inline bool ChooseWizardSetting(
    const XvfbDisplay& screen, const std::string& wizard, const std::string& key,
    const std::function<bool()>& shown = [] { return true; }) {
  const int y = screen.WindowGeometry(wizard).height - kWizardButtonsAboveBottom;
  return WaitFor([&] {
    const std::size_t before = screen.WindowsOfClass("frelvane").size();
    screen.Click(wizard, kWizardSettingsX, y);
    if (!WaitFor([&] { return screen.WindowsOfClass("frelvane").size() > before; },
                 std::chrono::seconds(15)))
      return false;
    std::vector<std::string> typed = {"xdotool", "key"};
    std::istringstream keys(key);
    for (std::string one; keys >> one;) typed.push_back(one);
    typed.push_back("Return");
    screen.Run(typed);
    return shown();
  });
}

}  // namespace frelvane::test
