/*
 * Implements the shared helpers: drain empties the kit's message queue, and ScriptedPrompter
 * records each request and then answers from the front of its script. When the script is empty it
 * falls back to 0, a default file answer or a cancelled folder.
 */
#include "tests/kit/test_support.hpp"

namespace kit_test {

std::vector<kit::Message> drain() {
  std::vector<kit::Message> out;
  kit::Message m;
  // Stops only after three polls in a row find nothing, so a message that arrives a poll or two
  // late is still collected.
  for (int idle = 0; idle < 3;) {
    if (kit::poll_kit_message(m)) {
      out.push_back(m);
      idle = 0;
    } else {
      ++idle;
    }
  }
  return out;
}

int ScriptedPrompter::message_box(const kit::MessageBoxRequest& r) {
  boxes.push_back(r);
  if (box_answers.empty()) return 0;
  const int a = box_answers.front();
  box_answers.pop_front();
  return a;
}

kit::FileDialogAnswer ScriptedPrompter::file_dialog(const kit::FileDialogRequest& r) {
  file_requests.push_back(r);
  if (file_answers.empty()) return {};
  auto a = file_answers.front();
  file_answers.pop_front();
  return a;
}

std::optional<std::string> ScriptedPrompter::folder_dialog(const std::string& start,
                                                           const std::string&) {
  folder_starts.push_back(start);
  if (folder_answers.empty() || folder_answers.front().empty()) {
    if (!folder_answers.empty()) folder_answers.pop_front();
    return std::nullopt;
  }
  auto a = folder_answers.front();
  folder_answers.pop_front();
  return a;
}

}  // namespace kit_test
