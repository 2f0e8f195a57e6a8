// Speed of the instrument imports.
//   instrument_imports_bench --generate DIR : writes DIR/card_10k.trn, DIR/card_100k.trn (SD
//       card images of 10^4 and 10^5 readings), DIR/stream_{20k,100k,1m}.ndx (stream files of
//       2*10^4, 10^5, 10^6 records) and DIR/fpc_100/, DIR/fpc_1000/ (that many *.fpc files)
//   TRX_BENCH_DIR=DIR instrument_imports_bench [benchmark flags] : imports them into a fresh
//       data model (SD card: count + import; stream: import, and a preview of 9999 rows; DVX:
//       the whole folder into one line)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "survey/dvximport.hpp"
#include "survey/tarncard.hpp"
#include "survey/tarncsreader.hpp"

namespace {

// Builds the path of a generated input by joining the TRX_BENCH_DIR folder (or "." when the
// variable is unset) and the name with a slash, so "card_10k.trn" becomes "DIR/card_10k.trn" or
// "./card_10k.trn".
std::string input(const std::string& name) {
  const char* dir = std::getenv("TRX_BENCH_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

// Overwrites sizeof(T) bytes of s from position at with v's bytes in reversed memory order, which
// puts the most significant byte first on a little-endian host; s must already reach at +
// sizeof(T), since operator[] does not grow the string.
template <class T>
void put_be(std::string& s, std::size_t at, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  for (std::size_t i = 0; i < sizeof(T); ++i) s[at + i] = static_cast<char>(b[sizeof(T) - 1 - i]);
}
// Unlike put_be, this grows the string and keeps v's bytes in host memory order.
template <class T>
void put_le(std::string& s, T v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// Creates or truncates the file and reports whether the stream is still good after the write, so a
// failed open also returns false.
bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// n readings, one "SPTH" block of 1024 bytes each, a second apart.
std::string card(long n) {
  // Sizing the image to n blocks of zero bytes up front lets every put_be below write in place and
  // leaves each unwritten byte of a block zero.
  std::string s(static_cast<std::size_t>(n) * 1024, '\0');
  for (long i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 1024;
    s.replace(at, 4, "SPTH");
    put_be<std::int16_t>(s, at + 4, 1000);
    s[at + 43] = 50;
    const std::string coordinates = "3958.1234 N 11630.1234 E";
    s.replace(at + 44, coordinates.size(), coordinates);
    s[at + 110] = 1;
    put_be<std::int32_t>(s, at + 120, 1000);
    put_be<std::int64_t>(s, at + 140, 500);
    put_be<double>(s, at + 248, 47850.0 + std::sin(0.01 * static_cast<double>(i)));
    put_be<std::int32_t>(s, at + 360, 1 | 1 << 10);
    // The explicit length of 6 keeps the terminating NUL, which the plain literal constructor
    // would stop before.
    s.replace(at + 476, 6, std::string("512.5\0", 6));
    s[at + 530] = 8;
    put_be<double>(s, at + 544, 0.02);
    // The reading index is split in two, so i = 12345 stores 12 and 345.
    put_be<std::int32_t>(s, at + 560, static_cast<std::int32_t>(i / 1000));
    put_be<std::int32_t>(s, at + 564, static_cast<std::int32_t>(i % 1000));
    // t counts seconds from 36000, one per reading: i = 0 gives hour 10, minute 0, second 0 on day
    // 1 + 0 = 1, and the year stays 2019 while t is below 86400 * 28, which holds for both
    // generated cards.
    const long t = 36000 + i;
    put_be<std::int16_t>(s, at + 580, static_cast<std::int16_t>(2019 + t / (86400L * 28)));
    s[at + 582] = 3;
    s[at + 583] = static_cast<char>(1 + t / 86400 % 28);
    s[at + 584] = static_cast<char>(t / 3600 % 24);
    s[at + 585] = static_cast<char>(t / 60 % 60);
    s[at + 586] = static_cast<char>(t % 60);
  }
  return s;
}

std::string stream(long n) {
  // The 512-byte header is zero except the fields copied in below, which are written in host byte
  // order.
  std::string s(512, '\0');
  s.replace(0, 4, "VRQ>");
  std::int16_t one = 1;
  std::memcpy(s.data() + 8, &one, 2);
  std::int32_t rate = 1000;
  std::memcpy(s.data() + 66, &rate, 4);
  std::int16_t end = 2;
  std::memcpy(s.data() + 510, &end, 2);
  // Each record appends 2 + 6 + 1 + 3 + 4 + 4 + 4 + 4 = 28 bytes, so this reserve covers the whole
  // file in one allocation.
  s.reserve(512 + static_cast<std::size_t>(n) * 28);
  for (long i = 0; i < n; ++i) {
    // Records come in groups of 1000: k = 0 gets type 98 and a value that rises by one per group,
    // k = 1 to 6 get types 12 to 17, the rest type 0 and value 4000; i = 2003 gives k = 3, type
    // 14, value 4000.
    const int k = static_cast<int>(i % 1000);
    const std::int8_t type = k == 0 ? 98 : (k <= 6 ? static_cast<std::int8_t>(11 + k) : 0);
    const std::int32_t value = k == 0 ? static_cast<std::int32_t>(1577836800 + i / 1000) : 4000;
    put_le<std::int16_t>(s, 0x55AA);
    s.append(6, '\0');
    put_le(s, type);
    s.append(3, '\0');
    put_le(s, value);
    put_le<std::int32_t>(s, 100000 + k);
    put_le<std::int32_t>(s, 1750);
    put_le<std::int32_t>(s, 1000);
  }
  return s;
}

// Each file holds four header lines and 200 sample rows, with X depending on the file index so the
// files differ; i = 0, k = 1 gives "1 30001.25 -12001.5 35001.75".
std::string fpc(long i) {
  std::string s = "DVX measurement\nComponents: Rectangular\nRange 100000\nSample  X  Y  Z\n";
  for (int k = 1; k <= 200; ++k) {
    s += std::to_string(k) + " " + std::to_string(30000 + (i + k) % 17) + ".25 " +
         std::to_string(-12000 - k % 5) + ".5 " + std::to_string(35000 + k % 3) + ".75\n";
  }
  return s;
}

int generate(const std::string& dir) {
  // The && chain stops at the first failed write, leaving the later files unwritten.
  bool ok = write_file(dir + "/card_10k.trn", card(10000)) &&
            write_file(dir + "/card_100k.trn", card(100000)) &&
            write_file(dir + "/stream_20k.ndx", stream(20000)) &&
            write_file(dir + "/stream_100k.ndx", stream(100000)) &&
            write_file(dir + "/stream_1m.ndx", stream(1000000));
  for (const long n : {100L, 1000L}) {
    const std::string folder = dir + "/fpc_" + std::to_string(n);
    std::filesystem::create_directories(folder);
    for (long i = 0; i < n; ++i)
      ok = ok && write_file(folder + "/s" + std::to_string(100000 + i) + ".fpc", fpc(i));
  }
  // Becomes the process exit status through main.
  return ok ? 0 : 1;
}

// Builds a fresh settings object for each import, setting only the ellipsoid flag and flattening
// and leaving the rest at their defaults.
trx::ProjectionSettings projection() {
  trx::ProjectionSettings p;
  p.has_ellipsoid = true;
  p.flattening = 1 / 298.257223563;
  return p;
}

// Each iteration counts the card's readings and then imports them into a fresh model, so the
// counting pass is timed along with the import.
void BM_TrnImport(benchmark::State& state, const char* name) {
  const std::string path = input(name);
  for (auto _ : state) {
    std::int64_t count = 0;
    if (!trx::count_tarn_file(path, count).ok()) {
      state.SkipWithError("cannot read the card");
      return;
    }
    trx::T_TRXDATA data;
    trx::TarnTiming timing;
    std::int64_t added = 0;
    const trx::Status st =
        trx::import_tarn_files({{path, count}}, timing, projection(), data, &added);
    // The import must take exactly the counted number of readings; returning right after
    // SkipWithError leaves the timing loop as the library requires.
    if (!st.ok() || added != count) {
      state.SkipWithError(st.message().c_str());
      return;
    }
    benchmark::DoNotOptimize(data.survey_count());
  }
}
// Fixed iteration counts keep each repetition to a set number of full imports instead of letting
// the library pick how many.
BENCHMARK_CAPTURE(BM_TrnImport, 10k, "card_10k.trn")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_TrnImport, 100k, "card_100k.trn")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3);

// The record count is taken inside the timed loop and passed along with the path unchecked; only
// the import status decides success.
void BM_NdxImport(benchmark::State& state, const char* name) {
  const std::string path = input(name);
  for (auto _ : state) {
    const std::int64_t count = trx::count_stream_records(path);
    trx::T_TRXDATA data;
    trx::StreamImportReport report;
    const trx::Status st = trx::import_stream_files({{path, count}}, 8, projection(), data, report);
    if (!st.ok()) {
      state.SkipWithError(st.message().c_str());
      return;
    }
    benchmark::DoNotOptimize(data.base_count());
  }
}
BENCHMARK_CAPTURE(BM_NdxImport, 100k, "stream_100k.ndx")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_NdxImport, 1m, "stream_1m.ndx")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3);

// The preview reads batches until 9999 rows are shown.
void BM_NdxPreview(benchmark::State& state, const char* name) {
  const std::string path = input(name);
  // Kept outside the loop so the batch vector's storage is reused across iterations.
  std::vector<trx::ST_TRX_RECORD> batch;
  for (auto _ : state) {
    trx::T_TARNCSREADER reader;
    if (!reader.open_stream(path) || reader.read_stream_header(true) < 1) {
      state.SkipWithError("cannot open the stream file");
      return;
    }
    std::int64_t rows = 0;
    // Reading stops once at least 9999 rows are counted or no batch comes back, so rows can pass
    // 9999 by up to one batch.
    while (rows < 9999 && reader.read_stream_records(batch, 8) > 0)
      rows += static_cast<std::int64_t>(batch.size());
    benchmark::DoNotOptimize(rows);
  }
}
// No iteration count is set here, so the library chooses how many previews to run.
BENCHMARK_CAPTURE(BM_NdxPreview, 20k, "stream_20k.ndx")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_NdxPreview, 1m, "stream_1m.ndx")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);

void BM_FpcImport(benchmark::State& state, const char* name) {
  const std::string folder = input(name);
  // The folder is listed once outside the timing, so only the import itself is measured.
  const std::vector<std::string> names = trx::list_fpc_files(folder);
  for (auto _ : state) {
    trx::T_TRXDATA data;
    trx::DvxImportResult result;
    const trx::Status st = trx::DvxImport::run(folder, names, 12, data, result);
    // Success needs every listed file imported.
    if (!st.ok() || result.imported != static_cast<std::int32_t>(names.size())) {
      state.SkipWithError("import failed");
      return;
    }
    benchmark::DoNotOptimize(data.survey_count());
  }
}
BENCHMARK_CAPTURE(BM_FpcImport, 100, "fpc_100")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_FpcImport, 1000, "fpc_1000")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // Exactly "--generate DIR" writes the inputs and returns generate's status without running any
  // benchmark; otherwise the arguments go to the benchmark library.
  if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) return generate(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
