// Removing and moving folder trees without following links.
#include "updater/core/filetree.hpp"

#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frelvane {

namespace {

// Bounds the recursion of both tree walks. A deeper folder is left in place, and a removal then
// reports failure.
constexpr int kMaxDepth = 256;

// Returns the RealPrefix form of the lexically resolved path, or the lexical form when RealPrefix
// gives nothing. It returns empty when the path cannot be resolved lexically, and the guard loop
// skips that.
std::string Canonical(const std::string& path) {
  const auto lexical = LexicalPath(ReplaceAll(path, "\\", "/"));
  if (!lexical) return {};
  const auto real = RealPrefix(*lexical);
  return real ? *real : *lexical;
}

// Removes what dirfd holds; true when everything went.
bool EmptyFolderAt(int dirfd, int depth) {
  if (depth > kMaxDepth) return false;
  // fdopendir takes over dirfd, so the closedir at the end closes it; only when fdopendir fails
  // must it be closed here.
  DIR* dir = ::fdopendir(dirfd);
  if (!dir) {
    ::close(dirfd);
    return false;
  }
  bool ok = true;
  // All names are read before anything is removed, so unlinking cannot disturb the readdir walk.
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  for (const auto& name : names) {
    struct stat st {};
    // Entries that vanish or cannot be stat-ed are skipped without marking failure.
    // AT_SYMLINK_NOFOLLOW makes a link to a folder count as a non-folder, so the link itself is
    // unlinked.
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      const int child =
          ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0 || !EmptyFolderAt(child, depth + 1)) ok = false;
      if (::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0) ok = false;
    } else if (::unlinkat(::dirfd(dir), name.c_str(), 0) != 0) {
      ok = false;
    }
  }
  ::closedir(dir);
  return ok;
}

void MoveFolder(const std::string& from, const std::string& to, FileSystem& fs, int depth) {
  if (depth > kMaxDepth) return;
  DIR* dir = ::opendir(from.c_str());
  if (!dir) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  for (const auto& name : names) {
    const std::string source = from + "/" + name;
    const std::string target = to + "/" + name;
    struct stat st {};
    // lstat classes a link as neither a folder nor a regular file, so links stay where they are.
    if (::lstat(source.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      MoveFolder(source, target, fs, depth + 1);
      ::rmdir(source.c_str());
    } else if (S_ISREG(st.st_mode)) {
      int err = fs.Rename(source, target);
      // A rename across file systems fails with EXDEV. The file is then copied, and the source is
      // unlinked only when the copy returned 0; other rename errors leave the file in place.
      if (err == EXDEV && CopyFileReplacing(source, target, fs, &st) == 0) fs.Unlink(source);
    }
  }
}

}  // namespace

TreeGuard MakeTreeGuard(const std::string& appDir, const std::string& tempBase) {
  TreeGuard guard;
  for (const std::string& f : {appDir, tempBase}) {
    // Empty arguments add no guard, and $HOME is added only when it is set and non-empty.
    if (!f.empty()) guard.protectedFolders.push_back(f);
  }
  if (const char* home = std::getenv("HOME"); home && *home) guard.protectedFolders.push_back(home);
  return guard;
}

bool RemoveDirectoryTree(const std::string& folder, const TreeGuard& guard) {
  if (folder.empty() || folder.front() != '/') return false;
  const auto lexical = LexicalPath(folder);
  if (!lexical || *lexical == "/") return false;
  struct stat st {};
  // lstat makes a link to a folder fail this test, along with a missing path or a plain file.
  if (::lstat(lexical->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  const std::string real = Canonical(*lexical);
  for (const auto& p : guard.protectedFolders) {
    // Both the RealPrefix and lexical forms of every guard are compared with both forms of the
    // target, so a link in either path cannot hide a match. Example: target "/home/u" with guard
    // "/home/u/app" is refused because the guard starts with "/home/u/".
    for (const std::string& form : {Canonical(p), LexicalPath(p).value_or(std::string())}) {
      if (form.empty()) continue;
      if (form == real || form == *lexical || StartsWith(form, real + "/") ||
          StartsWith(form, *lexical + "/")) {
        return false;
      }
    }
  }
  const int fd = ::open(lexical->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = EmptyFolderAt(fd, 0);
  // This runs even when emptying failed; a folder left non-empty makes rmdir fail and the result
  // false.
  if (::rmdir(lexical->c_str()) != 0) ok = false;
  return ok;
}

void MoveDirectoryTree(const std::string& folder, const std::string& newRoot,
                       const std::string& oldRoot, FileSystem& fs) {
  std::string from = folder;
  while (from.size() > 1 && from.back() == '/') from.pop_back();
  std::string root = oldRoot.empty() ? from : oldRoot;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // Example: folder "/tmp/t/sub/", oldRoot "/tmp/t" and newRoot "/app" give from "/tmp/t/sub",
  // remainder "/sub" and to "/app/sub". With oldRoot empty, to is newRoot itself. A folder not
  // under root moves nothing.
  if (!StartsWith(from, root)) return;
  std::string to = newRoot;
  while (to.size() > 1 && to.back() == '/') to.pop_back();
  to += from.substr(root.size());
  MoveFolder(from, to, fs, 0);
}

}  // namespace frelvane
