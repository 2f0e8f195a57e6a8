// Starting a detached program, and the addresses the URL opener refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/launcher.hpp"

namespace fs = std::filesystem;

TEST(Launcher, StartsADetachedProgramWithItsArgumentsUnchanged) {
  const fs::path out =
      fs::temp_directory_path() / ("launch_" + std::to_string(::getpid()) + ".txt");
  fs::remove(out);
  std::string error;
  // The argument with a blank and a semicolon reaches the program as one argument, never a shell.
  ASSERT_TRUE(trx::system_launcher().start_detached(
      "/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", "a b;c", out.string()}, "", &error))
      << error;
  // The program runs detached: its whole output is awaited, long enough for a busy machine.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((!fs::exists(out) || fs::file_size(out) < 5) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "a b;c");
  fs::remove(out);
}

TEST(Launcher, AMissingProgramIsReported) {
  std::string error;
  EXPECT_FALSE(trx::system_launcher().start_detached("/no/such/Frelvane/frelvane", {}, "", &error));
  EXPECT_NE(error.find("/no/such/Frelvane/frelvane"), std::string::npos);
}

TEST(UrlOpener, OnlyWebAddressesAreOpened) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "", "not a url"}) {
    std::string error;
    EXPECT_FALSE(trx::system_url_opener().open_url(url, &error)) << url;
    EXPECT_FALSE(error.empty()) << url;
  }
}
