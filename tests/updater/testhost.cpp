// A test host for the updater's host channel: listens on "<runtime folder>/host-<token>", prints
// every frame it receives as one line ("<message> <wparam> <lparam> <text>") and ends when the
// updater closes the channel.
// Usage: frelvane_testhost <runtime folder> <token> [--needmsg] [--no-ack] [--paused]
//        [--exit-when-killed] [--accept-timeout=<seconds>]
#include "updater/core/hostside.hpp"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s <runtime folder> <token> [--needmsg] [--no-ack] [--paused] "
                 "[--exit-when-killed]\n",
                 argv[0]);
    return 2;
  }
  const uint64_t token = std::strtoull(argv[2], nullptr, 10);
  std::string error;
  auto host = frelvane::FrelvaneHost::Listen(argv[1], token, error);
  if (!host) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  int acceptSeconds = 60;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--needmsg")
      host->SetProperty(frelvane::hostproto::kPropNeedMsg, frelvane::hostproto::kNeedMsgValue);
    if (a == "--paused")
      host->SetProperty(frelvane::hostproto::kPropPaused, frelvane::hostproto::kNeedMsgValue);
    if (a == "--exit-when-killed") {
      host->SetProperty(frelvane::hostproto::kPropExitWhenKilled,
                        frelvane::hostproto::kNeedMsgValue);
    }
    if (a == "--no-ack") host->SetAutoAck(false);
    if (a.rfind("--accept-timeout=", 0) == 0) acceptSeconds = std::atoi(a.c_str() + 17);
  }
  std::printf("listening %s\n", host->path().c_str());
  std::fflush(stdout);
  if (!host->Accept(std::chrono::seconds(acceptSeconds), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  while (true) {
    const auto r = host->ServeOne(
        [](const frelvane::hostproto::Frame& f) {
          std::printf("%u %lld %lld %s\n", f.message, static_cast<long long>(f.wparam),
                      static_cast<long long>(f.lparam), f.text.c_str());
          std::fflush(stdout);
        },
        std::chrono::milliseconds(-1));
    if (r != frelvane::FrelvaneHost::Serve::Frame) break;
  }
  return 0;
}
