// Detached process start and URL opening through Qt.
#include "platform/launcher.hpp"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace trx {
namespace {

// Converts UTF-8 bytes to a QString, taking the length from the std::string itself rather than
// from a terminating nul.
QString qs(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

class SystemLauncher final : public ProcessLauncher {
public:
  // Checks that the path names an existing executable regular file before asking Qt. This way a
  // missing or non-executable program gets its own reason instead of the general start failure.
  bool start_detached(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& working_folder, std::string* error) override {
    const QString path = qs(program);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isExecutable()) {
      if (error != nullptr) *error = program + ": no such program";
      return false;
    }
    QStringList args;
    for (const auto& a : arguments) args << qs(a);
    qint64 pid = 0;
    if (!QProcess::startDetached(path, args, qs(working_folder), &pid)) {
      if (error != nullptr) *error = program + ": the program could not be started";
      return false;
    }
    return true;
  }
};

class SystemUrlOpener final : public UrlOpener {
public:
  bool open_url(const std::string& url, std::string* error) override {
    const QUrl u(qs(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
      if (error != nullptr) *error = url + ": not a web address";
      return false;
    }
    if (!QDesktopServices::openUrl(u)) {
      if (error != nullptr) *error = url + ": no program opened it";
      return false;
    }
    return true;
  }
};

}  // namespace

// A function-local static, so there is one instance per process, built on the first call and kept
// until exit; system_url_opener works the same way.
ProcessLauncher& system_launcher() {
  static SystemLauncher l;
  return l;
}

UrlOpener& system_url_opener() {
  static SystemUrlOpener o;
  return o;
}

}  // namespace trx
