// Formula compiler: tokenizer, syntax checks, precedence climbing and the stack check.

#include "formula/compiler.hpp"

#include <algorithm>
#include <limits>

#include "formula/number_literal.hpp"
#include "formula/opcodes.hpp"
#include "formula/stackmachine.hpp"

namespace trx {

namespace {

namespace fc = formula_code;

// The default priority of a token: values, names, functions and brackets keep it, so
// parse_operator_level takes them as operands, while an operator carries its table priority and a
// comma 0.
constexpr int32_t max_priority = std::numeric_limits<int32_t>::max();
// Brackets and function calls nest at most this deep; deeper input would only exhaust the
// call stack (the formula dialog's 1024 characters nest at most 512 deep).
constexpr int max_nesting = 1000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// ASCII only; every other byte, including bytes above 127, comes back unchanged.
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_operator_char(char c) {
  return c == '+' || c == '-' || c == '/' || c == '*' || c == '^' || c == '>' || c == '!' ||
         c == '<' || c == '=' || c == '&' || c == '|';
}
// Relies on the comparison codes forming one unbroken run from not_equal to less in FormulaOp; the
// range in is_arithmetic_or_logic relies on the same kind of run.
bool is_comparison(int32_t c) {
  return c >= op_code(FormulaOp::not_equal) && c <= op_code(FormulaOp::less);
}
bool is_arithmetic_or_logic(int32_t c) {
  return c >= op_code(FormulaOp::power) && c <= op_code(FormulaOp::logical_or);
}
bool is_operator(int32_t c) { return c >= fc::first_operator && c <= fc::last_operator; }
bool is_function(int32_t c) { return c >= fc::first_function && c <= fc::last_function; }
// Variable k has code first_variable + k with k from 1, so any code from first_variable on is a
// push.
bool is_push(int32_t c) { return c == fc::push_value || c >= fc::first_variable; }
// Plus and minus are the only operators that may also stand as a leading sign; a 0 is then pushed
// first, so "-x" runs as 0, x, subtract.
bool is_sign(int32_t c) {
  return c == op_code(FormulaOp::add) || c == op_code(FormulaOp::subtract);
}

// cls starts as no_token, which parse_expression ignores, so a token left by a failed read emits
// nothing.
struct Token {
  int32_t cls = fc::no_token;
  double value = 0.0;
  int32_t priority = max_priority;
};

// Compiles one normalised formula text into a program slot.
class Compiler {
public:
  Compiler(FormulaModule& module, const std::vector<std::string>& names,
           ST_FORMULA_PROGRAM& program)
      : module_(module), names_(names), program_(program) {}

  void compile(std::string_view text) {
    int32_t arguments = 0;
    compile_loop(text, arguments);
  }

  // True when a comma was met without a value before or after it.
  bool operand_missing() const { return operand_missing_; }

  // The words of a name list: names in lower case, a bracket suffix checked and dropped.
  static std::vector<std::string> read_names(FormulaModule& module, std::string_view list);

  // Reads a number literal from the front of `rest` (also used for bracket suffixes).
  static double parse_number(FormulaModule& module, std::string_view& rest);

private:
  void fail(std::string_view prefix, std::string_view text = {}) {
    if (module_.last_message() != "OK") return;  // the first error wins: build no text
    std::string m;
    m.reserve(prefix.size() + text.size());
    m.append(prefix).append(text);
    module_.set_last_message(m);
  }

  // position_ counts the codes written, and the arrays grow once a write reaches their last entry,
  // so at least one end code always follows the program. Example: with 10 entries the tenth write
  // grows them to 15 and lands at index 9, leaving entries 10 to 14 as end.
  void emit(int32_t code, double value) {
    ++position_;
    if (position_ >= program_.codes.size()) {
      program_.codes.resize(position_ + 5, fc::end);
      program_.values.resize(position_ + 5, 0.0);
    }
    program_.codes[position_ - 1] = code;
    program_.values[position_ - 1] = value;
  }

  // Reads one token from the front of rest and shortens rest past it, except that an opening
  // bracket is left in place for check_brackets. After an error rest is emptied, so the caller's
  // loop reaches end.
  Token next_token(std::string_view& rest) {
    Token t;
    if (rest.empty()) {
      t.cls = fc::end;
      return t;
    }
    const char c = rest.front();
    if (is_digit(c) || c == '.') {
      t.value = parse_number(module_, rest);
      t.cls = fc::push_value;
      return t;
    }
    if (is_operator_char(c)) {
      std::size_t best = 0, best_length = 0;
      // Longest match: of all operator texts that prefix rest the longest wins; best holds index +
      // 1 so that 0 means no match.
      for (std::size_t i = 0; i < formula_operators.size(); ++i) {
        const auto& op = formula_operators[i];
        if (op.text.size() > best_length && rest.substr(0, op.text.size()) == op.text) {
          best = i + 1;
          best_length = op.text.size();
        }
      }
      if (best == 0) {
        fail("Unknown operator: ", rest);
        rest = {};
        return t;
      }
      t.cls = op_code(formula_operators[best - 1].op);
      t.priority = formula_operators[best - 1].priority;
      rest.remove_prefix(best_length);
      return t;
    }
    if (is_letter(c)) {
      std::size_t best = 0, best_length = 0;
      for (std::size_t i = 0; i < formula_functions.size(); ++i) {
        const auto name = formula_functions[i].name;
        // A function name must be shorter than rest, so text that ends right at a name never
        // matches a function; variable names are then tried, again by longest match.
        if (name.size() < rest.size() && name.size() > best_length &&
            rest.substr(0, name.size()) == name) {
          best = i + 1;
          best_length = name.size();
        }
      }
      if (best != 0) {
        t.cls = op_code(formula_functions[best - 1].op);
        // Drops all but the last character of the matched name, so the next token read starts with
        // that character.
        rest.remove_prefix(best_length - 1);  // the opening bracket stays
        return t;
      }
      for (std::size_t k = 0; k < names_.size(); ++k) {
        const std::string& name = names_[k];
        if (name.size() > best_length && rest.substr(0, name.size()) == name) {
          best = k + 1;
          best_length = name.size();
        }
      }
      if (best != 0) {
        // best is k + 1, so the name at index k gets code first_variable + k + 1; with names
        // {"id", "x"}, "x" becomes 1002.
        t.cls = static_cast<int32_t>(fc::first_variable + best);
        rest.remove_prefix(best_length);
        return t;
      }
      fail("Unknown text: ", rest);
      rest = {};
      return t;
    }
    // Not consumed: check_brackets needs the bracket at the front of rest to know its kind.
    if (c == '(' || c == '[' || c == '{') {
      t.cls = fc::open_bracket;
      return t;
    }
    if (c == ',') {
      t.cls = fc::comma;
      // With priority 0 a comma stops the loop in parse_operator_level for any operator of
      // priority 0 or more and for another comma, so each comma starts a new argument.
      t.priority = 0;
      rest.remove_prefix(1);
      return t;
    }
    // Anything else ends the text; a single stray last character passes silently.
    if (rest.size() >= 2) fail("Unknown input: ", rest);
    rest = {};
    t.cls = fc::end;
    return t;
  }

  // Tokenizes a copy: the text stays, errors are reported as by a real read.
  Token peek_token(std::string_view rest) { return next_token(rest); }

  // An operator that is no sign stands where a value is expected: the stack check reports it
  // as a missing operand even where a surplus value elsewhere would balance the count.
  void check_operand_expected(int32_t next) {
    if (is_operator(next) && !is_sign(next)) operand_missing_ = true;
  }

  // Checks the token that follows previous. After a comparison, codes from not_equal through
  // divide are rejected; after an arithmetic or logic operator every operator is, a sign included.
  // For any other previous code, such as a function, nothing is checked.
  void check_token_sequence(int32_t previous, int32_t next, std::string_view rest) {
    if (previous == fc::comma) {
      check_operand_expected(next);
    } else if (is_comparison(previous)) {
      if (next >= op_code(FormulaOp::not_equal) && next <= op_code(FormulaOp::divide))
        fail("Operator following operator: ", rest);
      else if (next == fc::end)
        fail("Premature end of function");
      else
        check_operand_expected(next);
    } else if (is_arithmetic_or_logic(previous)) {
      if (is_operator(next))
        fail("Operator following operator: ", rest);
      else if (next == fc::end)
        fail("Premature end of function");
    }
  }

  // The contents of the bracket that opens `rest`; the bracket is removed from `rest`.
  std::string_view check_brackets(std::string_view& rest) {
    // One counter per bracket kind; the scan stops where the opener's own count returns to 0, and
    // any other count still nonzero then marks an imbalance. Example: "(a[b)]" stops at ")" with
    // square at 1 and fails.
    int round = 0, square = 0, curly = 0;
    const char open = rest.front();
    std::size_t i = 0;
    bool closed = false;
    for (; i < rest.size(); ++i) {
      switch (rest[i]) {
        case '(':
          ++round;
          break;
        case ')':
          --round;
          break;
        case '[':
          ++square;
          break;
        case ']':
          --square;
          break;
        case '{':
          ++curly;
          break;
        case '}':
          --curly;
          break;
        default:
          break;
      }
      const int own = open == '(' ? round : (open == '[' ? square : curly);
      if (own == 0) {
        closed = true;
        break;
      }
    }
    // When unclosed, everything after the opener counts as contents; the check below then fails
    // anyway, since the opener's own count stays above 0.
    const std::string_view contents = closed ? rest.substr(1, i - 1) : rest.substr(1);
    if (round != 0 || square != 0 || curly != 0) {
      fail("Unbalanced brackets: ", rest);
      rest = {};
    } else if (contents.empty()) {
      fail("Empty brackets encountered: ", rest);
      rest = {};
    } else {
      // i is the closing bracket's index, so i + 1 characters go: opener, contents and closer.
      rest.remove_prefix(i + 1);
    }
    return contents;
  }

  // Compiles one level of text: the whole formula or the contents of one bracket, a function's
  // bracket included. Nested brackets recurse through parse_expression, so nesting_ counts the
  // levels open at once.
  void compile_loop(std::string_view rest, int32_t& arguments) {
    if (nesting_ >= max_nesting) {
      fail("Formula nested too deeply: ", rest);
      return;
    }
    ++nesting_;
    Token t = next_token(rest);
    // The 0 turns the leading sign into a subtraction from 0.
    if (is_sign(t.cls)) emit(fc::push_value, 0.0);
    // A level that opens with any other operator, as "*x", is marked as missing an operand.
    check_operand_expected(t.cls);
    // A comma needs a value on both sides; the stack check cannot see a missing one at the
    // top level, where no function takes the values.
    std::size_t argument_start = position_;
    // Each pass hands one token to parse_expression, which also consumes the operands of any
    // operator it meets; the loop ends with this level's text.
    while (t.cls != fc::end) {
      if (t.cls == fc::comma) {
        // Nothing emitted since the level's start or the last comma means the value before this
        // comma is missing, as in "mod(,2)".
        if (position_ == argument_start) operand_missing_ = true;
        argument_start = position_;
        parse_expression(t, rest, arguments);
        // Nothing emitted after the comma, as in "mod(x,)", also marks a missing operand.
        if (position_ == argument_start) operand_missing_ = true;
      } else {
        parse_expression(t, rest, arguments);
      }
      t = next_token(rest);
    }
    --nesting_;
  }

  // Emits postfix code: a value or variable is pushed at once, an operator only after its
  // right-hand operand, so "a-b-c" gives a, b, subtract, c, subtract.
  void parse_expression(const Token& t, std::string_view& rest, int32_t& arguments) {
    if (t.cls == fc::push_value || t.cls >= fc::first_variable) {
      emit(t.cls, t.value);
    } else if (t.cls == fc::comma) {
      parse_operator_level(rest, t.cls, t.priority, arguments);
      // Each comma adds one to the counter of the enclosing function; a plain bracket passes that
      // same counter on, so commas inside it count there too.
      ++arguments;
    } else if (t.cls == fc::open_bracket) {
      const std::string_view contents = check_brackets(rest);
      compile_loop(contents, arguments);
    } else if (is_operator(t.cls)) {
      parse_operator_level(rest, t.cls, t.priority, arguments);
      emit(t.cls, 0.0);
    } else if (is_function(t.cls)) {
      // The token after a function name is its bracket; its contents are compiled with a counter
      // that starts at 1 for the first argument.
      const Token open = next_token(rest);
      check_token_sequence(t.cls, open.cls, rest);
      int32_t count = 1;
      parse_expression(open, rest, count);
      const FunctionEntry& f = formula_function(t.cls);
      // A function listed with 2 arguments but called with one keeps count at 1 and fails here
      // with its name.
      if (count != f.arguments) fail("Incorrect components for: ", f.name);
      // Emitted after its arguments, in postfix order.
      emit(t.cls, 0.0);
    }
    // no token (12) and end (14) emit nothing
  }

  // Compiles the right-hand side of op: tokens are taken while their priority is above op's, so an
  // operator of equal or lower priority is left to the caller, which groups equal priorities from
  // the left.
  void parse_operator_level(std::string_view& rest, int32_t op, int32_t priority,
                            int32_t& arguments) {
    // Only peeked, so the sequence check sees the next token and the loop can stop without
    // consuming a token of lower priority.
    Token peek = peek_token(rest);
    check_token_sequence(op, peek.cls, rest);
    // After a comma or a comparison a sign starts a new operand, so a 0 is pushed as at the start
    // of a level.
    if ((op == fc::comma || is_comparison(op)) && is_sign(peek.cls)) emit(fc::push_value, 0.0);
    while (peek.cls != fc::end && priority < peek.priority) {
      const Token t = next_token(rest);
      parse_expression(t, rest, arguments);
      peek = peek_token(rest);
    }
  }

  // References to the caller's module, names and program; the Compiler must not outlive them.
  FormulaModule& module_;
  const std::vector<std::string>& names_;
  ST_FORMULA_PROGRAM& program_;
  // Number of codes written; emit writes at position_ - 1 and compile_loop compares it to spot
  // empty arguments.
  std::size_t position_ = 0;
  // Number of compile_loop calls open at once, checked against max_nesting.
  int nesting_ = 0;
  bool operand_missing_ = false;
};

// Takes the longest run that can form a literal: digits and dots, then one exponent letter d or e
// in either case, an optional sign right after it, and exponent digits. Example: "1.5e-3*x" yields
// "1.5e-3" and leaves "*x". Dots before the exponent are not counted; parse_real_literal judges
// the text.
double Compiler::parse_number(FormulaModule& module, std::string_view& rest) {
  bool letter_seen = false, exponent_begun = false;
  std::size_t i = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    if (is_digit(c)) {
      if (letter_seen) {
        letter_seen = false;
        exponent_begun = true;
      }
    } else if (c == 'd' || c == 'e' || c == 'D' || c == 'E') {
      // A second exponent letter, or one after the exponent began, ends the literal.
      if (letter_seen || exponent_begun) break;
      letter_seen = true;
    } else if (c == '.') {
      if (letter_seen || exponent_begun) break;
    } else if (c == '+' || c == '-') {
      // A sign not right after the exponent letter is an operator and ends the literal.
      if (!letter_seen) break;
      letter_seen = false;
      exponent_begun = true;
    } else {
      break;
    }
  }
  const std::string_view literal = rest.substr(0, i);
  rest.remove_prefix(i);
  double value = 0.0;
  // The error is set only while the message is still "OK"; an empty literal gives 0 without a
  // message.
  if (!literal.empty() && !parse_real_literal(literal, value) && module.last_message() == "OK") {
    module.set_last_message(std::string("Not a number: ").append(literal));
  }
  return value;
}

std::vector<std::string> Compiler::read_names(FormulaModule& module, std::string_view list) {
  std::vector<std::string> names;
  std::size_t i = 0;
  // Each pass takes one word. Once 8999 names (last_variable - first_variable) are kept, later
  // words are still split and their suffixes checked but dropped, which keeps every code at or
  // below last_variable.
  while (i < list.size()) {
    while (i < list.size() && (list[i] == ' ' || list[i] == ',')) ++i;
    const std::size_t start = i;
    while (i < list.size() && list[i] != ' ' && list[i] != ',') ++i;
    // Reached only at the end of the list, after trailing separators.
    if (i == start) break;
    std::string word(list.substr(start, i - start));
    std::transform(word.begin(), word.end(), word.begin(), to_lower);
    const std::size_t bracket = word.find('[');
    if (bracket != std::string::npos) {
      // A suffix "[number]" is checked and plays no part in evaluation.
      const std::string_view suffix = std::string_view(word).substr(bracket);
      // Examples: "x[0.5]" keeps "x"; "x[abc]" fails since "abc" is not read as a number; "x["
      // fails as too short.
      if (suffix.size() < 2 || suffix.back() != ']') {
        if (module.last_message() == "OK")
          module.set_last_message(std::string("Not a correct error: ").append(suffix));
      } else {
        std::string_view inner = suffix.substr(1, suffix.size() - 2);
        // parse_number shortens inner past the literal, so anything left after it is reported
        // below.
        if (!inner.empty() && (is_digit(inner.front()) || inner.front() == '.'))
          parse_number(module, inner);
        if (!inner.empty() && module.last_message() == "OK") {
          module.set_last_message(std::string("Not correct error format: ").append(inner));
        }
      }
      // Only the part before the bracket is kept as the name.
      word.resize(bracket);
    }
    // Variable codes run from 1001 to 9999.
    if (names.size() < static_cast<std::size_t>(fc::last_variable - fc::first_variable))
      names.push_back(std::move(word));
  }
  return names;
}

// Checks that every operator and function finds its operands and that one value remains;
// records the deepest stack and the highest variable. Returns false with a message otherwise.
bool check_stack(FormulaModule& module, ST_FORMULA_PROGRAM& program, std::string_view normalised,
                 bool operand_missing) {
  int32_t depth = 0, deepest = 0, highest = 0;
  // A compile that flagged a missing operand fails without the scan.
  bool shortfall = operand_missing;
  for (const int32_t code : program.codes) {
    // The scan ends at the first end code, which emit always keeps after the last written code.
    if (code == fc::end || shortfall) break;
    if (is_push(code)) {
      ++depth;
      if (code >= fc::first_variable) highest = std::max(highest, code - fc::first_variable);
    } else {
      // An operator takes 2 values and a function its table count, and each leaves 1, so depth
      // drops by needs - 1. Example: x, 2 and a two-argument function give depths 1, 2, 1, deepest
      // 2.
      const int32_t needs = is_operator(code) ? 2 : formula_function(code).arguments;
      if (depth < needs) {
        shortfall = true;
        break;
      }
      depth -= needs - 1;
    }
    deepest = std::max(deepest, depth);
  }
  if (shortfall) {
    module.set_last_message(std::string("Operand missing: ").append(normalised));
    return false;
  }
  // More than one value left means operands stand side by side, as in "2x" (push 2, push x). Depth
  // 0, from an empty formula, passes.
  if (depth > 1) {
    module.set_last_message(std::string("Operator missing: ").append(normalised));
    return false;
  }
  program.highest_variable = highest;
  program.stack_depth = deepest;
  // One entry more than the deepest depth the scan reached.
  program.stack.assign(static_cast<std::size_t>(deepest) + 1, 0.0);
  build_steps(program);
  return true;
}

}  // namespace

// Drops every ' ' and lowers ASCII letters; only the space counts as a blank, so a tab stays and
// fails as unknown input unless it is the last character.
void normalise_formula(std::string_view text, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size(); ++i) {
    if (text[i] != ' ') out.push_back(to_lower(text[i]));
  }
}

std::vector<std::string> read_formula_names(FormulaModule& module, std::string_view list) {
  return Compiler::read_names(module, list);
}

// names must be as read_formula_names gives them, lower case without suffixes, since next_token
// compares them byte for byte with the lowered text.
bool compile_formula_text(FormulaModule& module, const std::vector<std::string>& names,
                          std::string_view normalised, ST_FORMULA_PROGRAM& program) {
  Compiler compiler(module, names, program);
  compiler.compile(normalised);
  // The stack check runs only on an error-free compile, since a failed one may leave codes that do
  // not balance.
  if (module.last_message() != "OK") return false;
  return check_stack(module, program, normalised, compiler.operand_missing());
}

}  // namespace trx
