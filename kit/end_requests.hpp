// Requests from outside to end the program: SIGTERM, SIGHUP and SIGINT (a `kill`, a closed
// terminal, Ctrl+C) and the session manager's request to end the session (a logout).
//
// While an EndRequests object lives, each of the three signals becomes the main window's close
// request, as its close button makes it; the signal handler only writes a byte to a socket that
// the GUI thread reads. The session manager waits for `answer`: it is called with true when the
// program may ask the user (it asks its exit question and returns whether the program ends; false
// keeps the session and the program), with false when the session ends without a question. While
// a modal window is open the logout is refused without a question: the user is in the middle of
// something. Its destructor puts the signals' default actions back. GUI thread only; one at a time.
#pragma once

#include <functional>
#include <memory>

namespace kit {

class EndRequests final {
public:
  explicit EndRequests(std::function<bool(bool may_ask)> answer);
  ~EndRequests();
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

  // What the session manager's request to end the session gets: true lets the session end.
  bool answer_session_end(bool may_ask);

private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace kit
