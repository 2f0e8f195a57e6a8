// Private per-user folders of the updater.
#include "updater/core/privatefolders.hpp"

#include "updater/core/textutil.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Who receives what an elevated copy created: the user and the user's primary group.
struct Heir {
  uid_t uid;
  gid_t gid;
};

gid_t PrimaryGroup(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    return found->pw_gid;
  return static_cast<gid_t>(-1);  // unknown user: the group stays
}

constexpr int kHandOverDepth = 32;

void NoteFailure(Status& first, const std::string& path) {
  if (first.ok)
    first = Status::Error(StatusCode::Io, path,
                          "cannot hand " + path + " to the user: " + std::strerror(errno));
}

// Hands the entry open as fd (O_PATH; path for messages) and what root owns below it to the heir.
// Entries are opened relative to their folder without following links, and never read, so a
// link put in place of a folder or file while the walk runs leads nowhere.
void HandOver(int fd, const std::string& path, const Heir& heir, int depth, Status& first) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return NoteFailure(first, path);
  const bool folder = S_ISDIR(st.st_mode);
  if (!folder && !S_ISREG(st.st_mode)) return;  // links, sockets, pipes: not made by this copy
  if (st.st_uid == ::geteuid()) {
    if (!folder && st.st_nlink != 1) return;
    if (::fchownat(fd, "", heir.uid, heir.gid, AT_EMPTY_PATH) != 0) return NoteFailure(first, path);
  } else if (st.st_uid != heir.uid) {
    return;  // another user's
  }
  if (!folder || depth >= kHandOverDepth) return;
  const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return NoteFailure(first, path);
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const int child = ::openat(::dirfd(dir), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;  // gone meanwhile
    HandOver(child, path + "/" + name, heir, depth + 1, first);
    ::close(child);
  }
  ::closedir(dir);
}

}  // namespace

Status HandPrivateFoldersToUser(const PrivateFolders& folders) {
  const uid_t uid = ExpectedPeerUid();
  if (::geteuid() != 0 || uid == 0) return Status::Ok();
  const Heir heir{uid, PrimaryGroup(uid)};
  Status first;
  for (const std::string& folder : {folders.tempBase, folders.runtime}) {
    if (folder.empty() || folder.front() != '/') continue;
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT) NoteFailure(first, path);
      continue;
    }
    HandOver(fd, path, heir, 0, first);
    ::close(fd);
  }
  return first;
}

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
