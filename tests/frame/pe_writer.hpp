// A small writer of resource-only PE files for tests: string tables and bitmaps, laid out as a
// 32-bit library with one ".rsrc" section. Header-only; tests patch the bytes to damage them.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace pe_test {

// Resources to write. Strings whose ids share id / 16 end up in the same string-table block.
struct Library {
  std::map<std::uint32_t, std::u16string> strings;             // by string id
  std::map<std::uint32_t, std::vector<std::uint8_t>> bitmaps;  // DIBs by bitmap id
};

// Where the writer put things, for tests that damage them.
struct Layout {
  // These offsets must agree with what write_library writes, since it reads them from a
  // default-built Layout.
  std::size_t pe_header = 64;
  // 88 = 64 + 4-byte signature + 20-byte file header.
  std::size_t optional_header = 88;
  // 312 = 88 + 224, the optional header size written into the file header.
  std::size_t section_table = 312;
  std::size_t resources = 0x200;  // file offset of the resource section
};

// Writes the low 16 bits of v little-endian at `at`, growing the vector with zeros first if it is
// too short.
inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Low half first, so the 32-bit value is little-endian too. Like put16, it may grow the vector.
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// Builds the resource tree (type, then id, then one language), appends the data, and puts DOS, PE,
// optional and section headers in front.
inline std::vector<std::uint8_t> write_library(const Library& lib) {
  constexpr std::uint32_t section_rva = 0x1000;
  // Resource section: root, type directories, language directories, data entries, data.
  std::map<std::uint32_t, std::map<std::uint32_t, std::vector<std::uint8_t>>> types;
  // Blocks are keyed id / 16 + 1. For example, id 17 goes to block 2, slot 1.
  std::map<std::uint32_t, std::vector<std::u16string>> blocks;
  for (const auto& [id, text] : lib.strings) {
    auto& block = blocks[id / 16 + 1];
    // Each block always has 16 slots. Unset slots stay empty strings and are written as a zero
    // length.
    block.resize(16);
    block[id % 16] = text;
  }
  for (const auto& [block_id, texts] : blocks) {
    std::vector<std::uint8_t> data;
    for (const auto& t : texts) {
      // Each slot is a 16-bit length in UTF-16 units followed by the units, with no terminator.
      put16(data, data.size(), static_cast<std::uint32_t>(t.size()));
      for (char16_t c : t) put16(data, data.size(), c);
    }
    types[6][block_id] = data;
  }
  for (const auto& [id, dib] : lib.bitmaps) types[2][id] = dib;

  std::vector<std::uint8_t> res;
  // Makes room for a 16-byte directory header plus `ids` 8-byte entries and sets the ID entry
  // count at offset 14. All other header fields stay zero.
  const auto dir = [&](std::size_t at, std::size_t ids) {
    if (res.size() < at + 16 + 8 * ids) res.resize(at + 16 + 8 * ids);
    put16(res, at + 14, static_cast<std::uint32_t>(ids));
  };
  // The first free offset after the root. With string and bitmap types it is 16 + 16 = 32.
  std::size_t next = 16 + 8 * types.size();
  dir(0, types.size());
  std::size_t k = 0;
  std::vector<std::pair<std::size_t, const std::vector<std::uint8_t>*>>
      entries;  // data entry offsets
  for (const auto& [type, names] : types) {
    const std::size_t type_dir = next;
    put32(res, 16 + 8 * k, type);
    // The high bit marks the offset as a subdirectory rather than a data entry.
    put32(res, 16 + 8 * k + 4, 0x80000000u | static_cast<std::uint32_t>(type_dir));
    dir(type_dir, names.size());
    next = type_dir + 16 + 8 * names.size();
    std::size_t n = 0;
    for (const auto& [name, data] : names) {
      const std::size_t lang_dir = next;
      put32(res, type_dir + 16 + 8 * n, name);
      put32(res, type_dir + 16 + 8 * n + 4, 0x80000000u | static_cast<std::uint32_t>(lang_dir));
      // Every id gets a one-entry language directory: 16 header bytes + 8 for the entry, hence 24.
      dir(lang_dir, 1);
      next = lang_dir + 24;
      // The pointer stays valid because `types` is not changed after this loop.
      entries.emplace_back(lang_dir, &data);
      ++n;
    }
    ++k;
  }
  // Data entries and their bytes come after all directories, in the order the language directories
  // were made.
  for (const auto& [lang_dir, data] : entries) {
    const std::size_t entry = next;
    // Language 0x409 for every resource. The entry offset has no high bit, so it points at a data
    // entry.
    put32(res, lang_dir + 16, 0x409);
    put32(res, lang_dir + 20, static_cast<std::uint32_t>(entry));
    // The 16-byte data entry. Resizing zero-fills its code page and reserved words.
    res.resize(entry + 16);
    next = entry + 16;
    // Data starts on a 4-byte boundary, for example 0x4A becomes 0x4C.
    const std::size_t at = (next + 3) & ~std::size_t{3};
    res.resize(at);
    res.insert(res.end(), data->begin(), data->end());
    // The data entry holds an RVA, so the section's RVA is added to the offset within the section.
    put32(res, entry, section_rva + static_cast<std::uint32_t>(at));
    put32(res, entry + 4, static_cast<std::uint32_t>(data->size()));
    next = res.size();
  }
  if (res.empty()) res.resize(16);

  const Layout l;
  // Header bytes up to l.resources are zero. The resource section is appended right after them.
  std::vector<std::uint8_t> out(l.resources, 0);
  out[0] = 'M';
  out[1] = 'Z';
  // Offset 0x3C of the DOS header points to the PE header.
  put32(out, 0x3C, static_cast<std::uint32_t>(l.pe_header));
  put32(out, l.pe_header, 0x00004550);
  put16(out, l.pe_header + 4, 0x14C);    // i386
  put16(out, l.pe_header + 6, 1);        // one section
  put16(out, l.pe_header + 20, 224);     // optional header size
  put16(out, l.pe_header + 22, 0x2102);  // a DLL
  // 0x10B marks a PE32 optional header.
  put16(out, l.optional_header, 0x10B);
  // The number of data directories, which start at offset 96 of a PE32 optional header.
  put32(out, l.optional_header + 92, 16);
  // Data directory 2 (resources) is 8 bytes in: its RVA, then its size.
  put32(out, l.optional_header + 96 + 16, section_rva);
  put32(out, l.optional_header + 96 + 20, static_cast<std::uint32_t>(res.size()));
  const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
  for (int i = 0; i < 8; ++i)
    out[l.section_table + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(name[i]);
  // Virtual size, RVA, raw size and file offset of the single section.
  put32(out, l.section_table + 8, static_cast<std::uint32_t>(res.size()));
  put32(out, l.section_table + 12, section_rva);
  put32(out, l.section_table + 16, static_cast<std::uint32_t>(res.size()));
  put32(out, l.section_table + 20, static_cast<std::uint32_t>(l.resources));
  out.insert(out.end(), res.begin(), res.end());
  return out;
}

// A bottom-up 24-bit DIB of w x h pixels, all of colour 0xRRGGBB.
inline std::vector<std::uint8_t> solid_dib(int w, int h, std::uint32_t rgb) {
  // Each row of 3-byte pixels is padded to a multiple of 4 bytes, for example w = 5 gives 15
  // bytes, rounded to 16.
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  // A 40-byte info header directly followed by pixel rows, with no palette.
  std::vector<std::uint8_t> d(40 + stride * static_cast<std::size_t>(h), 0);
  put32(d, 0, 40);
  put32(d, 4, static_cast<std::uint32_t>(w));
  // A positive height is what makes the DIB bottom-up.
  put32(d, 8, static_cast<std::uint32_t>(h));
  put16(d, 12, 1);
  put16(d, 14, 24);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t at =
          40 + stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x) * 3;
      // Pixels are stored blue, green, red, which is the low byte of rgb first.
      d[at] = static_cast<std::uint8_t>(rgb);
      d[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
      d[at + 2] = static_cast<std::uint8_t>(rgb >> 16);
    }
  }
  return d;
}

// Each byte becomes one UTF-16 unit.
inline std::u16string u16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

inline void save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Binary mode, so no newline translation. Write errors are not reported.
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pe_test
