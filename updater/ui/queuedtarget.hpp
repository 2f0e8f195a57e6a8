#pragma once
// Carries a worker's notification calls to a window's GUI thread: the worker (or the Notifier's
// registry) holds this object, the window implements the same INotifyTarget calls as plain
// GUI-thread methods. Texts travel by value.
// Thread rule: the calls may come from any thread; they run on the context object's thread, in
// order, and are dropped once the context object is destroyed.
// Ownership: the window owns this object through a shared_ptr and keeps it alive (and registered
// nowhere) past its last worker; the context and the window outlive every call made here.
// Failure: none.

#include "updater/core/notify.hpp"

#include <QMetaObject>
#include <QObject>

#include <string>
#include <utility>

namespace frelvane {

class QueuedTarget final : public INotifyTarget {
public:
  QueuedTarget(QObject* context, INotifyTarget& window) : context_(context), window_(window) {}

  bool WantsStateMessages() const override { return true; }
  void OnState(int state, int count) override {
    Post([w = &window_, state, count] { w->OnState(state, count); });
  }
  void OnLog(const std::string& text) override {
    Post([w = &window_, text] { w->OnLog(text); });
  }
  void OnDescription(const std::string& text) override {
    Post([w = &window_, text] { w->OnDescription(text); });
  }
  void OnDownloadProgress(int finished, int count) override {
    Post([w = &window_, finished, count] { w->OnDownloadProgress(finished, count); });
  }
  void OnStatusText(const std::string& text, int64_t image) override {
    Post([w = &window_, text, image] { w->OnStatusText(text, image); });
  }
  void OnCommand(WorkerCommand command) override {
    Post([w = &window_, command] { w->OnCommand(command); });
  }

private:
  template <class F>
  void Post(F&& f) {
    QMetaObject::invokeMethod(context_, std::forward<F>(f), Qt::QueuedConnection);
  }

  QObject* context_;
  INotifyTarget& window_;
};

}  // namespace frelvane
