// libzip reader.
#include "updater/core/ziparchive.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frelvane {

ZipReader::~ZipReader() { Close(); }

void ZipReader::Close() {
  // zip_discard frees the handle without writing anything. The pointer is reset, so Close may be
  // called again, and the destructor calls it too.
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
}

Status ZipReader::Open(const std::string& path, const std::string& password, int64_t offset,
                       int64_t length) {
  // Reopening first drops any previous archive, so a failure below leaves the reader closed.
  Close();
  path_ = path;
  password_ = password;
  if (offset < 0)
    return Status::Error(StatusCode::Invalid, path, "Bad offset for the zip archive " + path);
  zip_error_t error;
  zip_error_init(&error);
  // The source covers only the slice, from offset for length bytes, or to the end of the file when
  // length is -1.
  zip_source_t* source =
      zip_source_file_create(path.c_str(), static_cast<zip_uint64_t>(offset),
                             length < 0 ? zip_int64_t{-1} : zip_int64_t{length}, &error);
  if (!source) {
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Status::Error(StatusCode::Damaged, path,
                         "Cannot open the zip archive " + path + ": " + why);
  }
  {
    struct stat st {};
    const int64_t fileBytes = ::stat(path.c_str(), &st) == 0 ? int64_t{st.st_size} : 0;
    // archiveBytes_ feeds the ratio bound. Example: a 1,000-byte file opened at offset 200 with
    // length -1 gives 800; with length 300 it gives 300.
    archiveBytes_ = length >= 0 ? length : std::max<int64_t>(fileBytes - offset, 0);
  }
  archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive_) {
    // When zip_open_from_source fails, the source still belongs to the caller, so it is freed
    // here.
    zip_source_free(source);
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Status::Error(StatusCode::Damaged, path,
                         "Cannot open the zip archive " + path + ": " + why);
  }
  zip_error_fini(&error);
  // The default password applies to each encrypted item opened later with zip_fopen_index.
  if (!password.empty()) zip_set_default_password(archive_, password.c_str());
  return Status::Ok();
}

int64_t ZipReader::Count() const { return archive_ ? zip_get_num_entries(archive_, 0) : 0; }

std::optional<int64_t> ZipReader::FindNoCase(const std::string& name) const {
  if (!archive_) return std::nullopt;
  const zip_int64_t i = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
  if (i < 0) return std::nullopt;
  return i;
}

std::string ZipReader::NameAt(int64_t index) const {
  if (!archive_ || index < 0) return {};
  const char* n = zip_get_name(archive_, static_cast<zip_uint64_t>(index), 0);
  return n ? n : "";
}

// The ratio bound is archiveBytes times ratio, clamped to INT64_MAX instead of overflowing, and a
// positive maxBytes then lowers it. Example: 2,000 bytes with ratio 100 gives 200,000, and
// maxBytes 50,000 makes it 50,000. Ratio 0 with maxBytes -1 gives -1, no bound.
int64_t ExtractBound(const ExtractLimits& limits, int64_t archiveBytes) {
  int64_t bound = -1;
  if (limits.ratio > 0) {
    const int64_t bytes = std::max<int64_t>(archiveBytes, 0);
    bound = bytes > INT64_MAX / limits.ratio ? INT64_MAX : bytes * limits.ratio;
  }
  if (limits.maxBytes > 0 && (bound < 0 || limits.maxBytes < bound)) bound = limits.maxBytes;
  return bound;
}

Status ZipReader::ExtractTo(int64_t index, const std::string& target,
                            const ExtractLimits& limits) const {
  if (!archive_ || index < 0 || index >= Count())
    return Status::Error(StatusCode::NotFound, path_,
                         "No item " + std::to_string(index) + " in " + path_);
  zip_file_t* in = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  // The error code is read from the archive only when the open failed. A wrong or missing password
  // is reported as Invalid rather than Damaged.
  const int openError = in ? ZIP_ER_OK : zip_error_code_zip(zip_get_error(archive_));
  if (openError == ZIP_ER_WRONGPASSWD || openError == ZIP_ER_NOPASSWD)
    return Status::Error(StatusCode::Invalid, path_,
                         "Wrong password for item " + std::to_string(index) + " of " + path_);
  if (!in)
    return Status::Error(StatusCode::Damaged, path_,
                         "Cannot read item " + std::to_string(index) + " of " + path_ + ": " +
                             zip_strerror(archive_));
  // The temporary file sits beside the target, so the final rename stays on one file system and
  // replaces the target in one step. mkostemp fills in the six X characters.
  std::string temp = target + ".XXXXXX";
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    zip_fclose(in);
    return Status::Error(StatusCode::Io, target,
                         "Cannot create " + target + ": " + std::strerror(errno));
  }
  std::string error;
  bool bounded = false;
  // The bound is checked against the bytes actually decompressed, not against the size in the
  // item's header.
  const int64_t bound = ExtractBound(limits, archiveBytes_);
  int64_t written = 0;
  char buffer[1 << 16];
  while (error.empty()) {
    const zip_int64_t n = zip_fread(in, buffer, sizeof buffer);
    if (n < 0) {
      error = std::string("damaged item: ") + zip_file_strerror(in);
      break;
    }
    if (n == 0) break;
    written += n;
    // The check runs before this chunk is written, so at most bound bytes ever reach the temporary
    // file.
    if (bound >= 0 && written > bound) {
      bounded = true;
      error = "the item expands past " + std::to_string(bound) + " bytes";
      break;
    }
    // A short write is continued from where it stopped, and EINTR is retried. Any other write
    // error ends both loops.
    for (zip_int64_t done = 0; done < n && error.empty();) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno != EINTR) error = std::strerror(errno);
      if (w > 0) done += w;
    }
  }
  // Reading to the end also checks the item's CRC.
  if (zip_fclose(in) != 0 && error.empty()) error = "damaged item (checksum)";
  // mkostemp creates the file with mode 0600. fchmod widens it before the file appears under the
  // target name.
  if (error.empty() && ::fchmod(out, 0644) != 0) error = std::strerror(errno);
  // The bytes reach the disk before the rename, so the target name never points to a file whose
  // content is still unwritten.
  if (error.empty() && ::fsync(out) != 0) error = std::strerror(errno);
  if (::close(out) != 0 && error.empty()) error = std::strerror(errno);
  if (error.empty() && ::rename(temp.c_str(), target.c_str()) != 0) error = std::strerror(errno);
  // Any failure removes the temporary file, and an existing target keeps its earlier content. Only
  // the size bound gives Refused; every other failure here gives Io.
  if (!error.empty()) {
    ::unlink(temp.c_str());
    return Status::Error(bounded ? StatusCode::Refused : StatusCode::Io, target,
                         "Cannot extract item " + std::to_string(index) + " of " + path_ + " to " +
                             target + ": " + error);
  }
  return Status::Ok();
}

ZipWriter::~ZipWriter() { Discard(); }

// buffers_ is cleared only after zip_discard, because pending buffer sources point into its
// strings.
void ZipWriter::Discard() {
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
  buffers_.clear();
}

Status ZipWriter::Create(const std::string& path, const std::string& password) {
  Discard();
  path_ = path;
  password_ = password;
  int error = 0;
  // libzip writes to path only in zip_close, so an existing file is replaced only when Close
  // succeeds.
  archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive_) {
    zip_error_t e;
    // zip_open returns only an error code, so a zip_error_t is built from it to get the message.
    zip_error_init_with_code(&e, error);
    const std::string why = zip_error_strerror(&e);
    zip_error_fini(&e);
    return Status::Error("Cannot create the zip archive " + path + ": " + why);
  }
  return Status::Ok();
}

Status ZipWriter::Added(const std::string& itemName, long long index) {
  // A negative index means zip_file_add failed, and the archive's last error holds the reason.
  if (index < 0) {
    return Status::Error("Cannot add " + itemName + " to " + path_ + ": " + zip_strerror(archive_));
  }
  const auto i = static_cast<zip_uint64_t>(index);
  if (!password_.empty() &&
      zip_file_set_encryption(archive_, i, ZIP_EM_TRAD_PKWARE, password_.c_str()) != 0) {
    return Status::Error("Cannot encrypt " + itemName + " in " + path_ + ": " +
                         zip_strerror(archive_));
  }
  return Status::Ok();
}

Status ZipWriter::AddFile(const std::string& itemName, const std::string& sourcePath) {
  if (!archive_) return Status::Error("No zip archive is open for " + itemName);
  // Start 0 with length -1 takes the whole source file.
  zip_source_t* source = zip_source_file(archive_, sourcePath.c_str(), 0, -1);
  if (!source) return Status::Error("Cannot read " + sourcePath + ": " + zip_strerror(archive_));
  const zip_int64_t index = zip_file_add(archive_, itemName.c_str(), source, ZIP_FL_ENC_UTF_8);
  // zip_file_add does not take the source when it fails, so it is freed here; on success the
  // archive owns it.
  if (index < 0) zip_source_free(source);
  return Added(itemName, index);
}

Status ZipWriter::AddBytes(const std::string& itemName, std::string bytes) {
  if (!archive_) return Status::Error("No zip archive is open for " + itemName);
  // zip_source_buffer with freep 0 keeps only a pointer, so the bytes must live in buffers_, and
  // push_back on a deque leaves earlier strings in place. If creating the source fails, the bytes
  // stay until Discard or Close.
  buffers_.push_back(std::move(bytes));
  const std::string& b = buffers_.back();
  zip_source_t* source = zip_source_buffer(archive_, b.data(), b.size(), 0);
  if (!source) return Status::Error("Cannot add " + itemName + ": " + zip_strerror(archive_));
  const zip_int64_t index = zip_file_add(archive_, itemName.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) zip_source_free(source);
  return Added(itemName, index);
}

Status ZipWriter::Close() {
  if (!archive_) return Status::Error("No zip archive is open: " + path_);
  // A failed zip_close leaves the handle open, so the reason is read first, then Discard frees the
  // handle and the partly written file is removed.
  if (zip_close(archive_) != 0) {
    const std::string why = zip_strerror(archive_);
    Discard();
    ::unlink(path_.c_str());
    return Status::Error("Cannot write the zip archive " + path_ + ": " + why);
  }
  // A successful zip_close has already freed the handle, so only the pointer is reset here;
  // calling Discard would free it a second time.
  archive_ = nullptr;
  buffers_.clear();
  return Status::Ok();
}

}  // namespace frelvane
