#include "formula/number_literal.hpp"

#include "frame/freeform.hpp"

namespace trx {

// The formula compiler reads its numbers with the free-form reader's literal parser, so a
// number means the same in a formula as in a data file.
bool parse_real_literal(std::string_view literal, double& value) {
  return read_real_literal(literal, value) == RealLiteral::ok;
}

}  // namespace trx
