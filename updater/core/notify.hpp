#pragma once
// The typed notification interface through which workers reach windows and hosts. It replaces the
// numbered window messages 1040 to 1069, 1974 to 1977 and the WM_COMMAND ids of the workers.
// Thread rule: workers call these from their own threads; an implementation that touches widgets
// must queue the call to its GUI thread (texts arrive by value). Calls never throw.
// Ownership: senders hold targets through shared_ptr; a target outlives any call made on it.

#include "updater/core/status.hpp"

#include <cstdint>
#include <string>

namespace frelvane {

// Command ids of the workers' completion notices.
enum class WorkerCommand : int {
  CheckFinished = 1066,  // the check found its result (sent before the state turns 3)
  CheckEnded = 3246,     // the check thread ended
  UpgradeEnded = 4323,   // the upgrade tasks ended
  AutoFinish = 4324,     // automatic finish
  SingleWindowWorkerEnded = 4380,
};

class INotifyTarget {
public:
  virtual ~INotifyTarget() = default;

  // "frelvane.needmsg" == 1974: the target wants OnState, OnDownloadProgress and OnDescription.
  virtual bool WantsStateMessages() const { return false; }

  // The mirrored properties "frelvane.exe" (state) and "updatefilecount" (entries), set on every
  // target at every state change before OnState is sent.
  virtual void OnProperties(int /*state*/, int /*entryCount*/) {}

  virtual void OnState(int /*state*/, int /*entryCount*/) {}                    // 1974
  virtual void OnLog(const std::string& /*text*/) {}                            // 1975
  virtual void OnDownloadProgress(int /*finished*/, int /*entryCount*/) {}      // 1976
  virtual void OnDescription(const std::string& /*text*/) {}                    // 1977
  virtual void OnStatusText(const std::string& /*text*/, int64_t /*image*/) {}  // 1040

  virtual void OnFileSize(int /*row*/, int64_t /*bytes*/) {}                 // 1044
  virtual void OnBytesReceived(int /*row*/, int64_t /*bytes*/) {}            // 1045
  virtual void OnRangeThreads(int /*row*/, int /*running*/) {}               // 1046
  virtual void OnCopyProgress(int /*index*/, int /*count*/) {}               // 1047
  virtual void OnRowImage(int /*row*/, int /*image*/) {}                     // 1067
  virtual void OnPartBytes(int /*row*/, int /*part*/, int64_t /*bytes*/) {}  // 1068
  virtual void OnPartSize(int /*row*/, int /*part*/, int64_t /*bytes*/) {}   // 1069

  virtual void OnCommand(WorkerCommand /*command*/) {}

  // Calls of the check and upgrade workers on the wizard page that started them.
  virtual void OnClearList() {}            // empty the page's file list
  virtual void OnUpdateWizardButtons() {}  // enable the wizard buttons for the new state
  virtual void OnAutoNext() {}             // go on to the next page when Auto Next is ticked

  // The end of a single download of a dialog (1070 succeeded, 1071 failed): Ok, or what failed
  // where (the address, the failed range's bytes).
  virtual void OnDownloadEnded(const Status& /*result*/) {}
};

}  // namespace frelvane
