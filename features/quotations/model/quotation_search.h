#pragma once
// The quotation searches wait for a pause in typing: each keystroke restarts the wait and only
// its end hands the text on. The item editor's product search also numbers its requests, so an
// answer overtaken by a newer search changes nothing.
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/sse/scheduler.h"

namespace ivrelt {

inline constexpr std::chrono::milliseconds kQuotationListPause{300};
inline constexpr std::chrono::milliseconds kQuotationPickerPause{250};
inline constexpr std::chrono::milliseconds kQuotationProductPause{250};

class QuotationPause {
 public:
  QuotationPause(std::shared_ptr<Scheduler> scheduler, std::chrono::milliseconds pause,
                 std::function<void(const QString& text)> settled);
  // The pending wait goes with it.
  ~QuotationPause();
  QuotationPause(const QuotationPause&) = delete;
  QuotationPause& operator=(const QuotationPause&) = delete;

  void typed(const QString& text);
  void cancel();
  bool pending() const { return pending_; }

 private:
  std::shared_ptr<Scheduler> scheduler_;
  std::chrono::milliseconds pause_;
  std::function<void(const QString&)> settled_;
  Scheduler::TimerId timer_ = 0;
  bool pending_ = false;
};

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
  int requests() const { return *counter_; }

 private:
  void send(QString registerId, QString q);

  std::function<void(const std::vector<api::CounterItemDto>&)> shown_;
  ProductFetch fetch_;
  std::unique_ptr<QuotationPause> pause_;
  std::optional<QString> registerId_;
  // Shared with the requests in flight: they compare against it when they answer, and a search
  // gone (its dialog closed) leaves them nothing to show into.
  std::shared_ptr<int> counter_ = std::make_shared<int>(0);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ivrelt
