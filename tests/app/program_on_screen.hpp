// A test fixture for the whole program on a real X screen, under a comma-decimal locale and with
// the kit's own message boxes and file dialogs, as a user meets them.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLocale>

#include <memory>

#include "app/ui/mainprog.hpp"
#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "tests/app/comma_locale.hpp"

namespace trx::test {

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

  std::unique_ptr<MainProgram> program;
};

}  // namespace trx::test
