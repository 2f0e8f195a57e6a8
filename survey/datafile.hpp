// Native data files: the one entry that reads any of them into the data model, the small
// interface every native format's reader implements, and what a save writes.
//
// A reader parses a whole file into scratch (DataFileContent) without touching the model;
// only a file that parsed completely is handed to the model, so a damaged file adds nothing.
// Which reader serves a file is decided by its name: a name whose last non-blank character
// is 'b' or 'B' is a binary file (*.trxb), every other name a text file (*.trx, *.RHM).
//
// Thread rule: the functions touch only their arguments; the data model belongs to one thread.
// Failure: a Status with the reason, the file and (for text files) the line; nothing throws.
#pragma once

#include <cstdint>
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

// Reads one native format. Implementations are stateless and safe on any thread.
class DataFileReader {
public:
    virtual ~DataFileReader() = default;
    // Reads the named file into content (cleared first). On failure content is left empty.
    virtual Status load(const std::string& file_name, DataFileContent& content) const = 0;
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

// Reads a native data file, chosen by its name, into the model. Adds everything or nothing;
// added (optional) receives the number of readings added (0 on failure).
Status read_data_file(const std::string& file_name, T_TRXDATA& data, std::int64_t* added = nullptr);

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

// Reads a whole file into bytes (binary mode). Failure names the file and the system's reason.
Status load_file_bytes(const std::string& file_name, std::string& bytes);

}  // namespace trx
