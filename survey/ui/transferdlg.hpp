// The memory transfer dialog (dialog 101, "Comunication"): the user picks the connection, the
// port and the speed and presses "&Begin"; a worker thread receives the instrument's memory
// into the dump file "TRX1_Mem.asc" (TransferRun, survey/transfer.hpp) while the dialog shows
// its progress; "&Load to Mem" reads the dump into the data model.
//
// Thread rule: the dialog's operations run on the GUI thread. The worker it starts gets the
// settings by value, reads only the stop flag (an atomic) and reports through kit messages of
// this dialog's window (status, identification, one "finished"); it never touches widgets or
// the data model. The dialog joins it on the "finished" message, before anything else reads
// the outcome, and refuses to close (button 2: "&Cancel", Esc, the close button) while it runs.
// Ownership: the dialog owns the worker thread and joins it when destroyed; the program keeps
// one for its run, so that the latest and loaded serial numbers live for the whole run. Failure: a transfer ends in a result shown
// in the status text (with the reason of a communication error on a second line); a dump that
// does not load is shown in one message box naming it, and the dialog stays open.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "frame/ui/gwinterdlg.hpp"
#include "survey/transfer.hpp"
#include "survey/trxdata.hpp"

namespace trx {

class T_TRANSFERDLG final : public GWINTERDLG {
public:
  T_TRANSFERDLG();
  ~T_TRANSFERDLG() override;
  T_TRANSFERDLG(const T_TRANSFERDLG&) = delete;
  T_TRANSFERDLG& operator=(const T_TRANSFERDLG&) = delete;

  // Runs the dialog until it closes; "&Load to Mem" adds the dump's readings to `data`.
  void show(T_TRXDATA& data);

  // Serial of the last valid identification line (-1 before any), and the latest serial at the
  // last "&Load to Mem" (0 before any).
  [[nodiscard]] std::int32_t latest_serial() const noexcept { return latest_serial_; }
  [[nodiscard]] std::int32_t loaded_serial() const noexcept { return loaded_serial_; }
  [[nodiscard]] bool running() const noexcept { return worker_.joinable(); }

  // The protocol's waits (tests shorten them).
  TransferTiming timing;

protected:
  void init() override;
  bool handler(kit::Message message) override;

private:
  void begin();
  void worker_message(const kit::Message& m);
  void finish(TransferResult result);
  bool load();
  void show_port_controls(bool shown);

  std::thread worker_;
  std::atomic<bool> stop_{false};
  TransferOutcome outcome_;  // written by the worker, read after the join
  std::string dump_path_;
  bool usb_ = false;  // connection of the last transfer
  std::int32_t latest_serial_ = -1;
  std::int32_t loaded_serial_ = 0;
  T_TRXDATA* data_ = nullptr;
};

}  // namespace trx
