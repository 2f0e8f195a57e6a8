// Native data files: choice of reader by name, whole-file loading, handing content to the model.
#include "survey/datafile.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "survey/binaryfile.hpp"
#include "survey/textfile.hpp"

namespace trx {
namespace {

// Record counts of every line of both lists, to take back a partly applied add.
struct ModelMark {
    std::int32_t survey_count = 0;
    std::int32_t base_count = 0;
    std::vector<std::int32_t> survey_records;
    std::vector<std::int32_t> base_records;

    explicit ModelMark(const T_TRXDATA& data)
        : survey_count(data.survey_count()), base_count(data.base_count()) {
        for (const auto& line : data.survey_lines()) survey_records.push_back(line->record_count());
        for (const auto& line : data.base_lines()) base_records.push_back(line->record_count());
    }

    // Deletes the lines made since the mark and cuts the older ones back to their counts.
    void restore(T_TRXDATA& data) const {
        while (data.survey_count() > survey_count) data.delete_line(data.survey_lines().back()->tree_id);
        while (data.base_count() > base_count) data.delete_line(data.base_lines().back()->tree_id);
        auto cut = [&](const T_TRXDATA::LineList& list, const std::vector<std::int32_t>& counts) {
            for (std::size_t i = 0; i < list.size() && i < counts.size(); ++i) {
                ST_TRX_LINE& line = *list[i];
                if (line.has_records() && line.record_count() != counts[i]) {
                    line.records->resize(static_cast<std::size_t>(counts[i]));
                    data.update_line_label(line);
                }
            }
        };
        cut(data.survey_lines(), survey_records);
        cut(data.base_lines(), base_records);
    }
};

}  // namespace

std::int64_t DataFileContent::reading_count() const noexcept {
    std::int64_t n = static_cast<std::int64_t>(records.size());
    for (const StoredLine& s : lines) n += s.line.record_count();
    return n;
}

bool is_binary_data_file_name(std::string_view file_name) noexcept {
    const std::size_t last = file_name.find_last_not_of(' ');
    return last != std::string_view::npos && (file_name[last] == 'b' || file_name[last] == 'B');
}

const DataFileReader& data_file_reader(std::string_view file_name) {
    static const TextDataFileReader text;
    static const BinaryDataFileReader binary;
    if (is_binary_data_file_name(file_name)) return binary;
    return text;
}

Status add_to_model(const DataFileContent& content, T_TRXDATA& data, const std::string& file_name,
                    std::int64_t* added) {
    if (added != nullptr) *added = 0;
    const Status out_of_memory = Status::failure("not enough memory to add the readings", file_name);
    if (content.lines.empty()) {
        if (!data.add_records(content.records)) return out_of_memory;
    } else {
        try {
            const ModelMark mark(data);
            if (!data.add_records(content.records)) return out_of_memory;
            for (const StoredLine& s : content.lines) {
                if (s.line.record_count() <= 0) continue;
                const std::span<const ST_TRX_RECORD> records(*s.line.records);
                // A stored survey line joins the line its readings name, as a new line would.
                const bool ok = s.base ? data.add_base_line(s.line.date, records)
                                       : data.add_survey_line(records.front().Line, records);
                if (!ok) {
                    mark.restore(data);
                    return out_of_memory;
                }
            }
        } catch (const std::bad_alloc&) {
            return out_of_memory;
        }
    }
    if (added != nullptr) *added = content.reading_count();
    return Status::success();
}

Status read_data_file(const std::string& file_name, T_TRXDATA& data, std::int64_t* added) {
    if (added != nullptr) *added = 0;
    DataFileContent content;
    Status st = data_file_reader(file_name).load(file_name, content);
    if (!st.ok()) return st;
    return add_to_model(content, data, file_name, added);
}

SaveSelection SaveSelection::all(const T_TRXDATA& data) {
    SaveSelection s;
    s.survey = true;
    s.base = true;
    s.survey_lines.assign(data.survey_lines().size(), true);
    s.base_lines.assign(data.base_lines().size(), true);
    return s;
}

bool SaveSelection::selected(bool base_list, std::size_t index) const noexcept {
    const std::vector<bool>& flags = base_list ? base_lines : survey_lines;
    return (base_list ? base : survey) && index < flags.size() && flags[index];
}

Status load_file_bytes(const std::string& file_name, std::string& bytes) {
    bytes.clear();
    std::error_code ec;
    if (std::filesystem::is_directory(file_name, ec)) return Status::failure("cannot be read: it is a folder", file_name);
    std::FILE* f = std::fopen(file_name.c_str(), "rb");
    if (f == nullptr) {
        return Status::failure("cannot be opened: " + std::generic_category().message(errno), file_name);
    }
    Status st;
    try {
        // Read straight into the result: as many bytes as the file had when opened, then
        // whatever it grew by since.
        const auto size = std::filesystem::file_size(file_name, ec);
        std::size_t have = 0;
        if (!ec && size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            have = std::fread(bytes.data(), 1, bytes.size(), f);
            bytes.resize(have);
        }
        if (ec || have == static_cast<std::size_t>(size)) {
            char buffer[1 << 16];
            for (;;) {
                const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
                bytes.append(buffer, n);
                if (n < sizeof buffer) break;
            }
        }
        if (std::ferror(f) != 0) {
            st = Status::failure("cannot be read: " + std::generic_category().message(errno), file_name);
        }
    } catch (const std::bad_alloc&) {
        st = Status::failure("not enough memory to read the file", file_name);
    }
    std::fclose(f);
    if (!st.ok()) {
        bytes.clear();
        bytes.shrink_to_fit();
    }
    return st;
}

}  // namespace trx
