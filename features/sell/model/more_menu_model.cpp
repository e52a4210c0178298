#include "features/sell/model/more_menu_model.h"

namespace ivrelt {

QList<MoreRow> moreRows(const MoreFacts& f) {
  const bool noDraft = !f.exchangeDraft && !f.addToDraft;
  const bool onBill = f.panel == TillPanel::bill;
  QList<MoreRow> rows;
  if (f.openShift && f.canRefund) rows.append({MoreEntry::exchange, onBill && noDraft && f.online, false});
  // What changes the bill is chosen only on the bill panel, never from under a payment.
  rows.append({MoreEntry::hold, f.billHasLines && noDraft && onBill, false});
  rows.append({MoreEntry::saveQuote, f.billHasLines && noDraft && onBill && f.online, false});
  rows.append({MoreEntry::quotes, onBill && noDraft && f.online, false});
  rows.append({MoreEntry::clear, f.billHasLines && onBill, false});
  // The divider after "clear" goes before whatever follows it.
  bool divider = true;
  if (f.openShift && f.canDrawer) {
    rows.append({MoreEntry::cash, true, divider});
    rows.append({MoreEntry::noSale, true, false});
    divider = false;
  }
  rows.append({MoreEntry::fullscreen, true, divider});
  rows.append({MoreEntry::keys, true, false});
  if (f.openShift) rows.append({MoreEntry::report, true, false});
  if (f.openShift && f.canDrawer) rows.append({MoreEntry::close, true, true});
  return rows;
}

}  // namespace ivrelt
