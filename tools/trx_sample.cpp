// trx-sample FILE: writes the generated sample survey to FILE as a text data file.
// An argument beginning with "-" ("--help", "-h", a mistyped option) prints the usage and
// writes nothing; a file whose name begins with "-" is named as "./-name".
#include "tools/sample_survey.hpp"

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* usage =
    "usage: trx-sample FILE\n"
    "Writes the generated sample survey to FILE as a TRX-Flux text data file (*.trx).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    std::fputs(usage, stderr);
    return 2;
  }
  const trx::Status st = trx::write_sample_survey(argv[1]);
  if (!st.ok()) {
    std::fprintf(stderr, "trx-sample: %s\n", st.message().c_str());
    return 1;
  }
  return 0;
}
