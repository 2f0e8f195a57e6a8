// Test support shared by every test that runs the kit: draining the message queue and a
// prompter that answers message boxes and file and folder dialogs from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "kit/message.hpp"
#include "kit/prompter.hpp"

namespace kit_test {

// Runs pending events and takes every queued message the current loop may have.
std::vector<kit::Message> drain();

// Answers from a script; records what it was asked.
class ScriptedPrompter final : public kit::Prompter {
public:
  std::deque<int> box_answers;
  std::deque<kit::FileDialogAnswer> file_answers;
  std::deque<std::string> folder_answers;  // "" = cancelled
  std::vector<kit::MessageBoxRequest> boxes;
  std::vector<kit::FileDialogRequest> file_requests;
  std::vector<std::string> folder_starts;  // the start folder of each folder dialog

  int message_box(const kit::MessageBoxRequest& r) override;
  kit::FileDialogAnswer file_dialog(const kit::FileDialogRequest& r) override;
  std::optional<std::string> folder_dialog(const std::string& start,
                                           const std::string& title) override;
};

}  // namespace kit_test
