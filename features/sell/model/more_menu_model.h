#pragma once
// The entries of the till's More menu: which are shown and which can be chosen.
#include <QList>

#include "features/till/public/till_state.h"

namespace ivrelt {

enum class MoreEntry { exchange, hold, saveQuote, quotes, clear, cash, noSale, fullscreen, keys, report, close };

struct MoreFacts {
  bool openShift = false;
  bool canRefund = false;  // "pos.refund"
  bool canDrawer = false;  // "pos.drawer"
  TillPanel panel = TillPanel::bill;
  bool exchangeDraft = false;
  bool addToDraft = false;
  bool online = true;
  bool billHasLines = false;
};

struct MoreRow {
  MoreEntry entry;
  bool enabled = true;
  bool dividerBefore = false;
  friend bool operator==(const MoreRow&, const MoreRow&) = default;
};

// The shown entries in menu order.
QList<MoreRow> moreRows(const MoreFacts& facts);

}  // namespace ivrelt
