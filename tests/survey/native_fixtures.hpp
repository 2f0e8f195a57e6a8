// Helpers of the native data file tests: a private temporary folder and the files in a folder,
// whole-file reads and writes, the fixture folder, and a little- and big-endian byte builder for hand-made binary files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace trx::test {

// A folder of its own under the test temporary folder, removed at the end.
class TempDir {
public:
  TempDir() {
    static std::atomic<int> counter{0};
    root_ = std::filesystem::path(::testing::TempDir()) /
            ("native-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string root() const { return root_.string(); }
  std::string path(std::string_view name) const { return (root_ / name).string(); }

private:
  std::filesystem::path root_;
};

// The names of the files in `folder`, sorted.
inline std::vector<std::string> files_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string data_path(std::string_view name) {
  return std::string(TRX_TEST_DATA_DIR) + "/" + std::string(name);
}

inline std::string read_bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends little-endian values and raw bytes.
struct Bytes {
  std::string s;
  Bytes& raw(std::string_view b) {
    s += b;
    return *this;
  }
  template <typename T>
  Bytes& le(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
    s.append(reinterpret_cast<const char*>(b), sizeof(T));
    return *this;
  }
  // The same, most significant byte first.
  template <typename T>
  Bytes& be(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::little) std::reverse(b, b + sizeof(T));
    s.append(reinterpret_cast<const char*>(b), sizeof(T));
    return *this;
  }
  // Writes value big-endian over the bytes at offset (which must exist).
  template <typename T>
  Bytes& be_at(std::size_t offset, T v) {
    Bytes tmp;
    tmp.be(v);
    s.replace(offset, sizeof(T), tmp.s);
    return *this;
  }
  Bytes& i16(std::int16_t v) { return le(v); }
  Bytes& i32(std::int32_t v) { return le(v); }
  Bytes& f64(double v) { return le(v); }
  Bytes& f32(float v) { return le(v); }
  Bytes& u8(std::uint8_t v) { return le(v); }
};

}  // namespace trx::test
