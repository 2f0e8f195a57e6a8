// The registry store over one INI file per user.
#include "kit/registry.hpp"

#include <QDir>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <mutex>

namespace kit {
namespace {

std::mutex registry_mutex;

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A text as the file keeps it: UTF-8 as readable text; anything else (a folder name in another
// encoding) as bytes, so that it comes back byte for byte.
QVariant stored_text(std::string_view value) {
  const QString text = qs(value);
  const QByteArray back = text.toUtf8();
  if (back.size() == static_cast<qsizetype>(value.size()) &&
      std::equal(value.begin(), value.end(), back.constData()))
    return text;
  return QByteArray(value.data(), static_cast<qsizetype>(value.size()));
}

// "HKEY_CURRENT_USER\Software\X" + "Name" -> "HKEY_CURRENT_USER/Software/X/Name".
QString setting_key(std::string_view key, std::string_view name) {
  QString k = qs(key);
  k.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (k.endsWith(QLatin1Char('/'))) k.chop(1);
  return k + QLatin1Char('/') + qs(name);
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
  QSettings s(QString::fromStdString(registry_file_path()), QSettings::IniFormat);
  const QVariant v = s.value(setting_key(key, name));
  if (!v.isValid()) return false;
  if (v.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = v.toByteArray();
    value.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  } else {
    value = v.toString().toUtf8().toStdString();
  }
  return true;
}

bool registry_put_text(std::string_view key, std::string_view name, std::string_view value) {
  std::lock_guard lock(registry_mutex);
  QSettings s(QString::fromStdString(registry_file_path()), QSettings::IniFormat);
  s.setValue(setting_key(key, name), stored_text(value));
  s.sync();
  return s.status() == QSettings::NoError;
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
