// Small builders and a recording tree sink shared by the data-model tests.
#pragma once

#include "survey/trxdata.hpp"

#include <string>
#include <vector>

namespace trx::test {

inline ST_TRX_RECORD reading(char mode, std::int32_t line, ST_TIME date = ST_TIME{2019, 3, 7},
                             std::int32_t pos = 0, double field = 54322.0) {
  ST_TRX_RECORD r{};
  r.M = mode;
  r.Line = line;
  r.Date = date;
  r.Pos = pos;
  r.Field = field;
  r.Note = 1;
  return r;
}

// Writes every tree call as one text: "insert <root> <id> <label>", "label <id> <label>",
// "delete <id>"; the two roots are written "survey" and "base", any other root as its number.
class RecordingSink final : public TreeSink {
public:
  std::vector<std::string> calls;
  void insert_item(std::int32_t root_id, std::int32_t item_id, std::string_view label) override {
    const std::string root = root_id == TREE_ROOT_SURVEY ? "survey"
                             : root_id == TREE_ROOT_BASE ? "base"
                                                         : std::to_string(root_id);
    calls.push_back("insert " + root + " " + std::to_string(item_id) + " " + std::string(label));
  }
  void set_item_label(std::int32_t item_id, std::string_view label) override {
    calls.push_back("label " + std::to_string(item_id) + " " + std::string(label));
  }
  int delete_item(std::int32_t item_id) override {
    calls.push_back("delete " + std::to_string(item_id));
    return 1;
  }
};

// One text per line of both lists: "<kind> <number> <id> <date y/m/d> <count> <Pos values>".
inline std::vector<std::string> summary(const T_TRXDATA& data) {
  std::vector<std::string> out;
  for (const auto* list : {&data.survey_lines(), &data.base_lines()}) {
    for (const auto& line : *list) {
      std::string s = std::to_string(line->kind) + " " + std::to_string(line->line_number) + " " +
                      std::to_string(line->tree_id) + " " + std::to_string(line->date.year()) +
                      "/" + std::to_string(line->date.month()) + "/" +
                      std::to_string(line->date.day()) + " " +
                      std::to_string(line->record_count()) + " pos";
      if (line->records) {
        for (const auto& r : *line->records) s += " " + std::to_string(r.Pos);
      }
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace trx::test
