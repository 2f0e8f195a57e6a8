// Every number field of every dialog under a comma-decimal locale: what the user types with a
// decimal point reads as that number, and values show with a decimal point in the field's
// declared format.
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/decl.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "tests/app/comma_locale.hpp"
#include "tests/kit/test_support.hpp"

namespace {

// Qt takes its default locale from the environment once; the test sets it as a German
// desktop would, beside the C and C++ locales of the fixture.
class CommaDecimalDialogs : public test::CommaDecimalLocale {
protected:
  void SetUp() override {
    test::CommaDecimalLocale::SetUp();
    if (IsSkipped()) return;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    kit::set_prompter(&prompter_);  // a refusal is a box the test sees, never one that waits
  }
  void TearDown() override {
    kit::set_prompter(nullptr);
    QLocale::setDefault(QLocale::c());
    test::CommaDecimalLocale::TearDown();
  }
  kit_test::ScriptedPrompter prompter_;
};

bool is_number_field(kit::Kind k) {
  return k == kit::Kind::IntField || k == kit::Kind::RealField || k == kit::Kind::IntSpinner ||
         k == kit::Kind::RealSpinner;
}

// A value inside the field's range with a fraction for real fields (0.5 steps suit every
// declared format), and its text with a decimal point.
double value_for(const kit::ControlDecl& c) {
  const bool real = c.kind == kit::Kind::RealField || c.kind == kit::Kind::RealSpinner;
  double v = c.min <= c.max ? std::floor((c.min + c.max) / 2) : 123;
  if (c.min <= c.max && std::fabs(v) > 5000) v = std::floor(c.min) + 1234;
  return real && (c.min > c.max || v + 0.5 <= c.max) ? v + 0.5 : v;
}

TEST_F(CommaDecimalDialogs, TypedNumbersReadAndShowWithADecimalPoint) {
  int fields = 0;
  for (int id = 100; id < 130; ++id) {
    const kit::DialogDecl* decl = kit::find_dialog_decl(id);
    if (decl == nullptr) continue;
    ASSERT_TRUE(kit::dialog_load(id));
    for (const kit::ControlDecl& c : decl->controls) {  // as a dialog's init fills them
      if (is_number_field(c.kind)) kit::put_real(c.id, value_for(c));
    }
    for (const kit::ControlDecl& c : decl->controls) {
      if (!is_number_field(c.kind)) continue;
      ++fields;
      kit::set_state(c.id, kit::state_enabled);
      const double v = value_for(c);
      const bool whole = v == std::floor(v);
      const std::string typed = std::to_string(static_cast<long long>(v)) + (whole ? "" : ".5");
      if (c.kind == kit::Kind::IntField || c.kind == kit::Kind::RealField) kit::put_text(c.id, "");
      kit::user::type_text(c.id, typed);
      EXPECT_DOUBLE_EQ(kit::get_real(c.id), v) << id << "/" << c.id << " typed " << typed;
      EXPECT_TRUE(kit::numbers_ok()) << id << "/" << c.id << " typed " << typed;
      for (const auto& box : prompter_.boxes) ADD_FAILURE() << box.text;
      prompter_.boxes.clear();
      kit::put_real(c.id, v);
      const std::string shown = kit::get_text(c.id);
      EXPECT_EQ(shown.find(','), std::string::npos) << id << "/" << c.id << " shows " << shown;
      if (!c.format.empty() && c.kind != kit::Kind::IntSpinner && c.kind != kit::Kind::IntField) {
        std::string expected = kit::format_number(v, false, c.format);
        expected.erase(0, expected.find_first_not_of(' '));
        EXPECT_EQ(shown, expected) << id << "/" << c.id;
      }
    }
    kit::dialog_unload(id);
  }
  EXPECT_GT(fields, 20);
}

}  // namespace
