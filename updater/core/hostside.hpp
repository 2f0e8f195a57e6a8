#pragma once
// The host-side library of the host channel: an application that starts the updater listens on
// "<runtime folder>/host-<token>", passes the token on the updater's command line, and receives
// state, log, progress, description and status frames. It sets its own properties
// ("frelvane.needmsg", "frelvane.paused", "frelvane.exitwhenwndkilled"), which the updater
// mirrors, and reads the properties the updater sets ("frelvane.exe", "updatefilecount").
// Thread rule: one thread accepts and serves; SetProperty and Property may be called from any
// thread. Failure: false or a Serve result, with a reason text; never throws.

#include "updater/core/hostframe.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace frelvane {

class FrelvaneHost final {
public:
  ~FrelvaneHost();
  FrelvaneHost(const FrelvaneHost&) = delete;
  FrelvaneHost& operator=(const FrelvaneHost&) = delete;

  // Binds and listens; a stale socket file of the same name is replaced. The folder must exist.
  static std::unique_ptr<FrelvaneHost> Listen(const std::string& runtimeFolder, uint64_t token,
                                              std::string& error);

  const std::string& path() const { return path_; }
  uint64_t token() const { return token_; }

  void SetProperty(const std::string& name, int64_t value);
  int64_t Property(const std::string& name) const;  // 0 when never set

  // Waits for the updater; a peer of another user (root excepted) is refused and closed.
  bool Accept(std::chrono::milliseconds timeout, std::string& error);

  enum class Serve { Frame, Eof, Timeout, Error };
  // Reads one frame: property frames are mirrored first, then every frame except the greeting is
  // handed to the handler, then acknowledged (unless acks are off; the greeting is always
  // acknowledged, after the host's own properties were sent).
  Serve ServeOne(const std::function<void(const hostproto::Frame&)>& handler,
                 std::chrono::milliseconds timeout);
  void SetAutoAck(bool on) { autoAck_ = on; }
  // Ends the connection (any thread): the updater sees the end of the stream, and the serving
  // thread's ServeOne returns Eof.
  void Disconnect();

private:
  FrelvaneHost() = default;
  void SendOwnProperties();
  void CloseConnection();

  std::string path_;
  uint64_t token_ = 0;
  int listenFd_ = -1;
  int fd_ = -1;
  std::unique_ptr<hostproto::FrameReader> reader_;
  std::atomic<bool> autoAck_{true};
  mutable std::mutex mutex_;  // properties and writes
  std::map<std::string, int64_t> own_;
  std::map<std::string, int64_t> mirrored_;
};

}  // namespace frelvane
