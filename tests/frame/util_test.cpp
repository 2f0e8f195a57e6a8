#include "frame/util.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct FieldCase {
  std::string text;
  int plain;        // empty fields not counted
  int with_empty;   // empty fields counted
};

TEST(CountFields, Table) {
  const FieldCase cases[] = {
      {"", 0, 0},
      {"  ", 0, 0},
      {"M Date Time", 3, 3},
      {"a b  c", 3, 3},
      {"a\tb\t\tc", 3, 3},
      {" \ta ", 1, 1},
      {"a,'b c',d", 3, 3},
      {"1,'a, b',3", 3, 3},
      {"x,,y", 2, 3},
      {"x, \t,y", 2, 3},
      {"x,,,y", 2, 4},
      {",x", 1, 1},           // a leading comma counts nothing
      {"x,", 1, 1},           // nor a trailing one
      {",,x", 1, 2},
      {"x,,", 1, 2},
      {"x , y", 2, 2},
      {"\"a ' b c", 3, 3},   // the apostrophe closes the double quote
      {"'a \" b c", 3, 3},    // and the double quote closes the apostrophe
      {"'a b c", 1, 1},       // an open quote runs to the end
      {"'a','b'", 2, 2},
      {"ab'c d'", 1, 1},      // a quote inside a field does not start another
      {"a b\0c d"s, 2, 2},    // NUL ends the text
      {"\0a b"s, 0, 0},
      {"a b   \r\n", 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trx::count_fields(c.text), c.plain) << '[' << c.text << ']';
    EXPECT_EQ(trx::count_fields(c.text, true), c.with_empty) << '[' << c.text << "] with empty fields";
  }
}

}  // namespace
