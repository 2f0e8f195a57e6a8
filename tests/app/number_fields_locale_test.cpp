// Every number field of every dialog under a comma-decimal locale: what the user types with a
// decimal point reads as that number, and values show with a decimal point in the field's
// declared format; a comma typed into a spinner is kept as typed and refused, as in the other
// number fields, never read as a decimal sign or a group separator.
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

bool is_spinner(kit::Kind k) { return k == kit::Kind::IntSpinner || k == kit::Kind::RealSpinner; }

// Visits each field of kind `kind` of every dialog in turn, enabled, with a value in each number
// field of its dialog as the dialog's init fills them; returns how many it visited.
template <class Visit>
int for_each_field(bool (*kind)(kit::Kind), Visit visit) {
  int fields = 0;
  for (int id = 100; id < 130; ++id) {
    const kit::DialogDecl* decl = kit::find_dialog_decl(id);
    if (decl == nullptr) continue;
    EXPECT_TRUE(kit::dialog_load(id));
    for (const kit::ControlDecl& c : decl->controls) {
      if (is_number_field(c.kind)) kit::put_real(c.id, value_for(c));
    }
    for (const kit::ControlDecl& c : decl->controls) {
      if (!kind(c.kind)) continue;
      ++fields;
      kit::set_state(c.id, kit::state_enabled);
      visit(id, c);
    }
    kit::dialog_unload(id);
  }
  return fields;
}

TEST_F(CommaDecimalDialogs, TypedNumbersReadAndShowWithADecimalPoint) {
  const int fields = for_each_field(is_number_field, [&](int id, const kit::ControlDecl& c) {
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
  });
  EXPECT_GT(fields, 20);
}

TEST_F(CommaDecimalDialogs, ACommaInASpinnerIsKeptAsTypedAndRefused) {
  const int spinners = for_each_field(is_spinner, [&](int dialog, const kit::ControlDecl& c) {
    for (const std::string typed : {"0,5", "1,000.5", "1,000"}) {
      kit::put_real(c.id, value_for(c));
      kit::user::type_text(c.id, typed);
      const std::string where = std::to_string(dialog) + "/" + std::to_string(c.id) + " " + typed;
      EXPECT_EQ(kit::get_text(c.id), typed) << where;
      prompter_.boxes.clear();
      EXPECT_FALSE(kit::numbers_ok()) << where;
      ASSERT_EQ(prompter_.boxes.size(), 1u) << where;
      const std::string end = "; \"" + typed + "\" is not one.";
      const std::string& text = prompter_.boxes[0].text;
      EXPECT_TRUE(text.size() > end.size() && text.ends_with(end)) << where << ": " << text;
      prompter_.boxes.clear();
    }
    kit::put_real(c.id, value_for(c));  // for the check of the next spinner
  });
  EXPECT_GT(spinners, 8);
}

}  // namespace
