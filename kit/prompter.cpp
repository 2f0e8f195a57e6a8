// The prompter: the kit's calls around it and its default over Qt's dialogs.
#include "kit/prompter.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "kit/detail/convert.hpp"
#include "kit/kit.hpp"

namespace kit {
namespace {

using detail::qs;
using detail::str;

// A pattern that Qt matches without regard to case: "*.trx" becomes "*.[tT][rR][xX]".
QString any_case(const std::string& pattern) {
  QString out;
  for (QChar c : qs(pattern)) {
    if (c.isLetter() && c.toLower() != c.toUpper()) {
      out += QLatin1Char('[');
      out += c.toLower();
      out += c.toUpper();
      out += QLatin1Char(']');
    } else {
      out += c;
    }
  }
  return out;
}

// Each pattern as given, then its form that matches without regard to case. Qt puts the first
// pattern's extension in place of a typed one when the user picks another type in a save
// dialog: it must be the program's extension, not the bracketed form.
QStringList qt_filters(const std::vector<FileFilter>& filters) {
  QStringList out;
  for (const auto& f : filters) {
    QStringList pats;
    for (const auto& p : f.patterns) {
      pats << qs(p);
      if (const QString free = any_case(p); free != pats.back()) pats << free;
    }
    out << QStringLiteral("%1 (%2)").arg(qs(f.description), pats.join(QLatin1Char(' ')));
  }
  return out;
}

// The 1-based filter the dialog reports as chosen. With the patterns hidden it reports the text
// it shows, the description alone, rather than the filter it was given.
int chosen_filter(const std::vector<FileFilter>& given, const QStringList& filters,
                  const QString& reported) {
  for (qsizetype i = 0; i < filters.size(); ++i) {
    if (reported == filters[i] || reported == qs(given[static_cast<std::size_t>(i)].description))
      return static_cast<int>(i) + 1;
  }
  return 1;
}

class QtPrompter final : public Prompter {
public:
  int message_box(const MessageBoxRequest& r) override {
    QMessageBox box;
    box.setWindowTitle(qs(r.title));
    box.setText(qs(r.text));
    switch (r.icon) {
      case icon_error:
        box.setIcon(QMessageBox::Critical);
        break;
      case icon_question:
        box.setIcon(QMessageBox::Question);
        break;
      case icon_exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
      default:
        box.setIcon(QMessageBox::Information);
        break;
    }
    if (r.buttons == buttons_yes_no) {
      QPushButton* yes = box.addButton(QMessageBox::Yes);
      QPushButton* no = box.addButton(QMessageBox::No);
      box.setDefaultButton(r.default_button == 2 ? no : yes);
      box.setEscapeButton(no);
      box.exec();
      return box.clickedButton() == yes ? 1 : 0;
    }
    box.addButton(QMessageBox::Ok);
    box.exec();
    return 1;
  }

  FileDialogAnswer file_dialog(const FileDialogRequest& r) override {
    QFileDialog dlg(nullptr, qs(r.title), qs(r.start_folder));
    const QStringList filters = qt_filters(r.filters);
    dlg.setNameFilters(filters);
    // The list shows each description as the program gave it; the patterns (made to match
    // without regard to case) stay out of sight.
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);  // the kit asks itself
    if (r.save) {
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.setFileMode(QFileDialog::AnyFile);
      if (!r.start_name.empty()) dlg.selectFile(qs(r.start_name));
    } else {
      dlg.setAcceptMode(QFileDialog::AcceptOpen);
      dlg.setFileMode(r.several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    FileDialogAnswer a;
    if (dlg.exec() != QDialog::Accepted) return a;
    a.ok = true;
    for (const QString& f : dlg.selectedFiles()) a.paths.push_back(str(f));
    a.filter_index = chosen_filter(r.filters, filters, dlg.selectedNameFilter());
    return a;
  }

  std::optional<std::string> folder_dialog(const std::string& start,
                                           const std::string& title) override {
    const QString d = QFileDialog::getExistingDirectory(nullptr, qs(title), qs(start));
    if (d.isEmpty()) return std::nullopt;
    return str(d);
  }
};

QtPrompter qt_prompter;
Prompter* active = nullptr;

// The extension of the filter's first pattern ("*.bmp" gives ".bmp"; "*.*" and "*" give none).
std::string filter_extension(const FileFilter& f) {
  if (f.patterns.empty()) return {};
  const std::string& p = f.patterns.front();
  const auto dot = p.rfind('.');
  if (dot == std::string::npos || p.find_first_of("*?", dot) != std::string::npos) return {};
  return p.substr(dot);
}

}  // namespace

void set_prompter(Prompter* p) { active = p; }
Prompter& prompter() { return active != nullptr ? *active : qt_prompter; }

std::vector<FileFilter> parse_file_filter(std::string_view text) {
  std::vector<FileFilter> out;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '|') {
      if (i < text.size()) parts.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter f;
    f.description = parts[i];
    std::size_t s = 0;
    const std::string& pats = parts[i + 1];
    for (std::size_t k = 0; k <= pats.size(); ++k) {
      if (k == pats.size() || pats[k] == ';') {
        std::string p = pats.substr(s, k - s);
        const auto a = p.find_first_not_of(' ');
        if (a != std::string::npos)
          f.patterns.push_back(p.substr(a, p.find_last_not_of(' ') - a + 1));
        s = k + 1;
      }
    }
    out.push_back(std::move(f));
  }
  return out;
}

int message_box(int buttons, int icon, int default_button, std::string_view text,
                std::string_view title) {
  MessageBoxRequest r;
  r.buttons = buttons;
  r.icon = icon;
  r.default_button = default_button;
  r.text = std::string(text);
  r.title = std::string(title);
  const int result = prompter().message_box(r) == 1 ? 1 : 0;
  set_last_result(result);
  return result;
}

bool choose_file(int flags, std::string_view filter, std::string& path, std::string_view title,
                 std::vector<std::string>* several) {
  FileDialogRequest r;
  r.save = (flags & file_flag_save) != 0;
  r.several = !r.save && (flags & file_flag_several) != 0;
  r.filters = parse_file_filter(filter);
  r.title = std::string(title);
  const QFileInfo start(qs(path));
  if (!path.empty() && start.isDir()) {
    r.start_folder = path;
  } else if (!path.empty()) {
    r.start_folder = str(start.absolutePath());
    r.start_name = str(start.fileName());
  }
  set_last_result(0);
  FileDialogAnswer a = prompter().file_dialog(r);
  if (!a.ok || a.paths.empty()) return false;
  if (r.save) {
    std::string chosen = a.paths.front();
    // A bare name gets the extension of the chosen filter.
    const QFileInfo fi(qs(chosen));
    if (fi.suffix().isEmpty() && !fi.fileName().endsWith(QLatin1Char('.'))) {
      const auto idx = static_cast<std::size_t>(std::max(1, a.filter_index) - 1);
      if (idx < r.filters.size()) chosen += filter_extension(r.filters[idx]);
    }
    if ((flags & file_flag_overwrite_question) != 0 && QFileInfo::exists(qs(chosen))) {
      const std::string text =
          str(QFileInfo(qs(chosen)).fileName()) + " already exists.\nDo you want to replace it?";
      if (message_box(buttons_yes_no, icon_exclamation, 2, text,
                      title.empty() ? std::string_view("Save") : title) != 1) {
        set_last_result(0);
        return false;
      }
    }
    path = chosen;
  } else {
    if (several != nullptr) *several = a.paths;
    path = a.paths.front();
  }
  set_last_result(1);
  return true;
}

bool choose_folder(std::string& folder, std::string_view title) {
  set_last_result(0);
  auto chosen = prompter().folder_dialog(folder, std::string(title));
  if (!chosen) return false;
  folder = *chosen;
  set_last_result(1);
  return true;
}

}  // namespace kit
