// Native data files: choice of reader by name, handing content to the model, taking it back.
#include "survey/datafile.hpp"

#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "survey/binaryfile.hpp"
#include "survey/textfile.hpp"

namespace trx {

ModelCheckpoint::ModelCheckpoint(const T_TRXDATA& data) {
  survey_records_.reserve(data.survey_lines().size());
  base_records_.reserve(data.base_lines().size());
  for (const auto& line : data.survey_lines()) survey_records_.push_back(line->record_count());
  for (const auto& line : data.base_lines()) base_records_.push_back(line->record_count());
}

void ModelCheckpoint::restore(T_TRXDATA& data) const {
  // The new lines go in one pass: taking back a read costs about what the read cost.
  data.remove_lines_after(static_cast<std::int32_t>(survey_records_.size()),
                          static_cast<std::int32_t>(base_records_.size()));
  auto cut = [&](const T_TRXDATA::LineList& list, const std::vector<std::int32_t>& counts) {
    for (std::size_t i = 0; i < list.size() && i < counts.size(); ++i) {
      ST_TRX_LINE& line = *list[i];
      if (line.has_records() && line.record_count() != counts[i]) {
        line.records->resize(static_cast<std::size_t>(counts[i]));
        data.update_line_label(line);
      }
    }
  };
  cut(data.survey_lines(), survey_records_);
  cut(data.base_lines(), base_records_);
}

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

namespace {

// Hands the content to the model; with Content a non-const DataFileContent, each stored line
// gives its record array away to the line the model makes for it.
template <typename Content>
Status add_content(Content& content, T_TRXDATA& data, const std::string& file_name,
                   std::int64_t* added) {
  if (added != nullptr) *added = 0;
  const std::int64_t readings = content.reading_count();
  const Status out_of_memory = Status::failure("not enough memory to add the readings", file_name);
  if (content.lines.empty()) {
    if (!data.add_records(content.records)) return out_of_memory;
  } else {
    try {
      const ModelCheckpoint mark(data);
      if (!data.add_records(content.records)) return out_of_memory;
      for (auto& s : content.lines) {
        if (s.line.record_count() <= 0) continue;
        auto& records = *s.line.records;
        // A stored survey line joins the line its readings name, as a new line would.
        const std::int32_t number = records.front().Line;
        bool ok = false;
        if constexpr (std::is_const_v<Content>) {
          ok = s.base ? data.add_base_line(s.line.date, std::span(records))
                      : data.add_survey_line(number, std::span(records));
        } else {
          ok = s.base ? data.adopt_base_line(s.line.date, std::move(records))
                      : data.adopt_survey_line(number, std::move(records));
        }
        if (!ok) {
          mark.restore(data);
          return out_of_memory;
        }
      }
    } catch (const std::bad_alloc&) {
      return out_of_memory;
    }
  }
  if (added != nullptr) *added = readings;
  return Status::success();
}

}  // namespace

Status add_to_model(const DataFileContent& content, T_TRXDATA& data, const std::string& file_name,
                    std::int64_t* added) {
  return add_content(content, data, file_name, added);
}

Status add_to_model(DataFileContent&& content, T_TRXDATA& data, const std::string& file_name,
                    std::int64_t* added) {
  return add_content(content, data, file_name, added);
}

Status read_data_file(const std::string& file_name, T_TRXDATA& data, std::int64_t* added) {
  if (added != nullptr) *added = 0;
  try {
    return data_file_reader(file_name).read(file_name, data, added);
  } catch (const std::bad_alloc&) {
    // Memory ran out even for the message; the readers have already taken back what they
    // added. A short reason needs no allocation.
    Status st;
    st.reason = "out of memory";
    try {
      st.file = file_name;
    } catch (const std::bad_alloc&) {}
    return st;
  }
}

Status save_cancelled(const std::string& file_name) {
  return Status::failure("the save was cancelled; the file was not changed", file_name);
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

}  // namespace trx
