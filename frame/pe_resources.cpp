// Bounds-checked reading of a PE file's resource section.
#include "frame/pe_resources.hpp"

#include <cstdio>
#include <memory>
#include <optional>

namespace trx {

namespace {

// The resource type numbers for bitmaps and string tables; Parser::run walks only these two type
// entries and skips every other type.
constexpr std::uint32_t rt_bitmap = 2;
constexpr std::uint32_t rt_string = 6;
constexpr std::uint32_t max_sections = 96;

// Little-endian reads that fail instead of reading past the end.
struct Bytes {
  // All reads are bounded by this span, and values are assembled byte by byte as little-endian
  // whatever the host's byte order.
  std::span<const std::uint8_t> data;

  // Written as size <= size() - offset after offset <= size() so the sum never overflows: with 10
  // bytes, has(8, 4) fails because 4 > 2, and has(11, 0) fails on the first test.
  bool has(std::size_t offset, std::size_t size) const {
    return offset <= data.size() && size <= data.size() - offset;
  }
  // On failure v is left as it was, so a caller that skips the result after its own has() check
  // still gets the bytes it checked.
  bool u16(std::size_t offset, std::uint32_t& v) const {
    if (!has(offset, 2)) return false;
    v = static_cast<std::uint32_t>(data[offset]) |
        (static_cast<std::uint32_t>(data[offset + 1]) << 8);
    return true;
  }
  bool u32(std::size_t offset, std::uint32_t& v) const {
    if (!has(offset, 4)) return false;
    v = static_cast<std::uint32_t>(data[offset]) |
        (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
        (static_cast<std::uint32_t>(data[offset + 2]) << 16) |
        (static_cast<std::uint32_t>(data[offset + 3]) << 24);
    return true;
  }
};

// One 40-byte row of the section table: the address the section loads at, how many bytes it has in
// the file, and where those bytes start.
struct Section {
  std::uint32_t rva = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_offset = 0;
};

// One level of a resource directory: its entries as (id, offset) pairs; named entries are
// skipped (the string and bitmap resources we read are addressed by number).
struct DirEntry {
  std::uint32_t id = 0;
  std::uint32_t offset = 0;  // from the start of the resource section, high bit cleared
  // Taken from the entry's high bit; when set, offset names another directory instead of a data
  // entry.
  bool subdirectory = false;
};

// run must be called first: it walks the headers to the resource section, fills sections_ and
// res_, which map_rva and the directory readers depend on, and then walks the type, name and
// language levels of the resource directory.
class Parser {
public:
  explicit Parser(std::span<const std::uint8_t> image) : file_{image} {}

  // Each map goes from a resource name id to (file offset, size) of its bytes in the image; a name
  // already present is not replaced.
  Status run(std::map<std::uint32_t, std::pair<std::size_t, std::size_t>>& strings,
             std::map<std::uint32_t, std::pair<std::size_t, std::size_t>>& bitmaps) {
    std::uint32_t v = 0;
    if (!file_.u16(0, v) || v != 0x5A4D) return Status::failure("not a PE file (no MZ header)");
    std::uint32_t pe = 0;
    if (!file_.u32(0x3C, pe)) return Status::failure("file cut short in the MZ header");
    if (!file_.u32(pe, v) || v != 0x00004550)
      return Status::failure("not a PE file (no PE signature)");
    // The COFF header follows the four-byte signature: section count at +2, optional header size
    // at +16, and the optional header begins after its 20 bytes.
    const std::size_t coff = static_cast<std::size_t>(pe) + 4;
    std::uint32_t sections = 0, optional_size = 0;
    if (!file_.u16(coff + 2, sections) || !file_.u16(coff + 16, optional_size)) {
      return Status::failure("file cut short in the PE header");
    }
    const std::size_t opt = coff + 20;
    std::uint32_t magic = 0;
    if (!file_.u16(opt, magic)) return Status::failure("file cut short in the optional header");
    std::size_t count_at = 0;
    // The two optional header kinds of the PE format (32-bit and 64-bit) differ in length before
    // the data directory count, which sits at 92 or 108 bytes in.
    if (magic == 0x10B) {
      count_at = 92;
    } else if (magic == 0x20B) {
      count_at = 108;
    } else {
      return Status::failure("unknown optional header kind");
    }
    std::uint32_t dir_count = 0;
    // The count must lie inside the declared optional header size, not merely inside the file.
    if (count_at + 4 > optional_size || !file_.u32(opt + count_at, dir_count)) {
      return Status::failure("optional header too short");
    }
    // Data directories are 8-byte (address, size) pairs after the count; the resource directory is
    // at index 2, hence skipping two pairs and requiring at least three.
    const std::size_t resource_dir = opt + count_at + 4 + 2 * 8;
    if (dir_count < 3 || resource_dir + 8 - opt > optional_size)
      return Status::failure("no resource directory");
    std::uint32_t res_rva = 0, res_size = 0;
    if (!file_.u32(resource_dir, res_rva) || !file_.u32(resource_dir + 4, res_size)) {
      return Status::failure("file cut short in the data directories");
    }
    if (res_rva == 0 || res_size == 0) return Status::failure("no resource section");

    // The section table follows the optional header by its declared size, not by the directory
    // count.
    const std::size_t table = opt + optional_size;
    // Real libraries hold a handful of sections; a bound keeps every address lookup cheap.
    if (sections > max_sections) return Status::failure("more sections than a library holds");
    // One check covers every 40-byte row, so the reads in the loop below cannot fail and their
    // results go unchecked.
    if (!file_.has(table, static_cast<std::size_t>(sections) * 40))
      return Status::failure("section table cut short");
    for (std::uint32_t i = 0; i < sections; ++i) {
      Section s;
      const std::size_t at = table + static_cast<std::size_t>(i) * 40;
      file_.u32(at + 12, s.rva);
      file_.u32(at + 16, s.raw_size);
      file_.u32(at + 20, s.raw_offset);
      sections_.push_back(s);
    }
    std::size_t res_offset = 0;
    // Every later directory offset is relative to the resource section and is checked against
    // res_, not against the whole file.
    if (!map_rva(res_rva, res_size, res_offset))
      return Status::failure("resource section outside the file");
    res_ = Bytes{file_.data.subspan(res_offset, res_size)};

    // The work stays linear in the file: each type is walked once, a name already taken is
    // skipped before its language directory is looked at, and only that directory's first
    // entry is read (entries may point at shared directories, so nothing else bounds it).
    std::vector<DirEntry> types;
    if (Status s = read_dir(0, types); !s) return s;
    // Slot 0 for strings and 1 for bitmaps; a second type entry with the same id is skipped.
    bool walked[2] = {false, false};
    for (const DirEntry& type : types) {
      if (type.id != rt_string && type.id != rt_bitmap) continue;
      if (!type.subdirectory) return Status::failure("resource type entry is not a directory");
      bool& done = walked[type.id == rt_string ? 0 : 1];
      if (done) continue;
      done = true;
      auto& into = type.id == rt_string ? strings : bitmaps;
      std::vector<DirEntry> names;
      if (Status s = read_dir(type.offset, names); !s) return s;
      for (const DirEntry& name : names) {
        if (!name.subdirectory) return Status::failure("resource name entry is not a directory");
        // The first entry seen for a name wins; a later duplicate is dropped before its language
        // directory is read.
        if (into.contains(name.id)) continue;
        std::optional<DirEntry> first;
        if (Status s = first_id_entry(name.offset, first); !s) return s;
        // A name whose directory holds no id entry gives nothing and is skipped without failing.
        if (!first) continue;
        const DirEntry& lang = *first;
        if (lang.subdirectory) return Status::failure("resource directories nested too deep");
        std::uint32_t data_rva = 0, data_size = 0;
        // A data entry starts with the RVA and size of the resource bytes, which map_rva then
        // turns into a file offset.
        if (!res_.u32(lang.offset, data_rva) || !res_.u32(lang.offset + 4, data_size)) {
          return Status::failure("resource data entry outside the resource section");
        }
        std::size_t at = 0;
        if (!map_rva(data_rva, data_size, at))
          return Status::failure("resource data outside the file");
        into.emplace(name.id, std::make_pair(at, static_cast<std::size_t>(data_size)));
      }
    }
    return Status::success();
  }

private:
  // The file offset of `size` bytes at `rva`, all within one section's bytes in the file.
  bool map_rva(std::uint32_t rva, std::uint32_t size, std::size_t& offset) const {
    // Sections are tried in table order and the first that holds the whole range decides: a
    // section at RVA 0x2000 with 0x400 raw bytes at file offset 0x600 maps RVA 0x2100 of size 0x80
    // to 0x700, while size 0x400 there exceeds the 0x300 left and the next section is tried.
    for (const Section& s : sections_) {
      if (rva < s.rva) continue;
      // rva >= s.rva here, so the difference cannot wrap.
      const std::uint64_t into = rva - s.rva;
      if (into >= s.raw_size || size > s.raw_size - into) continue;
      const std::uint64_t at = static_cast<std::uint64_t>(s.raw_offset) + into;
      // A section whose bytes run past the end of the image ends the lookup with failure instead
      // of trying later sections.
      if (!file_.has(static_cast<std::size_t>(at), size)) return false;
      offset = static_cast<std::size_t>(at);
      return true;
    }
    return false;
  }

  // The first id entry of a directory (nullopt when it has none), its entry table checked.
  Status first_id_entry(std::uint32_t offset, std::optional<DirEntry>& out) const {
    // Directory header: counts of named and id entries at +12 and +14; the 8-byte entries follow
    // at +16, named ones first.
    std::uint32_t named = 0, ids = 0;
    if (!res_.u16(offset + 12, named) || !res_.u16(offset + 14, ids)) {
      return Status::failure("resource directory outside the resource section");
    }
    const std::size_t first = static_cast<std::size_t>(offset) + 16;
    const std::size_t count = static_cast<std::size_t>(named) + ids;
    // The whole entry table is bounds-checked although only one entry is read, so a directory that
    // read_dir rejects fails here too.
    if (!res_.has(first, count * 8))
      return Status::failure("resource directory entries outside the resource section");
    out.reset();
    if (ids == 0) return Status::success();
    std::uint32_t id = 0, target = 0;
    // Skips past all named entries to the first id entry; the has check above means these reads
    // succeed.
    res_.u32(first + static_cast<std::size_t>(named) * 8, id);
    res_.u32(first + static_cast<std::size_t>(named) * 8 + 4, target);
    // The target's high bit flags a subdirectory; its low 31 bits are the offset within the
    // resource section.
    out = DirEntry{id, target & 0x7FFFFFFFu, (target & 0x80000000u) != 0};
    return Status::success();
  }

  Status read_dir(std::uint32_t offset, std::vector<DirEntry>& out) const {
    std::uint32_t named = 0, ids = 0;
    if (!res_.u16(offset + 12, named) || !res_.u16(offset + 14, ids)) {
      return Status::failure("resource directory outside the resource section");
    }
    const std::size_t first = static_cast<std::size_t>(offset) + 16;
    const std::size_t count = static_cast<std::size_t>(named) + ids;
    if (!res_.has(first, count * 8))
      return Status::failure("resource directory entries outside the resource section");
    // Only id entries are returned: the loop starts at index named, past the named ones.
    out.reserve(ids);
    for (std::size_t i = named; i < count; ++i) {
      std::uint32_t id = 0, target = 0;
      res_.u32(first + i * 8, id);
      res_.u32(first + i * 8 + 4, target);
      out.push_back(DirEntry{id, target & 0x7FFFFFFFu, (target & 0x80000000u) != 0});
    }
    return Status::success();
  }

  Bytes file_;
  Bytes res_;
  std::vector<Section> sections_;
};

// Encodes one code point as UTF-8 in one to four bytes; 0xE9 becomes 0xC3 0xA9.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// out is reset first so any failure leaves it empty; the image is copied only after run succeeds,
// and the stored ranges are offsets into that copy, so the caller's span need not outlive the
// result.
Status PeResources::parse(std::span<const std::uint8_t> image, PeResources& out) {
  out = PeResources();
  // An image larger than max_file_size is refused before any header is read.
  if (image.size() > max_file_size) return Status::failure("file too large for a language library");
  std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> strings, bitmaps;
  Parser parser(image);
  if (Status s = parser.run(strings, bitmaps); !s) return s;
  PeResources r;
  r.image_.assign(image.begin(), image.end());
  for (const auto& [id, range] : strings)
    r.string_blocks_.emplace(id, Range{range.first, range.second});
  for (const auto& [id, range] : bitmaps) r.bitmaps_.emplace(id, Range{range.first, range.second});
  out = std::move(r);
  return Status::success();
}

Status PeResources::load(const std::string& path, PeResources& out) {
  out = PeResources();
  // The unique_ptr closes the file on every return path.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) return Status::failure("cannot open the file", path);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    if (n == 0) break;
    // Checked before appending, so bytes never grows past max_file_size.
    if (bytes.size() + n > max_file_size)
      return Status::failure("file too large for a language library", path);
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  // A zero-byte fread ends the loop both at end of file and on an error; ferror tells the two
  // apart.
  if (std::ferror(f.get())) return Status::failure("cannot read the file", path);
  Status s = parse(bytes, out);
  // parse knows no path, so its failure gets the path attached here.
  if (!s) s.file = path;
  return s;
}

std::optional<std::string> PeResources::string(std::uint32_t id) const {
  // String tables hold 16 strings per block, stored under resource name id / 16 + 1: id 35 is in
  // block 3 at position 3.
  const auto it = string_blocks_.find(id / 16 + 1);
  if (it == string_blocks_.end()) return std::nullopt;
  const Bytes block{
      std::span<const std::uint8_t>(image_).subspan(it->second.offset, it->second.size)};
  std::size_t at = 0;
  // Each entry is a 16-bit length in UTF-16 units followed by that many units; earlier entries are
  // skipped by their lengths, and a length running past the block ends the search with nullopt.
  for (std::uint32_t k = 0;; ++k) {
    std::uint32_t length = 0;
    if (!block.u16(at, length) || !block.has(at + 2, static_cast<std::size_t>(length) * 2))
      return std::nullopt;
    if (k == id % 16) {
      // An empty string reads as absent.
      if (length == 0) return std::nullopt;
      std::string text;
      text.reserve(length);
      for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t unit = 0;
        block.u16(at + 2 + i * 2, unit);
        // A high surrogate followed by a low one joins into one code point: 0xD83D then 0xDE00
        // give 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length) {
          std::uint32_t low = 0;
          block.u16(at + 4 + i * 2, low);
          if (low >= 0xDC00 && low < 0xE000) {
            append_utf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
            continue;
          }
        }
        // Any surrogate left unpaired becomes U+FFFD.
        append_utf8(text, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
      }
      return text;
    }
    at += 2 + static_cast<std::size_t>(length) * 2;
  }
}

std::optional<std::span<const std::uint8_t>> PeResources::bitmap(std::uint32_t id) const {
  const auto it = bitmaps_.find(id);
  if (it == bitmaps_.end()) return std::nullopt;
  // The range was checked by map_rva against these same bytes, so the subspan stays in bounds.
  return std::span<const std::uint8_t>(image_).subspan(it->second.offset, it->second.size);
}

// Prefixes a 14-byte file header to a DIB: "BM", the total size at 2 and the pixel data offset at
// 10, with bytes 6 to 9 left zero by the vector; an unreadable header or a colour table past the
// end gives an empty vector.
std::vector<std::uint8_t> bmp_file_from_dib(std::span<const std::uint8_t> dib) {
  const Bytes b{dib};
  std::uint32_t header = 0, bit_count = 0, compression = 0, used = 0;
  if (!b.u32(0, header) || header < 40 || !b.has(0, header) || !b.u16(14, bit_count) ||
      !b.u32(16, compression) || !b.u32(32, used)) {
    return {};
  }
  // With used 0 and at most 8 bits per pixel the table has 2^bit_count entries: an 8-bit DIB with
  // a 40-byte header puts pixels at 14 + 40 + 1024 = 1078.
  std::uint64_t colours = used;
  if (colours == 0 && bit_count <= 8) colours = std::uint64_t{1} << bit_count;
  std::uint64_t table = colours * 4;
  if (compression == 3 && header == 40) table += 12;  // BI_BITFIELDS masks follow the header
  const std::uint64_t pixels_at = 14 + static_cast<std::uint64_t>(header) + table;
  // header <= dib.size() is known from the has check above, so the subtraction cannot wrap.
  if (table > dib.size() - header) return {};
  std::vector<std::uint8_t> out(14 + dib.size());
  const auto put32 = [&](std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 4; ++i)
      out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, out.size());
  put32(10, pixels_at);
  std::copy(dib.begin(), dib.end(), out.begin() + 14);
  return out;
}

namespace {

// Bytes of the colour table and bit-field masks between the header and the pixels.
std::uint64_t colour_table_bytes(std::uint32_t header, std::uint32_t bit_count,
                                 std::uint32_t compression, std::uint32_t used) {
  std::uint64_t colours = used;
  if (colours == 0 && bit_count <= 8) colours = std::uint64_t{1} << bit_count;
  std::uint64_t table = colours * 4;
  if (compression == 3 && header == 40) table += 12;  // BI_BITFIELDS masks follow the header
  return table;
}

}  // namespace

// Accepts a DIB only when its bit depth and compression are known and the bytes after the header
// and colour table can hold its rows; yields the width and row count.
std::optional<DibSize> dib_size(std::span<const std::uint8_t> dib) {
  const Bytes b{dib};
  std::uint32_t header = 0, width = 0, height = 0, bit_count = 0, compression = 0, used = 0;
  if (!b.u32(0, header) || header < 40 || !b.has(0, header) || !b.u32(4, width) ||
      !b.u32(8, height) || !b.u16(14, bit_count) || !b.u32(16, compression) || !b.u32(32, used))
    return std::nullopt;
  // The fields are read unsigned and reinterpreted as signed, so a negative height marks top-down
  // rows.
  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  // Rows run bottom-up for a positive height, top-down for a negative one.
  const std::int64_t rows = h < 0 ? -static_cast<std::int64_t>(h) : h;
  // A height of INT32_MIN gives 2^31 rows and is refused, so the row count fits an int.
  if (w <= 0 || rows == 0 || rows > INT32_MAX) return std::nullopt;
  switch (bit_count) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return std::nullopt;
  }
  const std::uint64_t table = colour_table_bytes(header, bit_count, compression, used);
  if (table > dib.size() - header) return std::nullopt;
  const std::uint64_t pixels = dib.size() - header - table;
  // Run-length data (compression 1 at 8 bits, 2 at 4 bits) has no size derivable from the width,
  // so only two bytes are required.
  const bool rle = (compression == 1 && bit_count == 8) || (compression == 2 && bit_count == 4);
  if (rle) {
    if (h < 0 || pixels < 2) return std::nullopt;  // run-length rows run bottom-up only
  } else if (compression == 0 || compression == 3 || compression == 6) {
    // Rows are padded to 4 bytes: 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32 bytes per
    // row.
    const std::uint64_t stride = (static_cast<std::uint64_t>(w) * bit_count + 31) / 32 * 4;
    // Dividing instead of multiplying rows by stride avoids overflow; bytes beyond the last row
    // are allowed.
    if (pixels / stride < static_cast<std::uint64_t>(rows)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return DibSize{w, static_cast<int>(rows)};
}

}  // namespace trx
