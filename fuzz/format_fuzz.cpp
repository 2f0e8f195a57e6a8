// Fuzzes the format-text compiler, the writer in both overflow modes and the integer reader.
// Input: the format text up to the first line feed, then values, each one kind byte followed
// by eight bytes of payload (a text value takes up to 16 bytes of the input instead).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string_view text = input.substr(0, cut);
  std::string_view rest =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const trx::Format format = trx::Format::compile(text);
  if (!format.ok() && format.status().reason.empty()) __builtin_trap();  // a failure says why

  std::vector<trx::FormatValue> values;
  const std::string_view line = rest;
  while (rest.size() >= 9 && values.size() < 64) {
    const unsigned kind = static_cast<unsigned char>(rest[0]) % 5;
    std::uint64_t bits = 0;
    std::memcpy(&bits, rest.data() + 1, 8);
    switch (kind) {
      case 0:
        values.emplace_back(static_cast<std::int64_t>(bits));
        break;
      case 1: {
        double d;
        std::memcpy(&d, &bits, 8);
        values.emplace_back(d);
        break;
      }
      case 2: {
        float f;
        std::memcpy(&f, &bits, 4);
        values.emplace_back(f);
        break;
      }
      case 3:
        values.emplace_back(rest.substr(1, bits % 17));
        break;
      default:
        values.emplace_back(static_cast<char>(bits));
        break;
    }
    rest.remove_prefix(9);
  }

  std::string out;
  (void)format.write(out, values, trx::Overflow::asterisks);
  out.clear();
  (void)format.write(out, values, trx::Overflow::widen);

  std::int32_t targets[4] = {};
  (void)format.read(line, targets);
  return 0;
}
