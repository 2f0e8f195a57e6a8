// Message boxes and file and folder dialogs, all asked through one replaceable prompter so that
// tests answer them from a script and never block on a modal window.
//
// The kit calls convert the program's filter texts, add a missing extension to a saved name and
// ask before overwriting; the prompter only asks the user. The prompter is not owned by the kit.
// GUI thread only. Each call stores its outcome for kit_info(info_last_result): 1 OK/Yes, else 0.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// Message box buttons and icons.
inline constexpr int buttons_ok = 0;
inline constexpr int buttons_yes_no = 3;
inline constexpr int icon_error = 1;
inline constexpr int icon_question = 2;
inline constexpr int icon_exclamation = 3;
inline constexpr int icon_information = 4;

// File dialog flags: open one existing file, several existing files, save asking before
// overwriting.
inline constexpr int file_open_one = 128;
inline constexpr int file_open_several = 144;
inline constexpr int file_save = 35;
inline constexpr int file_flag_save = 32;
inline constexpr int file_flag_overwrite_question = 2;
inline constexpr int file_flag_several = 16;

struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;  // "*.trx"; matched without regard to case
};

struct MessageBoxRequest {
  int buttons = buttons_ok;
  int icon = icon_information;
  int default_button = 1;  // 1-based
  std::string text;
  std::string title;
};

struct FileDialogRequest {
  bool save = false;
  bool several = false;
  std::vector<FileFilter> filters;
  std::string start_folder;
  std::string start_name;
  std::string title;
};

struct FileDialogAnswer {
  bool ok = false;
  std::vector<std::string> paths;  // full paths
  int filter_index = 1;            // 1-based filter the user had chosen
};

class Prompter {
public:
  virtual ~Prompter() = default;
  // 1 for OK or Yes, 0 for No or a closed box.
  virtual int message_box(const MessageBoxRequest& request) = 0;
  virtual FileDialogAnswer file_dialog(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> folder_dialog(const std::string& start,
                                                   const std::string& title) = 0;
};

// nullptr restores the kit's own prompter over Qt's dialogs.
void set_prompter(Prompter* prompter);
Prompter& prompter();

// "desc|pat;pat|desc|pat|" into filters; an incomplete last pair is dropped.
std::vector<FileFilter> parse_file_filter(std::string_view text);

int message_box(int buttons, int icon, int default_button, std::string_view text,
                std::string_view title);

// path: in, the start folder (or a file in it); out, the chosen file (one full path). With
// file_open_several the chosen files go to `several` as full paths and `path` gets the first.
// Returns true when the user confirmed.
bool choose_file(int flags, std::string_view filter, std::string& path, std::string_view title = {},
                 std::vector<std::string>* several = nullptr);

// Lets the user choose a folder, starting at `folder`; the process's current folder is left
// unchanged. Returns true when the user confirmed.
bool choose_folder(std::string& folder, std::string_view title = {});

}  // namespace kit
