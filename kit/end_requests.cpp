// Signals and the session manager's request to end the session, turned into the program's own
// close request.
#include "kit/end_requests.hpp"

#include <QApplication>
#include <QMainWindow>
#include <QObject>
#include <QSessionManager>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "kit/detail/main_frame.hpp"
#include "kit/mainwindow.hpp"
#include "kit/message.hpp"

namespace kit {
namespace {

constexpr std::array end_signals = {SIGTERM, SIGHUP, SIGINT};

// The socket end the signal handler writes to; -1 while no EndRequests lives.
volatile std::sig_atomic_t signal_socket = -1;

// Runs inside a signal handler, so it only writes one byte. It saves and restores errno so that
// code the signal interrupted still sees its own error value.
extern "C" void on_end_signal(int) {
  const int saved = errno;
  const char byte = 1;
  // The socket is non-blocking, so the handler never waits. If the buffer is full the write fails
  // and is dropped; the bytes already waiting will still bring a close request.
  if (signal_socket >= 0) (void)!::write(signal_socket, &byte, 1);
  errno = saved;
}

// The main window's close request, through the window's own close handling when it is open.
void request_close() {
  // Closing the frame runs the window's own close handling, just as its close button would.
  if (QMainWindow* frame = detail::main_frame()) {
    frame->close();
    return;
  }
  post_kit_message(msg_close_request, main_window_id);
}

}  // namespace

struct EndRequests::Parts {
  std::function<bool(bool)> answer;
  int sockets[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier;
  QMetaObject::Connection session;
};

EndRequests::EndRequests(std::function<bool(bool may_ask)> answer)
    : parts_(std::make_unique<Parts>()) {
  parts_->answer = std::move(answer);
  // Non-blocking lets the drain loop below stop once the socket is empty. Close-on-exec keeps
  // child programs from inheriting either end.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, parts_->sockets) == 0) {
    signal_socket = parts_->sockets[0];
    parts_->notifier = std::make_unique<QSocketNotifier>(parts_->sockets[1], QSocketNotifier::Read);
    QObject::connect(parts_->notifier.get(), &QSocketNotifier::activated, [this] {
      // Signals that came together make one request.
      char bytes[64];
      // Reads until read fails on an empty socket, so a burst of signals makes one request.
      while (::read(parts_->sockets[1], bytes, sizeof bytes) > 0) {}
      request_close();
    });
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that a signal interrupts resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (int s : end_signals) ::sigaction(s, &action, nullptr);
  }
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    parts_->session = QObject::connect(app, &QGuiApplication::commitDataRequest,
                                       [this](QSessionManager& manager) {
                                         const bool may_ask = manager.allowsInteraction();
                                         const bool ends = answer_session_end(may_ask);
                                         // The manager is released only when interaction was
                                         // allowed. It is cancelled only when the answer keeps the
                                         // session.
                                         if (may_ask) manager.release();
                                         if (!ends) manager.cancel();
                                       });
  }
}

EndRequests::~EndRequests() {
  QObject::disconnect(parts_->session);
  if (parts_->sockets[0] >= 0) {
    // Default actions go back first and the handler's socket is cleared next. Only then are the
    // sockets closed, so a late signal never writes to a closed descriptor.
    for (int s : end_signals) ::signal(s, SIG_DFL);
    signal_socket = -1;
    parts_->notifier.reset();
    ::close(parts_->sockets[0]);
    ::close(parts_->sockets[1]);
  }
}

bool EndRequests::answer_session_end(bool may_ask) {
  // An open modal window refuses the logout without calling `answer`, but only when the manager
  // allows a question.
  if (may_ask && QApplication::activeModalWidget() != nullptr) return false;
  return parts_->answer(may_ask);
}

}  // namespace kit
