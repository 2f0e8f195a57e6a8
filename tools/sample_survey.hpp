// Generator of a realistic sample survey: walked survey lines over a buried magnetic dipole
// and a base station recording the diurnal variation.
//
// make_sample_survey is a pure function of its seed (same seed, same records on every
// platform's integer random engine); no files, no global state; safe on any thread. It cannot
// fail except by running out of memory (std::bad_alloc). write_sample_survey saves the survey
// as a text data file and reports failure as a Status.
#pragma once

#include "frame/status.hpp"
#include "survey/typedef.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace trx {

inline constexpr std::uint32_t SAMPLE_SURVEY_SEED = 20190307;

// Records in time order of their sources: first the survey lines, one after another
// (readings every second, zig-zag walk, line numbers 10, 20, ..., mode 'S', every third line
// 'G' with the vertical gradient in nT/m), then the base-station line (mode 'A', one reading
// every 5 s from before the first survey reading to after the last). Total field in nT
// includes the same diurnal curve at both; a few single-reading spikes are mixed in.
std::vector<ST_TRX_RECORD> make_sample_survey(std::uint32_t seed = SAMPLE_SURVEY_SEED);

// Writes the sample survey, every line of both lists, as a text data file (*.trx), atomically.
Status write_sample_survey(const std::string& file_name, std::uint32_t seed = SAMPLE_SURVEY_SEED);

}  // namespace trx
