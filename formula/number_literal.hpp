#pragma once
// Locale-free reading of one real-number literal as free-form input writes it: optional sign,
// digits with at most one decimal point (at least one digit), and an optional exponent
// introduced by e, E, d or D (d counts as e) with an optional sign and at least one digit.
//
// Pure function, thread-safe. Never uses strtod (its decimal point follows LC_NUMERIC).
// A literal too small for a double reads as zero. Failure is the return value: false for a
// malformed literal or one too large for a double; `value` is then left unchanged.

#include <string_view>

namespace trx {

bool parse_real_literal(std::string_view literal, double& value);

}  // namespace trx
