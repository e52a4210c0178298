#pragma once
// A payment voucher as A4 page elements: who paid whom, how, for which orders, the total in
// figures and in words, the notes and two signature lines at the foot. Lines that do not fit
// continue on further pages; the total, the words, the notes and the signatures always follow
// the last line, and nothing is cut.
#include <QString>

#include <optional>
#include <vector>

#include "features/printing/public/document/element.h"
#include "l10n/strings.h"

namespace ivrelt::voucher {

inline constexpr qreal kSheetWidth = 794;
inline constexpr qreal kSheetHeight = 1122.94;

struct VoucherLine {
  QString label;   // the order it pays, or on account
  QString amount;  // formatted in the currency
};

// Every text already formatted; the labels come from the strings.
struct VoucherSheet {
  QString number;
  QString dateTime;
  QString shopName;
  std::optional<QString> shopPhone;
  QString supplierName;
  std::optional<QString> supplierPhone;
  std::optional<QString> supplierAddress;
  QString method;
  QString recorder;
  std::vector<VoucherLine> lines;
  QString total;
  QString words;
  std::vector<QString> notes;
};

doc::Elements voucherPages(const VoucherSheet& sheet, const PosStrings& strings);

}  // namespace ivrelt::voucher
