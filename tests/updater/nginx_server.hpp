#pragma once
// nginx on a free loopback port, serving a folder; started and stopped by the test. available()
// is false when the nginx binary is missing or does not come up. A server block may log its
// requests in the format "timed" (AccessLog), which Served reads back with when each one began.

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace frelvane::test {

// One request of a log in the format "timed".
struct ServedRequest {
  double began = 0;  // seconds since 1970 (system clock), to the millisecond
  int status = 0;
  std::string request;  // "GET /files/big.dat HTTP/1.1"
  std::string range;    // the Range header ("-": none)
};

class NginxServer {
public:
  static constexpr const char* kBinary = "/usr/sbin/nginx";

  // With a certificate and key (PEM files) the server speaks https. serverBlock: further
  // directives of the server (say, a location that trickles its files).
  explicit NginxServer(const std::string& folder, const std::string& certificate = {},
                       const std::string& key = {}, const std::string& serverBlock = {})
      : dir_(folder), serverBlock_(serverBlock), tls_(!certificate.empty()) {
    if (::access(kBinary, X_OK) != 0) return;
    std::filesystem::create_directories(dir_ + "www");
    std::filesystem::create_directories(dir_ + "tmp");
    // The free port can be taken by another test process before nginx binds it; then nginx
    // exits, and another port is tried.
    for (int attempt = 0; attempt < 5 && !up_; ++attempt) Start(certificate, key);
  }
  ~NginxServer() { Stop(); }
  bool available() const { return up_; }
  // A directive for the server block: every request is logged to file in the format "timed" (the
  // time it ended, its duration, the status, the request line, the Range header), written when
  // the request ends, also when the client broke it off.
  static std::string AccessLog(const std::string& file) {
    return " access_log " + file + " timed;";
  }
  // The requests of a log in the format "timed", each with the time it began.
  static std::vector<ServedRequest> Served(const std::string& file) {
    std::vector<ServedRequest> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      double ended = 0, took = 0;
      ServedRequest r;
      if (!(fields >> ended >> took >> r.status)) continue;
      r.began = ended - took;
      const auto first = line.find('"'), second = line.find('"', first + 1);
      const auto third = line.find('"', second + 1), fourth = line.find('"', third + 1);
      if (fourth == std::string::npos) continue;
      r.request = line.substr(first + 1, second - first - 1);
      r.range = line.substr(third + 1, fourth - third - 1);
      out.push_back(r);
    }
    return out;
  }
  std::string www() const { return dir_ + "www/"; }
  std::string Url(const std::string& path) const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
  }

private:
  void Start(const std::string& certificate, const std::string& key) {
    port_ = FreePort();
    if (port_ <= 0) return;
    const std::string conf = dir_ + "nginx.conf";
    const std::string pidFile = dir_ + "nginx.pid";
    std::filesystem::remove(pidFile);
    std::ofstream(conf)
        << (::geteuid() == 0 ? "user root;\n" : "") << "daemon off;\nworker_processes 2;\npid "
        << pidFile << ";\nerror_log " << dir_ << "error.log;\nevents { worker_connections 256; }\n"
        << "http {\n access_log off;\n sendfile on;\n client_body_temp_path " << dir_ << "tmp;\n"
        << " log_format timed '$msec $request_time $status \"$request\" \"$http_range\"';\n"
        << " proxy_temp_path " << dir_ << "tmp;\n fastcgi_temp_path " << dir_
        << "tmp;\n uwsgi_temp_path " << dir_ << "tmp;\n scgi_temp_path " << dir_ << "tmp;\n"
        << " server { listen 127.0.0.1:" << port_ << (tls_ ? " ssl" : "") << "; root " << dir_
        << "www;"
        << (tls_ ? " ssl_certificate " + certificate + "; ssl_certificate_key " + key + ";" : "")
        << serverBlock_ << " }\n}\n";
    const std::string prefix = dir_;
    const std::string errorLog = dir_ + "error.log";
    const char* argv[] = {kBinary,      "-p", prefix.c_str(),   "-c",
                          conf.c_str(), "-e", errorLog.c_str(), nullptr};
    if (::posix_spawn(&pid_, kBinary, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = -1;
      return;
    }
    // nginx writes its pid file only once its listening socket is bound, so a connection
    // with the pid file in place reaches this nginx and not whoever else holds the port. A slow
    // start on a busy machine is waited for, so the tests that need the server are not skipped.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!up_ && std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      up_ = std::ifstream(pidFile).good() && Connects(port_);
      if (!up_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!up_) Stop();
  }
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  static int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port = ntohs(a.sin_port);
    }
    ::close(s);
    return port;
  }
  static bool Connects(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
  }

  std::string dir_;
  std::string serverBlock_;
  bool tls_ = false;
  int port_ = -1;
  pid_t pid_ = -1;
  bool up_ = false;
};

}  // namespace frelvane::test
