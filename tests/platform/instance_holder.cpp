// Test helper: takes the single-instance guard named on its command line, writes '1' when
// another process holds it or '0' when it took it, and keeps it until its input closes.
#include "platform/single_instance.hpp"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const bool other = trx::single_instance_guard(argv[1]);
  std::printf("%c\n", other ? '1' : '0');
  std::fflush(stdout);
  char buf[64];
  while (read(STDIN_FILENO, buf, sizeof buf) > 0) {}
  return 0;
}
