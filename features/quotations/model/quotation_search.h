#pragma once
// The quotation searches wait for a pause in typing (the kit's Debounce). The item editor's
// product search also numbers its requests, so an answer overtaken by a newer search changes
// nothing.
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/list/debounce.h"
#include "core/list/latest_only.h"
#include "core/sse/scheduler.h"

namespace ivrelt {

inline constexpr std::chrono::milliseconds kQuotationListPause{300};
inline constexpr std::chrono::milliseconds kQuotationPickerPause{250};
inline constexpr std::chrono::milliseconds kQuotationProductPause{250};

using ProductFetch = std::function<QCoro::Task<std::vector<api::CounterItemDto>>(QString registerId, QString q)>;

class QuotationProductSearch {
 public:
  // `shown` gets each list the editor is to show.
  QuotationProductSearch(std::shared_ptr<Scheduler> scheduler, ProductFetch fetch,
                         std::function<void(const std::vector<api::CounterItemDto>&)> shown);
  ~QuotationProductSearch();
  QuotationProductSearch(const QuotationProductSearch&) = delete;
  QuotationProductSearch& operator=(const QuotationProductSearch&) = delete;

  // Under 2 characters, or without a register, clears the results at once and asks nothing.
  void typed(const QString& text, const std::optional<QString>& registerId);
  // The number of the newest request sent.
  int requests() const { return sent_; }

 private:
  void send(QString registerId, QString q);

  std::function<void(const std::vector<api::CounterItemDto>&)> shown_;
  ProductFetch fetch_;
  std::unique_ptr<Debounce> pause_;
  std::optional<QString> registerId_;
  // A request in flight shows its answer only while its ticket is the newest of a search that
  // still stands (its dialog open).
  LatestOnly latest_;
  int sent_ = 0;
};

}  // namespace ivrelt
