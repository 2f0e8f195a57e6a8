#include "platform/single_instance.hpp"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <memory>
#include <string>

namespace trx {

namespace {

std::unique_ptr<QLockFile>& kept_lock() {
  static std::unique_ptr<QLockFile> lock;
  return lock;
}

QString lock_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
    return QString::fromLocal8Bit(runtime);
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

}  // namespace

bool single_instance_guard(std::optional<std::string_view> name) {
  auto& lock = kept_lock();
  if (!name) {
    lock.reset();  // unlocks and removes the lock file
    return false;
  }
  std::string file(*name);
  while (!file.empty() && file.back() == ' ') file.pop_back();
  for (char& c : file)
    if (c == '/') c = '_';
  file += ".lock";

  const QString folder = lock_folder();
  QDir().mkpath(folder);
  lock.reset();
  lock = std::make_unique<QLockFile>(
      folder + '/' + QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())));
  // With the default stale time a live holder's lock would count as stale after 30 s; with 0
  // only a lock whose holder process has ended is taken over.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) return false;
  const bool held_by_other = lock->error() == QLockFile::LockFailedError;
  lock.reset();
  return held_by_other;
}

}  // namespace trx
