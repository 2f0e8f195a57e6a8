// A test fixture for the whole program on a real X screen, under a comma-decimal locale and with
// the kit's own message boxes and file dialogs, as a user meets them.
#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/mainprog.hpp"
#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "tests/app/comma_locale.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx::test {

// Selects the field's text by Ctrl+A and types `text` over it (an empty text: Backspace).
inline void type_over(int field, const std::string& text) {
  kit::user::press_key(field, kit::user::Key::Letter_A, 1);
  kit::user::type_text(field, text.empty() ? "\b" : text);
}

// The message boxes the user answered, in order.
struct AnsweredBoxes {
  std::vector<kit::user::ShownBox> boxes;
  // Takes the message box on show and gives `answer` (1 OK or Yes); false when none is on show.
  bool answer_box(int answer) {
    const auto box = kit::user::message_box_on_show();
    if (!box) return false;
    boxes.push_back(*box);
    return kit::user::answer_message_box(answer);
  }
};

// One thing the user does once the program lets them: `act` is tried on each tick of a poll and
// returns true once it was done.
struct Action {
  std::string what;
  std::function<bool()> act;
};

class ProgramOnScreen : public ::test::CommaDecimalLocale {
protected:
  // Derived fixtures return at once when this was skipped or failed (IsSkipped, HasFatalFailure).
  void SetUp() override {
    ::test::CommaDecimalLocale::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    kit::set_prompter(nullptr);  // the kit's own boxes and dialogs, as the program has them
    program = std::make_unique<MainProgram>();
    program->start({});
    kit::user::resize_main_window(1024, 768);
  }
  void TearDown() override {
    if (program != nullptr) {
      program->shut_down();
      program.reset();
      kit::clear_kit_messages();
    }
    QLocale::setDefault(QLocale::c());
    ::test::CommaDecimalLocale::TearDown();
  }
  // The menu command as the menu posts it, handled by the program's loop until it returns.
  void run_command(int command) {
    kit::post_kit_message(kit::msg_command, kit::main_window_id, command);
    for (;;) {
      const kit::Message m = kit::next_kit_message();
      program->handle_message(m);
      if (m.type == kit::msg_command && m.value(1) == command) return;
    }
  }

  // Runs menu command `command` with its dialog `dialog` worked by `actions` from inside the
  // dialog's loop, each once the one before it was done; the last must end the dialog. When an
  // action is not done within its time, the dialog is still open that long after the last, or an
  // action finds the dialog gone wrong (and says so in `failure`), the dialog is closed (any box
  // answered Yes or OK, then its button `cancel` pressed) and the result says why; empty: all
  // done.
  std::string run_with_actions(int command, int dialog, int cancel,
                               const std::vector<Action>& actions) {
    constexpr int deadline_ms = 30'000;
    std::size_t done = 0;
    int ticks_since_cancel = 0;
    QDeadlineTimer deadline(deadline_ms);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (failure.empty() && deadline.hasExpired()) {
        failure =
            (done < actions.size() ? actions[done].what + " was not done"
                                   : "the dialog was still open after " + actions.back().what) +
            " within " + std::to_string(deadline_ms / 1000) +
            " s: " + kit::user::modal_window_state();
      }
      if (!failure.empty()) {
        if (!kit::user::answer_message_box(1) && kit::dialog_loaded(dialog) &&
            ++ticks_since_cancel % 50 == 1) {
          kit::post_kit_message(kit::msg_push_button, dialog, cancel);
        }
        return;
      }
      if (done < actions.size() && actions[done].act()) {
        ++done;
        deadline.setRemainingTime(deadline_ms);
      }
    });
    poll.start(20);
    run_command(command);
    poll.stop();
    if (failure.empty() && done < actions.size())
      failure = "the dialog closed before " + actions[done].what;
    return failure;
  }
  // A generated survey line of n readings (make_readings) on show in the sheet and the plot; with
  // `base`, a base-station line of n readings (make_records) instead.
  void show_a_line(std::int32_t n, bool base = false) {
    ASSERT_TRUE(
        program->data.add_records(base ? make_records(n, LINE_KIND_BASE) : make_readings(n)));
    const ST_TRX_LINE* line =
        base ? program->data.line_at(LIST_BASE, program->data.base_count())
             : program->data.line_at(LIST_SURVEY, program->data.survey_count());
    kit::select_window(program->tree_pane);
    kit::dialog_select(tree_ids::dialog);
    kit::tree_select(tree_ids::tree, line->tree_id);
    program->handle_message(
        kit::Message{kit::msg_push_button, {tree_ids::dialog, tree_ids::show_button}});
    ASSERT_TRUE(program->line_on_show());
  }

  std::unique_ptr<MainProgram> program;
  std::string failure;  // set by an action that finds the dialog gone wrong
};

}  // namespace trx::test
