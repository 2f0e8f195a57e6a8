// Native data files: the one entry that reads any of them into the data model, the small
// interface every native format's reader implements, and what a save writes.
//
// A damaged file adds nothing: the binary reader parses the whole file into scratch
// (DataFileContent) before the model sees it; the text reader hands its rows to the model in
// batches and takes them back (ModelCheckpoint) when a later line fails.
// Which reader serves a file is decided by its name: a name whose last non-blank character
// is 'b' or 'B' is a binary file (*.trxb), every other name a text file (*.trx, *.RHM).
//
// Thread rule: the functions touch only their arguments; the data model belongs to one thread.
// Failure: a Status with the reason, the file and (for text files) the line; nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"
#include "survey/trxdata.hpp"
#include "survey/typedef.hpp"

namespace trx {

// One line as a binary file stores it, with the section it was found in.
struct StoredLine {
  bool base = false;  // found under "[A-DATA]" (base-station section), else survey section
  ST_TRX_LINE line;   // number, kind and date as stored; records always present
};

// What a native data file holds, ready for the data model. A text file gives rows (filed into
// lines by add_records); a binary file gives whole lines in file order.
struct DataFileContent {
  std::vector<ST_TRX_RECORD> records;
  std::vector<StoredLine> lines;

  // Number of readings held.
  std::int64_t reading_count() const noexcept;
  void clear() noexcept {
    records.clear();
    lines.clear();
  }
};

// Reads one native format into the data model. Implementations are stateless and safe on any
// thread (the model belongs to the caller's thread).
class DataFileReader {
public:
  virtual ~DataFileReader() = default;
  // Reads the named file into the model: all of it, or nothing when it fails. added
  // (optional) receives the number of readings added (0 on failure).
  virtual Status read(const std::string& file_name, T_TRXDATA& data, std::int64_t* added) const = 0;
};

// The record counts of every line of a model, to take back a read that fails part way.
class ModelCheckpoint final {
public:
  // Takes the counts (may throw std::bad_alloc before anything changed).
  explicit ModelCheckpoint(const T_TRXDATA& data);

  // Deletes the lines made since the checkpoint and cuts older lines back to their counts.
  // The model's id counters stay advanced (an id is never given twice).
  void restore(T_TRXDATA& data) const;

  // Calls f(record) for every record added since the checkpoint.
  template <typename F>
  void for_each_added(const T_TRXDATA& data, F&& f) const {
    visit(data.survey_lines(), survey_records_, f);
    visit(data.base_lines(), base_records_, f);
  }

private:
  template <typename F>
  static void visit(const T_TRXDATA::LineList& list, const std::vector<std::int32_t>& counts,
                    F& f) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i]->has_records()) continue;
      auto& records = *list[i]->records;
      const std::size_t from = i < counts.size() ? static_cast<std::size_t>(counts[i]) : 0;
      for (std::size_t k = from; k < records.size(); ++k) f(records[k]);
    }
  }

  std::vector<std::int32_t> survey_records_;
  std::vector<std::int32_t> base_records_;
};

// True when the name's last non-blank character is 'b' or 'B' (a binary data file).
bool is_binary_data_file_name(std::string_view file_name) noexcept;

// The reader for a file name (binary or text, see is_binary_data_file_name).
const DataFileReader& data_file_reader(std::string_view file_name);

// Hands content to the model: the rows through add_records, the lines each through
// add_survey_line (with the Line of its first record) or add_base_line (with its stored date),
// in file order. All or nothing: when memory runs out, what this call added is taken back
// (the model's id counters stay advanced). added (optional) receives the readings added.
Status add_to_model(const DataFileContent& content, T_TRXDATA& data, const std::string& file_name,
                    std::int64_t* added = nullptr);
// The same, giving each stored line's record array to the new line the model makes for it
// instead of copying it (content is spent afterwards, whatever the result).
Status add_to_model(DataFileContent&& content, T_TRXDATA& data, const std::string& file_name,
                    std::int64_t* added = nullptr);

// Reads a native data file, chosen by its name, into the model. Adds everything or nothing;
// added (optional) receives the number of readings added (0 on failure).
Status read_data_file(const std::string& file_name, T_TRXDATA& data, std::int64_t* added = nullptr);

// Asked by a save between blocks of about a megabyte (and before it replaces the file); false
// stops it: the temporary file is removed, the old file stays as it was, and the save returns
// save_cancelled(). An empty one never stops.
using SaveGoOn = std::function<bool()>;
Status save_cancelled(const std::string& file_name);

// Which lines a save writes: whole lists by flag, and within a written list a flag per line
// by its 1-based position minus one (a line without a flag is not written).
struct SaveSelection {
  bool survey = false;
  bool base = false;
  std::vector<bool> survey_lines;
  std::vector<bool> base_lines;

  // Every line of both lists.
  static SaveSelection all(const T_TRXDATA& data);
  // True when the line at the 0-based index of the list is written.
  bool selected(bool base_list, std::size_t index) const noexcept;
};

}  // namespace trx
