#pragma once
// The error value of the updater core: success, or a code, a message and its subject (the file or
// address concerned, and the byte range where there is one), so a window can say what failed where.
// Thread rule: a value type. Nothing throws.

#include <cstdint>
#include <string>
#include <utility>

namespace frelvane {

// What kind of failure a Status reports.
enum class StatusCode {
  Ok = 0,
  Failed,    // no finer code applies
  Invalid,   // an argument or setting that cannot be used
  NotFound,  // a file or address that is not there
  Refused,   // unsafe or not allowed (outside folders, links, foreign owners, wrong protocol)
  Io,        // reading, writing, creating or renaming failed
  Network,   // the transfer failed (connection, time-out, HTTP status, wrong length)
  Damaged,   // the bytes do not form what they should (archive, list, signature)
  TooLarge,  // a size cap was exceeded
  Stopped,   // the user stopped the work (cancel or close): no failure, nothing to report
};

struct Status {
  bool ok = true;
  std::string message;  // what went wrong, naming the file or address concerned
  StatusCode code = StatusCode::Ok;
  std::string subject;      // the path or address (credentials removed) the failure concerns
  int64_t rangeFirst = -1;  // the byte range concerned, first and last byte; -1: none
  int64_t rangeLast = -1;

  static Status Ok() { return {}; }
  static Status Error(std::string message) {
    return {false, std::move(message), StatusCode::Failed, {}, -1, -1};
  }
  static Status Error(StatusCode code, std::string subject, std::string message) {
    return {false, std::move(message), code, std::move(subject), -1, -1};
  }
  // The same status with a byte range (first and last byte, inclusive).
  Status WithRange(int64_t first, int64_t last) && {
    rangeFirst = first;
    rangeLast = last;
    return std::move(*this);
  }
  explicit operator bool() const { return ok; }
};

}  // namespace frelvane
