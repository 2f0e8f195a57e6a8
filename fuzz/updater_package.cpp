// Fuzzes the offline-package detection: any bytes as the program file are either no package, a
// damaged one (reported, nothing loaded) or a package whose list loads; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "updater/core/config.hpp"
#include "updater/core/package.hpp"
#include "updater/core/valuestore.hpp"

namespace {

// Every question is answered with the default passed in and every message is dropped, so loading
// never waits on a user.
class QuietPrompter final : public frelvane::IPrompter {
public:
  frelvane::Answer Ask(const std::string&, const std::string&, frelvane::Buttons,
                       frelvane::Answer d) override {
    return d;
  }
  void ShowMessage(const std::string&, const std::string&, frelvane::MessageKind) override {}
};

const std::string& Dir() {
  // Runs once per process: a fresh temporary folder is made, removed with its contents at exit,
  // and also used as the named-lock folder; /tmp stands in if mkdtemp fails.
  static const std::string dir = [] {
    static char buffer[] = "/tmp/package-fuzz-XXXXXX";
    const char* d = mkdtemp(buffer);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(buffer, ec);
    });
    frelvane::SetNamedLockFolder(std::string(d ? d : "/tmp") + "/");
    return std::string(d ? d : "/tmp") + "/";
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = Dir();
  const std::string program = dir + "program";
  // The input goes to disk as the program file because the package loader is given it by path.
  std::ofstream(program, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // The trailer decoder alone.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto t = frelvane::DecodePackageTrailer(bytes, size);
  // A valid trailer must account for every byte: program part, archive part and 20 more bytes add
  // up to the input size, summed in 64 bits.
  if (t.kind == frelvane::PackageTrailer::Kind::Valid &&
      uint64_t{t.programBytes} + t.archiveBytes + 20 != size)
    std::abort();
  // All folders point into the temporary folder, so files the loader makes stay there.
  frelvane::ConfigParams p;
  p.appDir = dir;
  p.baseName = "fuzz";
  p.folders.tempBase = dir;
  p.folders.runtime = dir;
  QuietPrompter prompter;
  p.prompter = &prompter;
  frelvane::Config config(p);
  frelvane::DownLoadList list;
  frelvane::PackageServices s;
  s.config = &config;
  s.list = &list;
  s.prompter = &prompter;
  s.programPath = program;
  // The outcome is not checked; the run must only end without a crash.
  frelvane::OfflinePackage(s).LoadOfflinePackage();
  return 0;
}
