// The registry store over one INI file per user.
//
// A write changes only the one line of its value: the file is read again under a lock file
// beside it, which every process of that file meets whatever its session, the value is set in the
// text and the file is replaced atomically. A value that is already stored is not written at all.
#include "kit/registry.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QString>

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "kit/detail/ini_lines.hpp"

namespace kit {
namespace {

// Another program holding the file's lock this long has stopped working with it.
constexpr int lock_wait_ms = 10000;

std::mutex registry_mutex;

QString file_name() { return QString::fromStdString(registry_file_path()); }

// The file's bytes; an empty text when there is no file yet, nullopt when it cannot be read.
std::optional<std::string> read_file(const QString& name) {
  QFile f(name);
  if (!f.exists()) return std::string();
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) return std::nullopt;
  return bytes.toStdString();
}

bool write_file(const QString& name, const std::string& text) {
  QSaveFile f(name);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const auto size = static_cast<qint64>(text.size());
  if (f.write(text.data(), size) != size) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

// "HKEY_CURRENT_USER\Software\X" + "Name" -> group "HKEY_CURRENT_USER", key "Software/X/Name".
struct Place {
  std::string group;
  std::string key;
};

Place place_of(std::string_view key, std::string_view name) {
  std::string path(key);
  for (char& c : path)
    if (c == '\\') c = '/';
  while (!path.empty() && path.back() == '/') path.pop_back();
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  path += '/';
  path += name;
  const std::size_t slash = path.find('/');
  if (slash == 0) return Place{"General", path.substr(1)};
  return Place{path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

std::string registry_file_path() {
  if (const char* dir = std::getenv("TRXFLUX_CONFIG_DIR"); dir != nullptr && *dir != '\0') {
    return QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("TRX-Flux.ini")).toStdString();
  }
  QString base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
    base = QString::fromLocal8Bit(xdg);
  } else {
    base = QDir::homePath() + QStringLiteral("/.config");
  }
  return (base + QStringLiteral("/Velmorande/TRX-Flux.ini")).toStdString();
}

bool registry_get_text(std::string_view key, std::string_view name, std::string& value) {
  std::lock_guard lock(registry_mutex);
  const std::optional<std::string> file = read_file(file_name());
  if (!file) return false;
  const Place p = place_of(key, name);
  const std::optional<std::string> v = detail::ini_value(*file, p.group, p.key);
  if (!v) return false;
  value = *v;
  return true;
}

bool registry_put_text(std::string_view key, std::string_view name, std::string_view value) {
  std::lock_guard lock(registry_mutex);
  const QString path = file_name();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QLockFile file_lock(path + QStringLiteral(".lock"));
  if (!file_lock.tryLock(lock_wait_ms)) return false;
  const std::optional<std::string> file = read_file(path);
  if (!file) return false;
  const Place p = place_of(key, name);
  if (detail::ini_value(*file, p.group, p.key) == value) return true;
  return write_file(path, detail::ini_with_value(*file, p.group, p.key, value));
}

bool registry_get_int(std::string_view key, std::string_view name, std::int32_t& value) {
  std::string text;
  if (!registry_get_text(key, name, text)) return false;
  std::int32_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

bool registry_put_int(std::string_view key, std::string_view name, std::int32_t value) {
  return registry_put_text(key, name, std::to_string(value));
}

}  // namespace kit
