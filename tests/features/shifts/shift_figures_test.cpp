// The figures of the shift screens and the Z report: the sign convention of a difference, the
// drawer lines, the register cards per permission and state, the pager, the forms' buttons.
#include "features/shifts/model/shift_figures.h"

#include <gtest/gtest.h>

#include "features/shifts/model/shift_forms.h"
#include "shift_fixtures.h"

namespace ivrelt {
namespace {

// Checks the functions that turn shift data into text, tones and button states, and the forms that
// turn field text into request bodies, all without a window or a service. Amounts come in as
// decimal strings, are reckoned as decimals and go out as text with sign, currency mark and
// grouping. The strings and currency declared here are shared by the figure tests, whose expected
// texts are spelled out in English and taka. Several expected figures rest on the default shift
// built by the fixtures, so a change there moves them too.
const PosStrings figuresEn(QStringLiteral("en"));
const QString bdt = QStringLiteral("BDT");

TEST(ShiftFigures, ADifferenceCarriesItsSignAndTone) {
  struct Case {
    const char* name;
    // Nullopt and "0" are different cases: no difference sent gives a neutral dash, a difference
    // of zero gives an amount in the good tone.
    std::optional<QString> variance;
    const char* text;
    Tone tone;
  };
  const Case cases[] = {
      {"none sent", std::nullopt, "—", Tone::neutral},
      {"zero: no sign, good", QStringLiteral("0"), "৳0.00", Tone::good},
      {"zero with decimals", QStringLiteral("0.00"), "৳0.00", Tone::good},
      {"short by 150: minus sign, bad", QStringLiteral("-150"), "\u2212৳150.00", Tone::bad},
      {"over by 20: plus, warn", QStringLiteral("20"), "+৳20.00", Tone::warn},
      {"Indian grouping after the sign", QStringLiteral("-125000.5"), "\u2212৳1,25,000.50", Tone::bad},
      {"unreadable counts as 0", QStringLiteral("n/a"), "৳0.00", Tone::good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For "-125000.5" the sign is taken off and set before the currency mark as U+2212, not a
    // hyphen; the rest is filled to two decimals and grouped by three, then by twos: 1,25,000.50.
    const SignedAmount got = varianceText(c.variance, bdt);
    EXPECT_EQ(got.text, QString::fromUtf8(c.text));
    EXPECT_EQ(got.tone, c.tone);
  }
}

TEST(ShiftFigures, TheEightDrawerLinesInOrderWithTheirSigns) {
  const api::SessionDetailDto shift = test::detailDto({{"cash", Json{{"openingFloat", "2000"},
                                                                     {"cashSales", "bad"},
                                                                     {"payIns", "1000"},
                                                                     {"duesCollected", "750"},
                                                                     {"payOuts", "350"},
                                                                     {"drops", "10000"},
                                                                     {"refunds", "400"},
                                                                     {"expenses", "120"},
                                                                     {"expected", "11330.5"}}}});
  // Nine figures go in and eight lines come out: "expected" is the total and gets no line. "bad"
  // as cash sales counts as 0 and keeps its line, so the order does not shift.
  const std::vector<DrawerLine> lines = drawerLines(shift, figuresEn);
  struct Want {
    const char* label;
    const char* amount;
    // 0 for the opening float, 1 for money coming in, -1 for money going out. The amount itself
    // stays positive: 350 taken out is 350 with sign -1.
    int sign;
  };
  const Want want[] = {
      {"Opening float", "2000", 0},         {"+ Cash sales", "0", 1},  // unreadable
      {"+ Cash put in", "1000", 1},         {"+ Dues collected in cash", "750", 1},
      {"\u2212 Cash taken out", "350", -1}, {"\u2212 Cash drops", "10000", -1},
      {"\u2212 Cash refunds", "400", -1},   {"\u2212 Expenses from the drawer", "120", -1},
  };
  // Asserted before the loop, which uses one index for both lists.
  ASSERT_EQ(lines.size(), std::size(want));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(want[i].label);
    EXPECT_EQ(drawerLineLabel(lines[i]), QString::fromUtf8(want[i].label));
    EXPECT_EQ(lines[i].amount, *Decimal::parse(want[i].amount));
    EXPECT_EQ(lines[i].sign, want[i].sign);
  }
}

TEST(ShiftFigures, MovementsTendersAndReturnsAsShown) {
  const api::SessionDetailDto shift = test::detailDto();
  QStringList amounts;
  QStringList labels;
  // The fixture's six movements cover both directions: cash in and collected dues get a plus; cash
  // out, drops, refunds and expenses a minus.
  for (const api::CashMovementDto& m : shift.movements) {
    amounts << movementAmount(m, bdt);
    labels << movementLabel(figuresEn, m.type);
  }
  EXPECT_EQ(amounts, (QStringList{QStringLiteral("+৳1,000.00"), QStringLiteral("\u2212৳350.00"),
                                  QStringLiteral("\u2212৳10,000.00"), QStringLiteral("+৳750.00"),
                                  QStringLiteral("\u2212৳400.00"), QStringLiteral("\u2212৳120.00")}));
  EXPECT_EQ(labels, (QStringList{"Cash in", "Cash out", "Cash drop", "Due collected", "Refund", "Expense"}));
  // A tender this build does not know shows its code.
  EXPECT_EQ(tenderLabel(figuresEn, shift.tenders[0].tender), QStringLiteral("Cash"));
  EXPECT_EQ(tenderLabel(figuresEn, shift.tenders[2].tender), QStringLiteral("GIFT_CARD"));

  struct Case {
    const char* name;
    // Only exactly 1 takes the singular; 0 is worded like 2.
    std::int64_t count;
    const char* want;
  };
  const Case cases[] = {{"none", 0, "0 returns"}, {"exactly one", 1, "1 return"}, {"two", 2, "2 returns"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(returnsText(figuresEn, c.count), QString::fromUtf8(c.want));
  }
}

TEST(ShiftFigures, TheCountAgainstWhatShouldBeInTheDrawer) {
  struct Case {
    const char* name;
    const char* counted;  // field text
    const char* expected;
    // Nullopt means that no check is shown at all, as long as nothing is typed. A typed 0 is a
    // real count, so with 500 expected the drawer is ৳500.00 short.
    std::optional<const char*> text;
    Tone tone;
  };
  const Case cases[] = {
      {"no amount typed", "", "500", std::nullopt, Tone::neutral},
      {"matches", "500", "500.00", "The drawer matches exactly.", Tone::good},
      {"50 over", "550", "500", "৳50.00 over.", Tone::warn},
      {"counted 0 is all of it short", "0", "500", "৳500.00 short.", Tone::bad},
      {"a little short", "499.5", "500", "৳0.50 short.", Tone::bad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The check follows counted minus expected: 499.5 - 500 = -0.5 reads "৳0.50 short." The word
    // carries the direction, so the amount has no sign.
    const std::optional<CountCheck> got =
        countCheck(figuresEn, parseInput(QString::fromUtf8(c.counted)), QString::fromUtf8(c.expected), bdt);
    ASSERT_EQ(got.has_value(), c.text.has_value());
    // Leaves before the tone is compared; the tone in the row without a typed amount is therefore
    // not tested.
    if (!got) continue;
    EXPECT_EQ(got->text, QString::fromUtf8(*c.text));
    EXPECT_EQ(got->tone, c.tone);
  }
  // Five lines sum up the drawer. By the fixture's movements the third is 1000 + 750 = 1,750 and
  // the fourth 350 + 10000 + 400 + 120 = 10,870.
  const std::vector<ReckoningLine> lines = reckoning(test::detailDto().cash, figuresEn, bdt);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2].amount, QStringLiteral("৳1,750.00"));   // put in and dues
  EXPECT_EQ(lines[3].amount, QStringLiteral("৳10,870.00"));  // out, drops, refunds, expenses
  EXPECT_EQ(lines[4].amount, QStringLiteral("৳11,330.50"));  // the service's figure
  EXPECT_TRUE(lines[4].strong);
}

TEST(ShiftFigures, CardBadgesAndActionsPerPermissionAndShiftState) {
  using A = CardAction;
  struct Case {
    const char* name;
    bool active;
    // Whether a shift is running, independent of `active`: a register can be switched off with its
    // shift still open, and then the badge follows the switch.
    bool open;
    CardRights rights;
    const char* badge;
    Tone tone;
    std::vector<A> actions;
  };
  // Four sets of rights, built so that each action can be traced to one of them: selling needs
  // `sell`, opening, cash and closing need `drawer`, and the report of an open shift needs none.
  const CardRights all{.manage = true, .drawer = true, .sell = true};
  const CardRights cashier{.manage = false, .drawer = true, .sell = true};
  const CardRights sellOnly{.manage = false, .drawer = false, .sell = true};
  const CardRights none{};
  const Case cases[] = {
      {"closed, drawer right", true, false, cashier, "Closed", Tone::warn, {A::openShift}},
      {"closed, no drawer right", true, false, sellOnly, "Closed", Tone::warn, {}},
      {"open, every right", true, true, all, "Open", Tone::good, {A::sell, A::cash, A::closeShift, A::report}},
      {"open, sell without drawer", true, true, sellOnly, "Open", Tone::good, {A::sell, A::report}},
      {"open, no rights: the report only", true, true, none, "Open", Tone::good, {A::report}},
      {"switched off", false, false, all, "Switched off", Tone::neutral, {}},
      {"switched off with a shift still open", false, true, all, "Switched off", Tone::neutral, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RegisterCardView view = registerCardView(test::registerDto("r1", c.active, c.open), c.rights, figuresEn);
    EXPECT_EQ(view.badge, QString::fromUtf8(c.badge));
    EXPECT_EQ(view.tone, c.tone);
    EXPECT_EQ(view.actions, c.actions);
    // The menu hangs on the manage right alone. It is there on a switched-off register too, where
    // the list of actions is empty even with every right.
    EXPECT_EQ(view.menu, c.rights.manage);
  }
  // The label names what a press would do, so it is the opposite of the present state.
  EXPECT_EQ(registerCardView(test::registerDto("r1", true, false), all, figuresEn).switchLabel,
            QStringLiteral("Switch off"));
  EXPECT_EQ(registerCardView(test::registerDto("r1", false, false), all, figuresEn).switchLabel,
            QStringLiteral("Switch on"));
}

TEST(ShiftForms, ButtonsFollowTheFields) {
  struct Case {
    const char* name;
    const char* amount;
    const char* reason;
    bool open;    // open shift (and close shift: the same rule)
    bool record;  // cash movement
  };
  const Case cases[] = {
      {"zero float opens, but moves no cash", "0", "bank", true, false},
      {"empty", "", "bank", false, false},
      {"an amount and a reason", "250", "bank", true, true},
      {"a reason of spaces", "250", "   ", true, false},
      {"a point alone", ".", "bank", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenShiftForm open;
    open.amountText = QString::fromUtf8(c.amount);
    // Opening and closing ask only for a readable amount, and 0 is one: a till may start or end
    // empty. "." is no number and blocks both.
    EXPECT_EQ(open.canOpen(), c.open);
    CloseShiftForm close;
    close.countedText = QString::fromUtf8(c.amount);
    EXPECT_EQ(close.canClose(), c.open);
    CashMovementForm cash;
    cash.amountText = QString::fromUtf8(c.amount);
    cash.reasonText = QString::fromUtf8(c.reason);
    // A movement is stricter: the amount must be above 0 and the reason must hold more than
    // spaces.
    EXPECT_EQ(cash.ready(), c.record);
  }
}

TEST(ShiftForms, BodiesLeaveABlankNoteOut) {
  OpenShiftForm open;
  open.amountText = QStringLiteral("1500.5");
  open.noteText = QStringLiteral("   ");
  // body() is dereferenced without a check, which holds because the amount typed here is readable.
  // Comparing the dumped text also pins the order of the keys and that the amount is a number, not
  // a string.
  EXPECT_EQ(open.body()->toJson().dump(), R"({"openingFloat":1500.5})");
  open.noteText = QStringLiteral("  morning float ");
  EXPECT_EQ(open.body()->toJson().dump(), R"({"openingFloat":1500.5,"note":"morning float"})");

  CloseShiftForm close;
  close.countedText = QStringLiteral("0");
  close.noteText = QStringLiteral("\t");
  // A count of 0 is sent as 0.0 and not left out, unlike the note, which is blank after trimming
  // the tab.
  EXPECT_EQ(close.body()->toJson().dump(), R"({"countedCash":0.0})");

  CashMovementForm cash;
  cash.kind = api::CashMovementInputDtoType::drop;
  cash.amountText = QStringLiteral("10000");
  cash.reasonText = QStringLiteral(" to the safe ");
  EXPECT_EQ(cash.body()->toJson().dump(), R"({"type":"DROP","amount":10000.0,"reason":"to the safe"})");

  // Editing sends name and location only; switching on and off is the card's request.
  RegisterForm edit(test::registerDto("r1", true, false));
  edit.nameText = QStringLiteral(" Back till ");
  // The name is trimmed on the way out, and the location is the one the register came with, since
  // the form has not been given another.
  EXPECT_EQ(edit.updateBody().toJson().dump(), R"({"name":"Back till","locationId":"l1"})");
}

TEST(ShiftForms, TheRegisterDialogChoosesAnActiveLocation) {
  const auto location = [](const char* id, bool isDefault, bool active) {
    return api::LocationDto::fromJson(Json{{"id", id},
                                           {"name", std::string("Place ") + id},
                                           {"code", id},
                                           {"isDefault", isDefault},
                                           {"isActive", active},
                                           {"fulfillsOnlineOrders", false},
                                           {"variantCount", 0}});
  };
  struct Case {
    const char* name;
    std::vector<api::LocationDto> all;
    std::vector<QString> offered;
    // The location the form should settle on by itself: the default if it is offered, else the
    // first offered, else none.
    std::optional<QString> chosen;
  };
  const Case cases[] = {
      {"the default one", {location("a", false, true), location("b", true, true)}, {"a", "b"}, QString("b")},
      {"no default: the first", {location("a", false, true), location("b", false, true)}, {"a", "b"}, QString("a")},
      {"a switched-off default is not offered",
       {location("a", true, false), location("b", false, true)},
       {"b"},
       QString("b")},
      {"none active: nothing to choose", {location("a", true, false)}, {}, std::nullopt},
      {"still loading", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterForm form;
    // Filled in for every row, so that canSave() below depends on the location alone.
    form.nameText = QStringLiteral("Front");
    std::vector<QString> ids;
    // offer() does two things: it returns the active locations and sets locationId. It has to run
    // before the checks on the choice. In the third row "a" is the default but inactive, so only
    // "b" is returned, and "b" is chosen as the first one left.
    for (const api::LocationDto& l : form.offer(c.all)) ids.push_back(l.id);
    EXPECT_EQ(ids, c.offered);
    EXPECT_EQ(form.locationId, c.chosen);
    EXPECT_EQ(form.canSave(), c.chosen.has_value());
  }
}

}  // namespace
}  // namespace ivrelt
