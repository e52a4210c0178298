#pragma once
// The exchange dialog's form: the sale found, what of it comes back (a count per line, or the
// serial numbers of a serial line), the credit, and the draft the till takes over.
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_sales.h"
#include "core/money/decimal.h"
#include "features/till/public/return_lines.h"
#include "features/till/public/till_state.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

inline constexpr int kExchangeSearchLimit = 6;
inline constexpr int kExchangeReasonLength = 200;

// The newest counter sales matching `query` (at most kExchangeSearchLimit), refunded ones left
// out: nothing of them can come back. Fails with the request's ApiProblem.
QCoro::Task<std::vector<api::SaleListItemDto>> findExchangeSales(std::shared_ptr<api::AppPosClient> client,
                                                                 QString query);

class ExchangeForm {
 public:
  struct Line {
    ReturnLine line;
    QStringList serials;  // still sold; a line with any is chosen by its serials
    int count = 0;
  };

  // A loaded sale: what comes back starts empty.
  void setSale(api::SaleDetailDto sale);
  const std::optional<api::SaleDetailDto>& sale() const { return sale_; }
  std::vector<Line> lines() const;

  int count(const QString& lineId) const;
  bool canLess(const QString& lineId) const { return count(lineId) >= 1; }
  bool canMore(const QString& lineId) const;
  void less(const QString& lineId);
  void more(const QString& lineId);
  QStringList picks(const QString& lineId) const { return picks_.value(lineId); }
  // Adds or drops a serial; the line's count becomes the number of its picks.
  void toggleSerial(const QString& lineId, const QString& serial);

  bool restock() const { return restock_; }
  void setRestock(bool on) { restock_ = on; }
  const QString& reason() const { return reason_; }
  // Cut at kExchangeReasonLength characters.
  void setReason(const QString& text);

  // Σ each × count, rounded once over the sum.
  Decimal credit() const;
  // A sale, a line coming back and a reason that is not blank.
  bool canStart() const;
  // None while it cannot start.
  std::optional<ExchangeDraft> draft() const;

 private:
  std::int64_t leftOf(const QString& lineId) const;
  // Counts kept within 0 .. left, whatever the serial picks say.
  QHash<QString, int> counts() const;

  std::optional<api::SaleDetailDto> sale_;
  std::vector<ReturnLine> returnable_;
  QHash<QString, QStringList> serials_;
  QHash<QString, int> quantities_;
  QHash<QString, QStringList> picks_;
  bool restock_ = true;
  QString reason_;
};

}  // namespace ivrelt
