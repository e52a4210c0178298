#pragma once
// What a key press on the till does: the scanner first, then the till's function keys. A pure
// decision over the facts of the moment, so that every rule is tested without a window.
#include <QString>
#include <Qt>

#include <array>
#include <optional>

#include "features/till/public/till_state.h"

namespace ivrelt {

struct PosContext;

// The till as the keys see it.
struct TillFacts {
  bool hasContext = false;
  TillPanel panel = TillPanel::bill;
  bool openShift = false;  // the till's register has an open shift
  bool billHasLines = false;
  bool exchangeDraft = false;
  bool addToDraft = false;
};

// The facts of a till state, its counter context (none while not loaded) and the till's
// register (none when the state names none or the context lacks it).
TillFacts tillFactsOf(const TillState& state, const PosContext* context);

struct TillKeyFacts {
  bool isCurrent = false;  // the till is the topmost route and no dialog or menu covers it
  bool editing = false;    // the focus is in an editable text
  TillFacts till;
};

struct TillKeyPress {
  bool press = true;  // false for a release
  bool autoRepeat = false;
  int key = 0;  // Qt::Key
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;
};

// Whether the scanner buffer is given the key.
bool scannerListens(const TillKeyFacts& facts, const TillKeyPress& press);

enum class TillKeyAction { pass, scan, focusSearch, goPay, hold, toggleFullscreen, toggleRail, showShortcuts };

struct TillKeyDecision {
  TillKeyAction action = TillKeyAction::pass;
  std::optional<QString> code;  // for scan
  // A handled key goes no further; everything else reaches the focused widget.
  bool handled() const { return action != TillKeyAction::pass; }
  friend bool operator==(const TillKeyDecision&, const TillKeyDecision&) = default;
};

// What the scanner buffer said of this key, when it was given it.
struct ScanStep {
  std::optional<QString> code;
  int heldBefore = 0;
};

TillKeyDecision decideTillKey(const TillKeyFacts& facts, const TillKeyPress& press,
                              const std::optional<ScanStep>& scan);

// The rows of the shortcuts sheet: the key cap and the string key of its description.
struct ShortcutRow {
  const char* cap;
  const char* descriptionKey;
};
const std::array<ShortcutRow, 8>& shortcutRows();

// The "fullscreen" device preference for a window now in full screen or not: "1", or removed.
std::optional<QString> fullscreenPref(bool fullScreen);

}  // namespace ivrelt
