// The scanner buffer over explicit time stamps and the till's key decision, by table.
#include <gtest/gtest.h>

#include <vector>

#include "features/pos/public/pos_context.h"
#include "features/sell/model/till_keys.h"
#include "features/till/model/scan_buffer.h"

namespace ivrelt {
namespace {

// Feeds made-up key presses to the scan buffer and made-up till facts to the key decision, so no
// result depends on a real clock or window. The buffer gathers characters that arrive close
// together and gives a code on Enter. The decision takes the till's facts, the key and an optional
// scan step, which carries a finished code or just the count of characters held before the key.
// Other tests cover when the scanner listens at all, how the facts are read from the register
// context, and the shortcut sheet. Most tests are tables whose rows each start from a fresh buffer
// or fresh facts.
struct KeyAt {
  QString text;
  int key;
  std::uint64_t micros;
  bool repeat = false;  // marked as auto-repeat by the platform
};

// Derives the key code from the character: '7' gives Qt::Key_0 + 7, which is Qt::Key_7, and 'B'
// gives Qt::Key_B. Anything else, such as '?' or a small letter, gets key 0, so the buffer has
// only its text to go by.
KeyAt ch(char c, std::uint64_t micros) {
  const int key = c >= '0' && c <= '9' ? Qt::Key_0 + (c - '0') : (c >= 'A' && c <= 'Z' ? Qt::Key_A + (c - 'A') : 0);
  return {QString(QChar(c)), key, micros};
}
KeyAt repeated(char c, std::uint64_t micros) {
  KeyAt k = ch(c, micros);
  k.repeat = true;
  return k;
}
KeyAt enter(std::uint64_t micros) { return {QStringLiteral("\r"), Qt::Key_Return, micros}; }
// For keys that are not characters. The text is empty unless given; Backspace passes "\b" because
// a real press carries that control character, and it must not end up in a code.
KeyAt named(int key, std::uint64_t micros, QString text = {}) { return {std::move(text), key, micros}; }

// Every key's result in turn: the code an Enter gave, or "" for none.
std::vector<std::optional<QString>> feed(ScanBuffer& buffer, const std::vector<KeyAt>& keys) {
  // Keeps one entry for each key, std::nullopt where the key completed nothing, so that the caller
  // can check the earlier keys as well as the last.
  std::vector<std::optional<QString>> out;
  for (const KeyAt& k : keys) out.push_back(buffer.add(k.text, k.key, k.micros, k.repeat));
  return out;
}

// Gaps are measured from the previous key, not from the start of the burst: four digits 50,000 us
// apart still make "1234" although they span 150,000 us. With 2 at 10,000 and 3 at 60,001 the gap
// is 50,001, so "12" is dropped and "34" remains.
TEST(ScanBufferTest, BurstsPausesAndKeysThatEmptyIt) {
  struct Case {
    const char* name;
    std::vector<KeyAt> keys;
    std::optional<QString> code;  // what the last key returns
    // In these rows an Enter leaves the buffer empty whether or not it gave a code, so only rows
    // that end on a character expect something here.
    QString heldAfter;
  };
  // Well above zero, because one row subtracts 5,000 from it and the stamps are unsigned.
  const std::uint64_t t0 = 1'000'000;
  // Some rows depend on the order of steps. A blank and "123" are four typed characters, enough
  // for a code, and only then trimmed to "123", while "ABC" is too short. Repeats count only when
  // they continue a burst: 2 9 0 0 0 5 6 6 gives "29000566". A repeat 500,000 us after its key
  // finds the buffer emptied by the pause and is not added, so the repeats that follow it 30,000
  // us apart have nothing to join either.
  const Case cases[] = {
      {"five digits 10 ms apart and Enter",
       {ch('1', t0), ch('2', t0 + 10'000), ch('3', t0 + 20'000), ch('4', t0 + 30'000), ch('5', t0 + 40'000),
        enter(t0 + 50'000)},
       QStringLiteral("12345"),
       {}},
      {"three characters and Enter are too short",
       {ch('A', t0), ch('B', t0 + 5'000), ch('C', t0 + 10'000), enter(t0 + 15'000)},
       std::nullopt,
       {}},
      {"a gap of exactly 50,000 us keeps the buffer",
       {ch('1', t0), ch('2', t0 + 50'000), ch('3', t0 + 100'000), ch('4', t0 + 150'000), enter(t0 + 200'000)},
       QStringLiteral("1234"),
       {}},
      {"a gap of 50,001 us empties it",
       {ch('1', t0), ch('2', t0 + 10'000), ch('3', t0 + 60'001), ch('4', t0 + 70'000)},
       std::nullopt,
       QStringLiteral("34")},
      {"a pause of 60 ms inside a burst: only what follows is the code",
       {ch('9', t0), ch('9', t0 + 10'000), ch('1', t0 + 70'000), ch('2', t0 + 80'000), ch('3', t0 + 90'000),
        ch('4', t0 + 100'000), enter(t0 + 110'000)},
       QStringLiteral("1234"),
       {}},
      {"Shift between characters keeps the buffer",
       {ch('A', t0), named(Qt::Key_Shift, t0 + 5'000), ch('B', t0 + 10'000), named(Qt::Key_Shift, t0 + 15'000),
        ch('C', t0 + 20'000), ch('1', t0 + 25'000), enter(t0 + 30'000)},
       QStringLiteral("ABC1"),
       {}},
      {"an arrow key empties it",
       {ch('1', t0), ch('2', t0 + 5'000), named(Qt::Key_Left, t0 + 10'000), ch('3', t0 + 15'000)},
       std::nullopt,
       QStringLiteral("3")},
      {"Backspace empties it",
       {ch('1', t0), ch('2', t0 + 5'000), named(Qt::Key_Backspace, t0 + 10'000, QStringLiteral("\b"))},
       std::nullopt,
       {}},
      {"numpad Enter ends a code",
       {ch('1', t0), ch('2', t0 + 5'000), ch('3', t0 + 10'000), ch('4', t0 + 15'000),
        named(Qt::Key_Enter, t0 + 20'000)},
       QStringLiteral("1234"),
       {}},
      {"Bengali digits are folded and blanks trimmed",
       {{QStringLiteral(" "), Qt::Key_Space, t0},
        {QString(QChar(0x09E7)), 0, t0 + 5'000},
        {QString(QChar(0x09E8)), 0, t0 + 10'000},
        {QString(QChar(0x09E9)), 0, t0 + 15'000},
        ch('4', t0 + 20'000),
        {QStringLiteral(" "), Qt::Key_Space, t0 + 25'000},
        enter(t0 + 30'000)},
       QStringLiteral("1234"),
       {}},
      {"the length is checked on what was typed, the blanks trimmed after it",
       {{QStringLiteral(" "), Qt::Key_Space, t0},
        ch('1', t0 + 5'000),
        ch('2', t0 + 10'000),
        ch('3', t0 + 15'000),
        enter(t0 + 20'000)},
       QStringLiteral("123"),
       {}},
      {"a burst of blanks alone is no code",
       {{QStringLiteral(" "), Qt::Key_Space, t0},
        {QStringLiteral(" "), Qt::Key_Space, t0 + 5'000},
        {QStringLiteral(" "), Qt::Key_Space, t0 + 10'000},
        {QStringLiteral(" "), Qt::Key_Space, t0 + 15'000},
        enter(t0 + 20'000)},
       std::nullopt,
       {}},
      {"a '?' inside a burst is part of the code",
       {ch('A', t0), ch('B', t0 + 5'000), ch('?', t0 + 10'000), ch('1', t0 + 15'000), enter(t0 + 20'000)},
       QStringLiteral("AB?1"),
       {}},
      // A scanner's "00" typed back to back: the platform marks the second press as a repeat.
      {"repeats inside a burst are characters of the code",
       {ch('2', t0), ch('9', t0 + 1'000), ch('0', t0 + 2'000), repeated('0', t0 + 2'000), repeated('0', t0 + 3'000),
        ch('5', t0 + 4'000), ch('6', t0 + 5'000), repeated('6', t0 + 5'000), enter(t0 + 6'000)},
       QStringLiteral("29000566"),
       {}},
      {"a held key's repeats after its pause start nothing",
       {ch('1', t0), repeated('1', t0 + 500'000), repeated('1', t0 + 530'000), repeated('1', t0 + 560'000),
        repeated('1', t0 + 590'000), enter(t0 + 600'000)},
       std::nullopt,
       {}},
      {"a repeat after a pause does not join the next burst",
       {ch('7', t0), repeated('7', t0 + 500'000), ch('1', t0 + 510'000), ch('2', t0 + 511'000), ch('3', t0 + 512'000),
        ch('4', t0 + 513'000), enter(t0 + 514'000)},
       QStringLiteral("1234"),
       {}},
      {"a stamp going back reads as a pause",
       {ch('1', t0), ch('2', t0 + 5'000), ch('3', t0 - 5'000), ch('4', t0)},
       std::nullopt,
       QStringLiteral("34")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new buffer for each row, since held characters and the last stamp would otherwise run on
    // into the next.
    ScanBuffer buffer;
    const auto results = feed(buffer, c.keys);
    // Nothing before the last key may give a code. Writing i + 1 < size keeps the unsigned
    // arithmetic from going below zero.
    for (std::size_t i = 0; i + 1 < results.size(); ++i) EXPECT_EQ(results[i], std::nullopt) << "key " << i;
    EXPECT_EQ(results.back(), c.code);
    EXPECT_EQ(buffer.held(), c.heldAfter);
  }
}

TEST(ScanBufferTest, QtMillisecondStampsAcrossTheirWrap) {
  // Stamps of a 32-bit millisecond clock just before and after it wraps.
  const std::uint64_t top = (std::uint64_t{1} << 32) - 20;
  // The keys are 10 ms apart on a clock that wraps between the second and third: 2^32 - 20, 2^32 -
  // 10, then 0, 10 and 20 after masking. A plain subtraction would take that step for a huge gap
  // and lose "12".
  ScanBuffer buffer;
  EXPECT_EQ(buffer.add(QStringLiteral("1"), Qt::Key_1, keyMicros(top)), std::nullopt);
  EXPECT_EQ(buffer.add(QStringLiteral("2"), Qt::Key_2, keyMicros(top + 10)), std::nullopt);
  EXPECT_EQ(buffer.add(QStringLiteral("3"), Qt::Key_3, keyMicros((top + 20) & 0xFFFFFFFFu)), std::nullopt);
  EXPECT_EQ(buffer.add(QStringLiteral("4"), Qt::Key_4, keyMicros((top + 30) & 0xFFFFFFFFu)), std::nullopt);
  EXPECT_EQ(buffer.add(QStringLiteral("\r"), Qt::Key_Return, keyMicros((top + 40) & 0xFFFFFFFFu)),
            QStringLiteral("1234"));

  struct Case {
    const char* name;
    std::uint64_t earlierMs;
    std::uint64_t laterMs;
    std::uint64_t micros;
  };
  // The difference is taken modulo 2^32 ms. From 2^32 - 5 to 5 is 10 ms, or 10,000 us, and a
  // 64-bit stamp of 2^32 + 5 gives the same. Going back from 1010 to 1000 gives 2^32 - 10 ms, far
  // over the 50 ms limit, which is why a stamp that goes back empties the buffer.
  const Case cases[] = {
      {"plain", 1000, 1010, 10'000},
      {"across the 32-bit wrap", (std::uint64_t{1} << 32) - 5, 5, 10'000},
      {"a 64-bit stamp past the wrap", (std::uint64_t{1} << 32) - 5, (std::uint64_t{1} << 32) + 5, 10'000},
      {"backwards is a long pause", 1010, 1000, ((std::uint64_t{1} << 32) - 10) * 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(microsBetween(keyMicros(c.earlierMs), keyMicros(c.laterMs)), c.micros);
  }
}

TEST(ScanBufferTest, HeldBeforeTellsAFreshKeyFromOneInsideABurst) {
  ScanBuffer buffer;
  buffer.add(QStringLiteral("?"), 0, 0);
  EXPECT_EQ(buffer.heldBefore(), 0);
  buffer.add(QStringLiteral("1"), Qt::Key_1, 5'000);
  // The first '?' and the 1 are already held and the new key is not counted, so the answer is 2.
  // The decision table below relies on this count to tell a '?' meant as a shortcut from one
  // inside a code.
  buffer.add(QStringLiteral("?"), 0, 10'000);
  EXPECT_EQ(buffer.heldBefore(), 2);
  // 190,000 us after the last key, so the three held characters are dropped first and the count is
  // 0.
  buffer.add(QStringLiteral("?"), 0, 200'000);
  EXPECT_EQ(buffer.heldBefore(), 0) << "a pause empties the buffer before the key is counted";
}

// The state in which a sale can go on: route on top, focus off text, bill panel with lines, shift
// open. Table rows change only what they test, so a different value here changes the meaning of
// every row.
TillKeyFacts sellingFacts() {
  TillKeyFacts f;
  f.isCurrent = true;
  f.editing = false;
  f.till.hasContext = true;
  f.till.panel = TillPanel::bill;
  f.till.openShift = true;
  f.till.billHasLines = true;
  return f;
}

// Leaves press and autoRepeat at the defaults of TillKeyPress; rows about releases and repeats set
// them afterwards.
TillKeyPress keyPress(int key, QString text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  TillKeyPress p;
  p.key = key;
  p.text = std::move(text);
  p.modifiers = mods;
  return p;
}

TEST(TillKeysTest, DecisionTable) {
  using A = TillKeyAction;
  struct Case {
    const char* name;
    // Rows assign a whole new key to p, so autoRepeat or press must be set after that assignment
    // or it is lost.
    std::function<void(TillKeyFacts&, TillKeyPress&)> change;
    // An empty optional means no scan step came with the key. That differs from a step without a
    // code, which still tells how many characters were held.
    std::optional<ScanStep> scan;
    A want;
  };
  // The 5 is the number of characters held when Enter arrived, one for each digit of the code.
  const ScanStep code{QStringLiteral("12345"), 5};
  // A finished code comes before the repeat rule: a repeated Enter with a code still scans, while
  // a repeated F2 passes. For '?' the count decides: 0 held shows the shortcuts, 3 held passes it
  // on as part of a burst, and no step at all shows them unless text is being edited. An empty
  // bill stops F4 but not F8, which is still answered with hold.
  const Case cases[] = {
      {"a completed scan", [](auto&, auto& p) { p = keyPress(Qt::Key_Return, "\r"); }, code, A::scan},
      {"a key the scanner collects goes on", [](auto&, auto& p) { p = keyPress(Qt::Key_1, "1"); }, ScanStep{{}, 2},
       A::pass},
      {"a release is not looked at",
       [](auto&, auto& p) {
         p = keyPress(Qt::Key_F2);
         p.press = false;
       },
       {},
       A::pass},
      {"a held function key acts once",
       [](auto&, auto& p) {
         p = keyPress(Qt::Key_F2);
         p.autoRepeat = true;
       },
       {},
       A::pass},
      {"a repeat that ends a burst completes the scan",
       [](auto&, auto& p) {
         p = keyPress(Qt::Key_Return, "\r");
         p.autoRepeat = true;
       },
       code, A::scan},
      {"not the topmost route",
       [](auto& f, auto& p) {
         f.isCurrent = false;
         p = keyPress(Qt::Key_F2);
       },
       {},
       A::pass},
      {"no counter context",
       [](auto& f, auto& p) {
         f.till.hasContext = false;
         p = keyPress(Qt::Key_F2);
       },
       {},
       A::pass},
      {"F2 searches", [](auto&, auto& p) { p = keyPress(Qt::Key_F2); }, {}, A::focusSearch},
      {"F2 also while editing",
       [](auto& f, auto& p) {
         f.editing = true;
         p = keyPress(Qt::Key_F2);
       },
       {},
       A::focusSearch},
      {"Ctrl+F2 is not F2", [](auto&, auto& p) { p = keyPress(Qt::Key_F2, {}, Qt::ControlModifier); }, {}, A::pass},
      {"F4 pays", [](auto&, auto& p) { p = keyPress(Qt::Key_F4); }, {}, A::goPay},
      {"F4 on an empty bill",
       [](auto& f, auto& p) {
         f.till.billHasLines = false;
         p = keyPress(Qt::Key_F4);
       },
       {},
       A::pass},
      {"F4 on the pay panel",
       [](auto& f, auto& p) {
         f.till.panel = TillPanel::pay;
         p = keyPress(Qt::Key_F4);
       },
       {},
       A::pass},
      {"F4 without an open shift",
       [](auto& f, auto& p) {
         f.till.openShift = false;
         p = keyPress(Qt::Key_F4);
       },
       {},
       A::pass},
      {"F8 holds", [](auto&, auto& p) { p = keyPress(Qt::Key_F8); }, {}, A::hold},
      {"F8 on an empty bill still handled",
       [](auto& f, auto& p) {
         f.till.billHasLines = false;
         p = keyPress(Qt::Key_F8);
       },
       {},
       A::hold},
      {"F8 during an exchange",
       [](auto& f, auto& p) {
         f.till.exchangeDraft = true;
         p = keyPress(Qt::Key_F8);
       },
       {},
       A::pass},
      {"F8 during an addition",
       [](auto& f, auto& p) {
         f.till.addToDraft = true;
         p = keyPress(Qt::Key_F8);
       },
       {},
       A::pass},
      {"F8 on the done panel",
       [](auto& f, auto& p) {
         f.till.panel = TillPanel::done;
         p = keyPress(Qt::Key_F8);
       },
       {},
       A::pass},
      {"F11 full screen", [](auto&, auto& p) { p = keyPress(Qt::Key_F11); }, {}, A::toggleFullscreen},
      {"F9 the rail", [](auto&, auto& p) { p = keyPress(Qt::Key_F9); }, {}, A::toggleRail},
      {"F9 while editing",
       [](auto& f, auto& p) {
         f.editing = true;
         p = keyPress(Qt::Key_F9);
       },
       {},
       A::toggleRail},
      {"? with the focus elsewhere", [](auto&, auto& p) { p = keyPress(Qt::Key_Question, "?"); }, ScanStep{{}, 0},
       A::showShortcuts},
      {"? on the pay panel (no scanner)",
       [](auto& f, auto& p) {
         f.till.panel = TillPanel::pay;
         p = keyPress(Qt::Key_Question, "?");
       },
       {},
       A::showShortcuts},
      {"? inside a scanner burst", [](auto&, auto& p) { p = keyPress(Qt::Key_Question, "?"); }, ScanStep{{}, 3},
       A::pass},
      {"? typed into the search field",
       [](auto& f, auto& p) {
         f.editing = true;
         p = keyPress(Qt::Key_Question, "?");
       },
       {},
       A::pass},
      {"Escape is the pay panel's", [](auto&, auto& p) { p = keyPress(Qt::Key_Escape); }, {}, A::pass},
      {"Enter without a code", [](auto&, auto& p) { p = keyPress(Qt::Key_Return, "\r"); }, ScanStep{{}, 2}, A::pass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TillKeyFacts facts = sellingFacts();
    TillKeyPress press;
    c.change(facts, press);
    const TillKeyDecision d = decideTillKey(facts, press, c.scan);
    EXPECT_EQ(d.action, c.want);
    // handled() must be false for pass and true for every other action, so the two cannot drift
    // apart when an action is added.
    EXPECT_EQ(d.handled(), c.want != A::pass);
    if (c.want == A::scan) {
      EXPECT_EQ(d.code, QStringLiteral("12345"));
    }
  }
}

// Each row changes one fact of the selling state. Editing, a missing context, a closed shift or a
// covered route turns the scanner off, while the panel and an empty bill make no difference in
// these rows.
TEST(TillKeysTest, TheScannerListensOnTheBillOrPayPanelWithAnOpenShiftAndTheFocusOffText) {
  struct Case {
    const char* name;
    std::function<void(TillKeyFacts&)> change;
    bool listens;
  };
  const Case cases[] = {
      {"selling", [](auto&) {}, true},
      {"editing", [](auto& f) { f.editing = true; }, false},
      {"pay panel: a scanner's Enter must not complete the sale", [](auto& f) { f.till.panel = TillPanel::pay; }, true},
      {"done panel: a scan starts the next sale", [](auto& f) { f.till.panel = TillPanel::done; }, true},
      {"no open shift", [](auto& f) { f.till.openShift = false; }, false},
      {"covered", [](auto& f) { f.isCurrent = false; }, false},
      {"no context", [](auto& f) { f.till.hasContext = false; }, false},
      {"empty bill", [](auto& f) { f.till.billHasLines = false; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TillKeyFacts facts = sellingFacts();
    c.change(facts);
    EXPECT_EQ(scannerListens(facts, keyPress(Qt::Key_1, "1")), c.listens);
  }
  // Each key stroke also brings a release; if releases were listened to, characters could enter
  // the buffer twice.
  TillKeyPress release = keyPress(Qt::Key_1, "1");
  release.press = false;
  EXPECT_FALSE(scannerListens(sellingFacts(), release));
  // The buffer decides whether a repeat belongs to a burst.
  TillKeyPress repeat = keyPress(Qt::Key_0, "0");
  repeat.autoRepeat = true;
  EXPECT_TRUE(scannerListens(sellingFacts(), repeat));
}

TEST(TillKeysTest, FactsComeFromTheRegisterTheTillNames) {
  PosContext context;
  api::PosRegisterDto open;
  open.id = QStringLiteral("r-open");
  open.isActive = true;
  // An empty session is enough, since these rows depend on a session being present and not on what
  // it contains.
  open.openSession = api::SessionSummaryDto{};
  api::PosRegisterDto closed;
  closed.id = QStringLiteral("r-closed");
  closed.isActive = true;
  // Copied from the open register, session included, so only isActive can account for its shift
  // not counting as open.
  api::PosRegisterDto off = open;
  off.id = QStringLiteral("r-off");
  off.isActive = false;
  // The open register is in the list for every row, so a false result also shows that it was not
  // used in place of the named one.
  context.registers = {open, closed, off};
  struct Case {
    const char* name;
    std::optional<QString> registerId;
    bool openShift;
  };
  const Case cases[] = {
      {"the named register's shift", QStringLiteral("r-open"), true},
      {"a closed register, no fallback to the open one", QStringLiteral("r-closed"), false},
      {"a switched-off register", QStringLiteral("r-off"), false},
      {"an unknown register", QStringLiteral("r-gone"), false},
      {"none named", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TillState state;
    state.registerId = c.registerId;
    EXPECT_EQ(tillFactsOf(state, &context).openShift, c.openShift);
  }
  // A null context is a valid argument and gives facts without a context, for which the decision
  // table expects F2 to pass.
  EXPECT_FALSE(tillFactsOf(TillState{}, nullptr).hasContext);
}

TEST(TillKeysTest, ShortcutSheetRowsAndTheFullscreenPreference) {
  const auto& rows = shortcutRows();
  std::vector<std::string> caps;
  for (const ShortcutRow& r : rows) caps.emplace_back(r.cap);
  // Compares the whole list in order, so adding, removing or moving a shortcut means changing this
  // line and the index used below.
  EXPECT_EQ(caps, (std::vector<std::string>{"F2", "F4", "F8", "F9", "Enter", "Esc", "\u25AE\u25AE\u25AE", "?"}));
  // Row 3 is F9, the key that toggles the rail. The row holds the key of a translated text, not
  // the text itself.
  EXPECT_STREQ(rows[3].descriptionKey, "desk.keys.menu");
  EXPECT_EQ(fullscreenPref(true), QStringLiteral("1"));
  // Off is expressed as no value rather than "0", so code that reads the preference must take its
  // absence as off.
  EXPECT_EQ(fullscreenPref(false), std::nullopt);
}

}  // namespace
}  // namespace ivrelt
