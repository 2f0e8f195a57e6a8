// Shared pieces of the main-window tests: generated readings, the kit started offscreen with
// the main window's panes, draining the queue, and a prompter that answers from a script.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "tests/kit/test_support.hpp"
#include "survey/typedef.hpp"

namespace trx::test {

// n survey readings of line 10 from the shared line builder: Pos = i, Field = 50000 + i,
// Grad = i / 10, GPS_Z = 100 + i mod 7, Err = (i mod 10) / 10.
std::vector<ST_TRX_RECORD> make_readings(std::int32_t n);

using kit_test::drain;
using kit_test::ScriptedPrompter;

// The main window with tree, sheet and plot panes, as the program lays it out.
class PanesTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  int tree_pane = -1, sheet_pane = -1, plot_pane = -1;
  ScriptedPrompter prompter;
};

}  // namespace trx::test
