// trx-sample FILE: writes the generated sample survey to FILE as a text data file.
#include "tools/sample_survey.hpp"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trx-sample FILE\n");
    return 2;
  }
  const trx::Status st = trx::write_sample_survey(argv[1]);
  if (!st.ok()) {
    std::fprintf(stderr, "trx-sample: %s\n", st.message().c_str());
    return 1;
  }
  return 0;
}
