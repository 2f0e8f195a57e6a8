// A loadable module for the library-registration test: its registration entry point writes the
// file named by FRELVANE_TEST_REGISTER_MARK.
#include <cstdio>
#include <cstdlib>

extern "C" long DllRegisterServer() {
  if (const char* mark = std::getenv("FRELVANE_TEST_REGISTER_MARK")) {
    if (FILE* f = std::fopen(mark, "w")) std::fclose(f);
  }
  return 0;
}
