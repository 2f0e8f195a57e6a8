// The transfer dialog on the offscreen kit over a real pseudo-terminal pair made by socat: COM1
// is one end, the test writes the instrument's lines into the other and acts as the user
// between the dialog's messages.
#include "survey/ui/transferdlg.hpp"

#include "frame/format.hpp"

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "survey/ui/serial_port.hpp"
#include "resources/main/dialogs/dialog101.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "tests/kit/test_support.hpp"
#include "tests/survey/native_fixtures.hpp"
#include "tests/survey/survey_fixtures.hpp"

extern char** environ;

namespace trx {
namespace {

namespace id = transfer_ids;
using namespace std::chrono_literals;

class KitEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    kit::start_kit();
    kit::set_number_format(&trx::format_field_number);  // as the program does
    register_main_dialogs();
  }
  void TearDown() override { kit::stop_kit(); }
};

[[maybe_unused]] ::testing::Environment* const kit_environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

// A pseudo-terminal pair made by socat, ended by its process id. port() is the device the
// program opens, send() writes into the other end as the instrument.
class SocatPair {
public:
  explicit SocatPair(const std::string& folder)
      : port_(folder + "/com1"), instrument_(folder + "/instrument") {
    const std::string a = "PTY,rawer,link=" + port_;
    const std::string b = "PTY,rawer,link=" + instrument_;
    char* argv[] = {const_cast<char*>("socat"), const_cast<char*>(a.c_str()),
                    const_cast<char*>(b.c_str()), nullptr};
    // socat's output goes to /dev/null: should the test die before ending it, a socat holding
    // the test runner's output pipe would keep the runner waiting.
    posix_spawn_file_actions_t files;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawnp(&pid_, "socat", &files, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
      ADD_FAILURE() << "socat did not start";
      pid_ = -1;
      return;
    }
    // socat makes both ends once it runs, which takes a while on a busy machine.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!(std::filesystem::exists(port_) && std::filesystem::exists(instrument_)) &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(10ms);
    }
    fd_ = ::open(instrument_.c_str(), O_WRONLY | O_NOCTTY);
    if (fd_ < 0) ADD_FAILURE() << "the instrument end did not open";
  }
  ~SocatPair() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  SocatPair(const SocatPair&) = delete;
  SocatPair& operator=(const SocatPair&) = delete;

  const std::string& port() const { return port_; }
  void send(std::string_view bytes) const {
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

private:
  std::string port_;
  std::string instrument_;
  pid_t pid_ = -1;
  int fd_ = -1;
};

// Steps run one after another inside the dialog's loop; a wait step holds the next ones until
// its condition is true (and fails the test after 10 s).
class Steps {
public:
  void add(std::function<void()> step) { steps_.push_back({std::move(step), {}}); }
  void wait_for(std::function<bool()> condition) { steps_.push_back({{}, std::move(condition)}); }
  void start() {
    QTimer::singleShot(0, &context_, [this] { next(); });
  }

private:
  struct Step {
    std::function<void()> act;
    std::function<bool()> until;
  };
  void next() {
    if (steps_.empty()) return;
    Step& s = steps_.front();
    if (s.until) {
      if (!s.until() && waited_ < 1000) {
        ++waited_;
        QTimer::singleShot(10, &context_, [this] { next(); });
        return;
      }
      EXPECT_LT(waited_, 1000) << "a wait step timed out";
      waited_ = 0;
    } else {
      s.act();
    }
    steps_.pop_front();
    if (!steps_.empty()) {
      QTimer::singleShot(0, &context_, [this] { next(); });
    } else {
      QTimer::singleShot(kGuardPeriod, &context_, [this] { guard(); });
    }
  }
  // The last step should have closed the dialog. One left open (a step went another way than
  // the test expected) fails the test and is stopped and closed, so the test ends.
  void guard() {
    if (!kit::dialog_loaded(id::dialog)) return;
    if (++guarded_ == kGuardTries) ADD_FAILURE() << "the dialog stayed open after the last step";
    if (guarded_ >= kGuardTries) {
      kit::post_kit_message(kit::msg_push_button, id::dialog, id::stop);
      kit::post_kit_message(kit::msg_push_button, id::dialog, id::cancel);
    }
    QTimer::singleShot(kGuardPeriod, &context_, [this] { guard(); });
  }
  static constexpr int kGuardPeriod = 50;  // ms
  static constexpr int kGuardTries = 200;  // 10 s
  std::deque<Step> steps_;
  int waited_ = 0;
  int guarded_ = 0;
  QObject context_;
};

void press(int button) { kit::post_kit_message(kit::msg_push_button, id::dialog, button); }

std::string status() { return kit::get_text(id::status_text); }
bool status_starts(std::string_view prefix) { return status().starts_with(prefix); }
bool load_enabled() { return kit::get_state(id::load) == kit::state_enabled; }
bool finished() { return kit::get_state(id::begin) == kit::state_enabled; }

// The dialog reports reading progress at most once per 100 ms.
constexpr auto longer_than_progress_interval = 150ms;

const std::string header = "M Date Time Line Pos Field";
const std::string reading1 = "S 01.02.2019 12:00:00 7 1 48000.5";
const std::string reading2 = "S 01.02.2019 12:00:01 7 2 48001.5";

class TransferDialog : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("TRXFLUX_CONFIG_DIR", dir_.path("config").c_str(), 1);
    ::setenv("TRXFLUX_PROGRAM_DIR", dir_.path("program").c_str(), 1);
    std::filesystem::create_directories(dir_.path("config"));
    std::filesystem::create_directories(dir_.path("program"));
    for (int n = 1; n <= max_com_port; ++n) {
      const std::string name = "TRXFLUX_COM" + std::to_string(n);
      ::setenv(name.c_str(), dir_.path("missing-com" + std::to_string(n)).c_str(), 1);
    }
    kit::set_prompter(&prompter_);
    data_.set_tree_sink(&sink_);
  }
  void TearDown() override {
    kit::set_prompter(nullptr);
    kit::clear_kit_messages();
    for (int n = 1; n <= max_com_port; ++n) {
      ::unsetenv(("TRXFLUX_COM" + std::to_string(n)).c_str());
    }
    ::unsetenv("TRXFLUX_CONFIG_DIR");
    ::unsetenv("TRXFLUX_PROGRAM_DIR");
  }
  // Starts the instrument's end of COM1.
  const SocatPair& instrument() {
    socat_ = std::make_unique<SocatPair>(dir_.root());
    ::setenv("TRXFLUX_COM1", socat_->port().c_str(), 1);
    return *socat_;
  }
  std::string dump() const { return test::read_bytes(dir_.path("program/TRX1_Mem.asc")); }
  // Begin, then the instrument sends `bytes` once the port is open.
  void begin_and_send(Steps& steps, std::string bytes) {
    steps.add([] { press(id::begin); });
    steps.wait_for([] { return status_starts("Wait response..."); });
    steps.add([this, bytes = std::move(bytes)] { socat_->send(bytes); });
  }

  test::TempDir dir_;
  std::unique_ptr<SocatPair> socat_;
  kit_test::ScriptedPrompter prompter_;
  T_TRXDATA data_;
  test::RecordingSink sink_;
  T_TRANSFERDLG dialog_;
};

TEST_F(TransferDialog, ReceivesTheMemoryAndLoadsIt) {
  instrument();
  Steps steps;
  steps.add([] {
    EXPECT_EQ(kit::list_count(id::port_list), 1);
    EXPECT_EQ(kit::list_item_text(id::port_list, 1), "COM1");
    EXPECT_EQ(status(), "Ready!");
    EXPECT_FALSE(load_enabled());
  });
  begin_and_send(steps, "TRX1 1234 3\r\n" + header + "\n" + reading1 + "\r\n" + reading2 + "  \n");
  steps.wait_for(finished);
  steps.add([this] {
    EXPECT_EQ(status(), "OK !");
    EXPECT_EQ(kit::get_text(id::serial_value), "1234");
    EXPECT_EQ(kit::get_text(id::count_value), "3");
    EXPECT_TRUE(load_enabled());
    EXPECT_FALSE(dialog_.running());
    EXPECT_EQ(dump(), "\r\n" + header + "\r\n" + reading1 + "\r\n" + reading2 + "\r\n");
    // A picture of the finished transfer for people to look at.
    kit::save_dialog_picture(std::string(TRX_TEST_OUTPUT_DIR) + "/transfer_dialog_ok.png");
    press(id::load);
  });
  steps.start();
  dialog_.show(data_);
  EXPECT_FALSE(kit::dialog_loaded(id::dialog));
  EXPECT_EQ(dialog_.latest_serial(), 1234);
  EXPECT_EQ(dialog_.loaded_serial(), 1234);
  EXPECT_EQ(data_.count_survey_records(), 2);
  ASSERT_FALSE(sink_.calls.empty());
  EXPECT_TRUE(sink_.calls.front().starts_with("insert survey")) << sink_.calls.front();
  EXPECT_TRUE(prompter_.boxes.empty());
}

TEST_F(TransferDialog, RefusesToCloseWhileRunningAndStopKeepsALoadableDump) {
  instrument();
  // The instrument falls silent after its first reading: the run must still be waiting for the
  // next line when Stop is pressed, however slowly a loaded machine runs the steps.
  dialog_.timing.line_timeout = std::chrono::minutes(1);
  Steps steps;
  // Stop must come after the header and the first reading were taken. The run reports the line
  // it waits for next, at most once per progress interval, so the instrument sends one line at a
  // time, each after a pause longer than that interval, and the test waits until the dialog shows
  // the run waiting for line 3.
  begin_and_send(steps, "TRX1 9 5\n");
  steps.wait_for([] { return status() == "Reading data...1"; });
  for (const auto& [line, next] : {std::pair{header, "2"}, std::pair{reading1, "3"}}) {
    steps.add([this, line = line] {
      std::this_thread::sleep_for(longer_than_progress_interval);
      socat_->send(line + "\n");
    });
    steps.wait_for([next = std::string(next)] { return status() == "Reading data..." + next; });
  }
  steps.add([] { EXPECT_EQ(kit::get_text(id::count_value), "5"); });
  steps.add([] {
    press(id::cancel);  // also what Esc and the close button send
    kit::post_kit_message(kit::msg_push_button, id::dialog, id::load);
  });
  steps.add([this] {
    EXPECT_TRUE(kit::dialog_loaded(id::dialog));
    EXPECT_TRUE(dialog_.running());
    EXPECT_EQ(kit::get_state(id::cancel), kit::state_disabled);
    press(id::stop);
  });
  steps.wait_for(finished);
  steps.add([this] {
    EXPECT_EQ(status(), "Operation Cancel !");
    EXPECT_FALSE(dialog_.running());
    EXPECT_TRUE(load_enabled());
    EXPECT_EQ(dump(), "\r\n" + header + "\r\n" + reading1 + "\r\n");
    press(id::load);
  });
  steps.start();
  dialog_.show(data_);
  EXPECT_EQ(data_.count_survey_records(), 1);
  EXPECT_EQ(dialog_.loaded_serial(), 9);
}

TEST_F(TransferDialog, SameInstrumentAgainAsksBeforeLoading) {
  instrument();
  for (int round = 0; round < 2; ++round) {
    Steps steps;
    begin_and_send(steps, "TRX1 77 2\n" + header + "\n" + reading1 + "\n");
    steps.wait_for(finished);
    steps.add([] { press(id::load); });
    if (round == 1) {
      steps.add([] {
        EXPECT_TRUE(kit::dialog_loaded(id::dialog));  // answered No: still open
        press(id::cancel);
      });
    }
    if (round == 1) prompter_.box_answers.push_back(0);
    steps.start();
    dialog_.show(data_);
  }
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].text,
            "The memory of this instrument was already loaded. Load it again?");
  EXPECT_EQ(prompter_.boxes[0].title, "Confirm");
  EXPECT_EQ(prompter_.boxes[0].buttons, kit::buttons_yes_no);
  EXPECT_EQ(prompter_.boxes[0].default_button, 2);
  EXPECT_EQ(data_.count_survey_records(), 1);  // the second dump was not loaded
}

TEST_F(TransferDialog, ADumpWithoutReadingsIsShownAndTheDialogStaysOpen) {
  instrument();
  Steps steps;
  begin_and_send(steps, "TRX1 5 1\n" + header + "\n");
  steps.wait_for(finished);
  steps.add([] {
    EXPECT_EQ(status(), "OK !");
    press(id::load);
  });
  steps.add([] {
    EXPECT_TRUE(kit::dialog_loaded(id::dialog));
    press(id::cancel);
  });
  steps.start();
  dialog_.show(data_);
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_NE(prompter_.boxes[0].text.find("TRX1_Mem.asc"), std::string::npos)
      << prompter_.boxes[0].text;
  EXPECT_EQ(data_.count_survey_records(), 0);
  EXPECT_EQ(dialog_.loaded_serial(), 0);
}

// The result's second line, the reason, moves nothing in the dialog: the status keeps its
// size, the reason is cut at the status's edge, and the full text is its tip.
TEST_F(TransferDialog, ASilentInstrumentEndsWithCommErrAndItsReason) {
  instrument();
  dialog_.timing.line_timeout = 500ms;
  kit::ScreenRect frame, status_rect, load_rect;
  Steps steps;
  steps.add([&] {
    frame = kit::dialog_screen_rect();
    status_rect = kit::control_screen_rect(id::status_text);
    load_rect = kit::control_screen_rect(id::load);
  });
  begin_and_send(steps, "TRX1 5 3\n" + header + "\n");
  steps.wait_for(finished);
  steps.add([&] {
    EXPECT_TRUE(status_starts("Comm Err !\n")) << status();
    EXPECT_NE(status().find("silent"), std::string::npos) << status();
    EXPECT_FALSE(load_enabled());
    const kit::ScreenRect now = kit::dialog_screen_rect();
    EXPECT_EQ(std::make_pair(now.width, now.height), std::make_pair(frame.width, frame.height));
    const kit::ScreenRect s = kit::control_screen_rect(id::status_text);
    EXPECT_EQ(std::make_pair(s.width, s.height),
              std::make_pair(status_rect.width, status_rect.height));
    const kit::ScreenRect l = kit::control_screen_rect(id::load);
    EXPECT_EQ(std::make_pair(l.x - now.x, l.y - now.y),
              std::make_pair(load_rect.x - frame.x, load_rect.y - frame.y));
    const std::string tip = kit::user::control_tip(id::status_text);
    EXPECT_TRUE(tip.empty() || tip == status()) << tip;
    press(id::cancel);
  });
  steps.start();
  dialog_.show(data_);
  EXPECT_EQ(dump(), "\r\n" + header + "\r\n");
}

TEST_F(TransferDialog, WithoutPortsTheListIsEmptyAndBeginCannotOpen) {
  Steps steps;
  steps.add([] {
    EXPECT_EQ(kit::list_count(id::port_list), 0);
    press(id::begin);
  });
  steps.wait_for([] { return status_starts("Cann't"); });
  steps.add([] {
    EXPECT_EQ(status(), "Cann't Open Port !");
    EXPECT_TRUE(finished());
    EXPECT_FALSE(load_enabled());
    press(id::cancel);
  });
  steps.start();
  dialog_.show(data_);
  EXPECT_FALSE(std::filesystem::exists(dir_.path("program/TRX1_Mem.asc")));
}

TEST_F(TransferDialog, UsbHidesThePortAndSpeedControls) {
  Steps steps;
  steps.add([] {
    kit::put_radio(id::usb_radio, 1);
    kit::post_kit_message(kit::msg_field_changed, id::dialog, id::usb_radio, id::usb_radio);
  });
  steps.add([] {
    for (const int c : {id::port_label, id::speed_label, id::port_list, id::speed_list}) {
      EXPECT_EQ(kit::get_state(c), kit::state_hidden);
    }
    kit::put_radio(id::usb_radio, 2);
    kit::post_kit_message(kit::msg_field_changed, id::dialog, id::rs232_radio, id::rs232_radio);
  });
  steps.add([] {
    EXPECT_EQ(kit::get_state(id::speed_list), kit::state_enabled);
    press(id::cancel);
  });
  steps.start();
  dialog_.show(data_);
}

}  // namespace
}  // namespace trx
