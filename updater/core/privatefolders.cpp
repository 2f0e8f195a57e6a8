// Private per-user folders of the updater.
#include "updater/core/privatefolders.hpp"

#include "updater/core/textutil.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace frelvane {

namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : std::string();
}

}  // namespace

PrivateFolders DefaultPrivateFolders() {
  PrivateFolders f;
  std::string cache = EnvOrEmpty("XDG_CACHE_HOME");
  if (cache.empty()) {
    const std::string home = EnvOrEmpty("HOME");
    cache = (home.empty() ? std::string("/tmp") : home) + "/.cache";
  }
  f.tempBase = WithSlash(cache) + "frelvane/";
  const std::string runtime = EnvOrEmpty("XDG_RUNTIME_DIR");
  f.runtime = runtime.empty() ? f.tempBase : WithSlash(runtime) + "frelvane/";
  return f;
}

unsigned ExpectedPeerUid() {
  const uid_t self = geteuid();
  if (self == 0) {
    if (const char* p = std::getenv("PKEXEC_UID")) {
      unsigned uid = 0;
      const char* end = p + std::strlen(p);
      auto [ptr, ec] = std::from_chars(p, end, uid);
      if (ec == std::errc() && ptr == end && ptr != p) return uid;
    }
  }
  return self;
}

Status EnsurePrivateFolder(const std::string& path) {
  if (path.empty() || path.front() != '/')
    return Status::Error(StatusCode::Invalid, path, "private folder is not absolute: " + path);
  // Parents are created with the default mode; only the last folder is private.
  std::string partial;
  std::size_t pos = 1;
  while (true) {
    const auto slash = path.find('/', pos);
    partial = path.substr(0, slash);
    if (!partial.empty()) {
      const bool last = slash == std::string::npos || slash + 1 >= path.size();
      if (::mkdir(partial.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
        return Status::Error(StatusCode::Io, partial,
                             "cannot create folder " + partial + ": " + std::strerror(errno));
      }
      if (last) break;
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  struct stat st {};
  if (::lstat(partial.c_str(), &st) != 0)
    return Status::Error(StatusCode::Io, partial,
                         "cannot inspect folder " + partial + ": " + std::strerror(errno));
  if (S_ISLNK(st.st_mode))
    return Status::Error(StatusCode::Refused, partial,
                         "private folder is a symbolic link: " + partial);
  if (!S_ISDIR(st.st_mode))
    return Status::Error(StatusCode::Refused, partial,
                         "private folder is not a folder: " + partial);
  if (st.st_uid != geteuid() && st.st_uid != ExpectedPeerUid()) {
    return Status::Error(StatusCode::Refused, partial,
                         "private folder belongs to another user: " + partial);
  }
  // A shared folder such as /tmp (sticky or writable by others) is never made private:
  // narrowing it would lock every other user and service out of it.
  if ((st.st_mode & (S_ISVTX | S_IWOTH)) != 0) {
    return Status::Error(StatusCode::Refused, partial,
                         "private folder is a shared folder: " + partial);
  }
  if ((st.st_mode & 077) != 0 && ::chmod(partial.c_str(), 0700) != 0) {
    return Status::Error(StatusCode::Io, partial, "cannot make folder private: " + partial);
  }
  return Status::Ok();
}

std::vector<std::string> PrivateFolderOptions(const PrivateFolders& folders) {
  return {std::string(kTempBaseOption) + folders.tempBase,
          std::string(kRuntimeOption) + folders.runtime};
}

void TakePrivateFolderOptions(std::vector<std::string>& arguments, PrivateFolders& folders) {
  std::vector<std::string> rest;
  for (auto& a : arguments) {
    if (StartsWith(a, kTempBaseOption)) {
      folders.tempBase = WithSlash(a.substr(std::strlen(kTempBaseOption)));
    } else if (StartsWith(a, kRuntimeOption)) {
      folders.runtime = WithSlash(a.substr(std::strlen(kRuntimeOption)));
    } else {
      rest.push_back(std::move(a));
    }
  }
  arguments = std::move(rest);
}

}  // namespace frelvane
