#include "features/sell/model/till_keys.h"

#include "features/pos/public/pos_context.h"

namespace ivrelt {

TillFacts tillFactsOf(const TillState& state, const PosContext* context) {
  TillFacts facts;
  facts.hasContext = context != nullptr;
  facts.panel = state.panel;
  facts.billHasLines = !state.cart.lines.isEmpty();
  facts.exchangeDraft = state.exchange.has_value();
  facts.addToDraft = state.addTo.has_value();
  if (context != nullptr && state.registerId) {
    // Only the register the till names counts; there is no fallback to another one here.
    for (const api::PosRegisterDto& reg : context->registers) {
      if (reg.id == *state.registerId && reg.isActive) {
        facts.openShift = reg.openSession.has_value();
        break;
      }
    }
  }
  return facts;
}

namespace {

bool tillKeysPlain(const TillKeyPress& press) {
  return (press.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::NoModifier;
}

TillKeyDecision tillKeysAct(TillKeyAction action) { return TillKeyDecision{action, std::nullopt}; }

bool tillKeysLooked(const TillKeyFacts& facts, const TillKeyPress& press) {
  return press.press && facts.isCurrent && facts.till.hasContext;
}

}  // namespace

bool scannerListens(const TillKeyFacts& facts, const TillKeyPress& press) {
  // Also while paying: a scanner's Enter must never reach the pay panel as "complete the sale";
  // and on the done panel, where a scan starts the next sale.
  const bool panel =
      facts.till.panel == TillPanel::bill || facts.till.panel == TillPanel::pay || facts.till.panel == TillPanel::done;
  // Repeats too: the buffer itself keeps only those inside a burst.
  return tillKeysLooked(facts, press) && !facts.editing && panel && facts.till.openShift;
}

TillKeyDecision decideTillKey(const TillKeyFacts& facts, const TillKeyPress& press,
                              const std::optional<ScanStep>& scan) {
  if (!tillKeysLooked(facts, press)) return {};
  if (scan && scan->code) return {TillKeyAction::scan, scan->code};
  // A held function key acts once.
  if (press.autoRepeat) return {};
  const TillFacts& till = facts.till;
  const bool plain = tillKeysPlain(press);
  switch (press.key) {
    case Qt::Key_F2:
      if (plain) return tillKeysAct(TillKeyAction::focusSearch);
      break;
    case Qt::Key_F4:
      if (plain && till.billHasLines && till.openShift && till.panel == TillPanel::bill)
        return tillKeysAct(TillKeyAction::goPay);
      break;
    case Qt::Key_F8:
      if (plain && till.panel == TillPanel::bill && !till.exchangeDraft && !till.addToDraft)
        return tillKeysAct(TillKeyAction::hold);
      break;
    case Qt::Key_F11:
      if (plain) return tillKeysAct(TillKeyAction::toggleFullscreen);
      break;
    case Qt::Key_F9:
      if (plain) return tillKeysAct(TillKeyAction::toggleRail);
      break;
    default:
      break;
  }
  // A "?" inside a scanner's burst is a character of the code, not a request for the sheet.
  if (press.text == QStringLiteral("?") && !facts.editing && (!scan || scan->heldBefore == 0))
    return tillKeysAct(TillKeyAction::showShortcuts);
  return {};
}

const std::array<ShortcutRow, 8>& shortcutRows() {
  static const std::array<ShortcutRow, 8> rows{{
      {"F2", "keys.search"},
      {"F4", "keys.pay"},
      {"F8", "keys.hold"},
      {"F9", "desk.keys.menu"},
      {"Enter", "keys.enter"},
      {"Esc", "keys.escape"},
      {"\u25AE\u25AE\u25AE", "keys.scan"},
      {"?", "keys.help"},
  }};
  return rows;
}

std::optional<QString> fullscreenPref(bool fullScreen) {
  if (fullScreen) return QStringLiteral("1");
  return std::nullopt;
}

}  // namespace ivrelt
