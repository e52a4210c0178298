#pragma once
// The return sheet's form: what comes back of one sale, how the money goes back, and the request
// it makes. One draft per opening of the sheet; its write (key and bytes) is the sheet's.
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_sales.h"
#include "core/form/opening_key.h"
#include "core/money/decimal.h"
#include "features/pos/public/pos_context.h"
#include "features/till/public/return_lines.h"
#include "l10n/strings.h"

namespace ivrelt {

class ProviderContainer;

namespace api {
class AppPosClient;
}

inline constexpr int kReturnReasonLength = 250;

// A register with an open shift: its drawer can pay cash out.
struct ReturnDrawer {
  QString id;
  QString name;
  friend bool operator==(const ReturnDrawer&, const ReturnDrawer&) = default;
};

class ReturnDraft {
 public:
  using Tender = api::ReturnInputDtoRefundTender;

  ReturnDraft(api::SaleDetailDto sale, const PosContext& context);

  const api::SaleDetailDto& sale() const { return sale_; }
  const std::vector<ReturnLine>& lines() const { return lines_; }
  QStringList soldSerialsOf(const QString& lineId) const { return serials_.value(lineId); }
  const std::vector<ReturnDrawer>& drawers() const { return drawers_; }
  bool hasCustomer() const;

  // Cash only with a drawer to pay from, due only for a known customer.
  std::vector<Tender> tenderChoices() const;
  static QString tenderLabel(const PosStrings& strings, Tender tender);
  Tender tender() const { return tender_; }
  void setTender(Tender tender) { tender_ = tender; }

  int picked(const QString& lineId) const { return picked_.value(lineId, 0); }
  bool canLess(const QString& lineId) const { return picked(lineId) >= 1; }
  bool canMore(const QString& lineId) const;
  void more(const QString& lineId);
  void less(const QString& lineId);
  QStringList pickedSerials(const QString& lineId) const { return pickedSerials_.value(lineId); }
  // A serial line counts exactly the serials chosen.
  void toggleSerial(const QString& lineId, const QString& serial);

  bool restock() const { return restock_; }
  void setRestock(bool on) { restock_ = on; }
  const QString& reason() const { return reason_; }
  // Cut at kReturnReasonLength characters.
  void setReason(const QString& text);
  const std::optional<QString>& drawer() const { return drawer_; }
  void setDrawer(const std::optional<QString>& registerId) { drawer_ = registerId; }

  // Paid on this sale and not yet handed back: totalPaid + duePaid - totalRefunded, at least 0.
  Decimal paidLeft() const;
  Decimal refundTotal() const;
  // What goes back as the tender (0 when it all comes off the due) and what comes off the due.
  Decimal paidPart() const;
  Decimal duePart() const;

  // The note under the tender when part of the refund comes off the due although a tender was
  // chosen; none otherwise.
  std::optional<QString> splitNote(const PosStrings& strings) const;
  bool showsDrawerChoice() const;
  bool canSubmit() const;
  api::ReturnInputDto body() const;

 private:
  api::SaleDetailDto sale_;
  std::vector<ReturnLine> lines_;
  QHash<QString, QStringList> serials_;
  std::vector<ReturnDrawer> drawers_;
  Tender tender_ = Tender::card;
  bool restock_ = true;
  QHash<QString, int> picked_;
  QHash<QString, QStringList> pickedSerials_;
  QString reason_;
  std::optional<QString> drawer_;
};

// The good notice after a return: what to hand back and what came off the due.
QString returnDoneText(const PosStrings& strings, const api::ReturnResultDto& result, const QString& currency);

// The draft's return as it goes over the wire, byte for byte on every retry of one opening.
KeyedRequest returnRequest(const ReturnDraft& draft);
// The answer of a stored return; none when it cannot be read.
std::optional<api::ReturnResultDto> returnResultOf(const Json& answer);

// The sheet's one write over the counter's client, read when the sheet is made; the sheet sends
// it through its dialog's key and never calls the service itself.
class ReturnCommands {
 public:
  explicit ReturnCommands(ProviderContainer& container);
  // Its answer must read as a return's result; a reused key's return is not read again (the sale
  // reloads once the sheet closes).
  KeyedWrite write() const;

 private:
  std::shared_ptr<api::AppPosClient> client_;
};

}  // namespace ivrelt
