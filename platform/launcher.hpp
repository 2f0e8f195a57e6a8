// Starting other programs and opening web addresses, behind small interfaces that tests replace
// with recording fakes.
//
// A program starts detached with an argument vector (never through a shell) and is not awaited.
// Failure is reported as false with a reason; nothing is thrown. Any thread.
#pragma once

#include <string>
#include <vector>

namespace trx {

class ProcessLauncher {
public:
  virtual ~ProcessLauncher() = default;
  // Starts `program` with `arguments` in `working_folder` (empty: the current one) and returns at
  // once. False, with `error` set, when the program could not be started.
  virtual bool start_detached(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& working_folder, std::string* error) = 0;
};

class UrlOpener {
public:
  virtual ~UrlOpener() = default;
  // Opens an http or https address in the user's browser; other schemes are refused.
  virtual bool open_url(const std::string& url, std::string* error) = 0;
};

// The real ones: QProcess::startDetached and the desktop's URL handler.
ProcessLauncher& system_launcher();
UrlOpener& system_url_opener();

}  // namespace trx
