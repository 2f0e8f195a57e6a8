// Builders of instrument files for the tests: SD-card images (*.trn, big-endian blocks) and
// stream files (*.ndx, little-endian records), made on Bytes field by field as the instrument
// writes them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "survey/tarncard.hpp"
#include "survey/typedef.hpp"
#include "tests/survey/native_fixtures.hpp"

namespace trx::test {

// The fields of one "SPTH" header that the tests set.
struct Spth {
  std::int32_t status = 1 | 1 << 10;
  double f1 = 47850.0, f2 = 0, e1 = 0.5, e2 = 0;
  std::int32_t line = 12, pos = 1;
  std::string coordinates = "3958.1234 N 11630.1234 E";
  std::string elevation = std::string("100\0", 4);
  ST_TIME mark_date{2019, 3, 7}, mark_time{10, 15, 0};
  ST_TIME mark2_date{}, mark2_time{};
  ST_TIME clock_date{2019, 3, 7}, clock_time{18, 15, 0};
  std::uint8_t version = 50;
  std::int32_t rate = 1000;
  std::int8_t divider = 1;
  std::int64_t counter = 0, counter2 = 0;
  std::int8_t time_zone = 8;
  std::int16_t length = 1000;
};

inline void put_mark(Bytes& b, std::size_t offset, const ST_TIME& d, const ST_TIME& t) {
  b.be_at(offset, d.year());
  b.s[offset + 2] = static_cast<char>(d.month());
  b.s[offset + 3] = static_cast<char>(d.day());
  for (int i = 0; i < 3; ++i) b.s[offset + 4 + i] = static_cast<char>(t.v[i]);
}

// Builds card images block by block on Bytes, big-endian as the instrument writes them.
struct TrnBuilder {
  Bytes b;
  // An "SPTH" block padded to its step.
  TrnBuilder& spth(const Spth& h) {
    const std::size_t at = b.s.size();
    const std::size_t step =
        h.length < 0 ? 1024 : static_cast<std::size_t>(h.length / 512) * 512 + 512;
    b.s.append(std::max<std::size_t>(step, TARN_HEADER_BYTES), '\0');
    b.s.replace(at, 4, "SPTH");
    b.be_at(at + 4, h.length);
    b.s[at + 43] = static_cast<char>(h.version);
    b.s.replace(at + 44, h.coordinates.size(), h.coordinates);
    b.s[at + 110] = static_cast<char>(h.divider);
    b.be_at(at + 120, h.rate).be_at(at + 140, h.counter).be_at(at + 248, h.f1);
    b.be_at(at + 336, h.f2).be_at(at + 360, h.status);
    put_mark(b, at + 452, h.clock_date, h.clock_time);
    b.s.replace(at + 476, h.elevation.size(), h.elevation);
    b.s[at + 530] = static_cast<char>(h.time_zone);
    b.be_at(at + 544, h.e1).be_at(at + 552, h.e2).be_at(at + 560, h.line).be_at(at + 564, h.pos);
    put_mark(b, at + 580, h.mark_date, h.mark_time);
    put_mark(b, at + 880, h.mark2_date, h.mark2_time);
    b.be_at(at + 892, h.counter2);
    return *this;
  }
  // A block of another tag with content length and the bytes its step covers.
  TrnBuilder& block(std::string_view tag, std::int16_t length, std::size_t size) {
    const std::size_t at = b.s.size();
    b.s.append(size, '\0');
    b.s.replace(at, 4, tag);
    b.be_at(at + 4, length);
    return *this;
  }
};

// Builds stream files on Bytes, little-endian.
struct NdxBuilder {
  Bytes b;
  explicit NdxBuilder(std::int32_t rate = 10, std::int16_t channels = 1,
                      std::vector<std::int16_t> extensions = {}) {
    b.s.assign(512, '\0');
    b.s.replace(0, 4, "VRQ>");
    std::memcpy(b.s.data() + 8, &channels, 2);
    std::memcpy(b.s.data() + 66, &rate, 4);
    const std::int16_t first = extensions.empty() ? 2 : extensions[0];
    std::memcpy(b.s.data() + 510, &first, 2);
    for (std::size_t i = 0; i < extensions.size(); ++i) {
      b.s.append(static_cast<std::size_t>(extensions[i] - 2), 'x');
      b.i16(i + 1 < extensions.size() ? extensions[i + 1] : 0);
    }
  }
  NdxBuilder& header_bytes(std::size_t offset, std::string_view bytes) {
    b.s.replace(offset, bytes.size(), bytes);
    return *this;
  }
  NdxBuilder& record(std::int8_t type = 0, std::int32_t value = 0, std::int32_t w1 = 10,
                     std::int32_t w2 = 7, std::int32_t w3 = 20, std::int16_t sync = 0x55AA) {
    b.i16(sync).raw(std::string(6, '\0')).le(type).raw(std::string(3, '\0')).i32(value);
    b.i32(w1).i32(w2).i32(w3);
    return *this;
  }
  NdxBuilder& samples(int n) {
    for (int i = 0; i < n; ++i) record();
    return *this;
  }
  // A mark and the six position parts.
  NdxBuilder& fix(std::int32_t mark = 1577836800) {
    record(98, mark);
    for (std::int8_t t = 12; t <= 17; ++t) record(t, t == 12 ? 40 : t == 14 ? 116 : 5000);
    return *this;
  }
};

}  // namespace trx::test
