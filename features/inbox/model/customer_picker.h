#pragma once
// The search behind the dialog that links a conversation to a customer: at once when it opens,
// then after each pause in typing; only the newest search's answer or problem counts.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/customers.h"
#include "core/list/debounce.h"
#include "core/list/latest_only.h"

namespace ivrelt {

namespace api {
class AppClient;
}
class Scheduler;

inline constexpr int kCustomerPickerLimit = 20;
inline constexpr std::chrono::milliseconds kCustomerPickerPause{300};

class ThreadCustomerSearch : public QObject {
  Q_OBJECT

 public:
  ThreadCustomerSearch(std::shared_ptr<api::AppClient> client, std::shared_ptr<Scheduler> scheduler,
                       QObject* parent = nullptr);
  ~ThreadCustomerSearch() override;

  // The first search, without a text.
  void start();
  // A change of the field: searched once typing pauses, trimmed.
  void typed(const QString& text);
  // The dialog closed: a pending search and late answers change nothing.
  void stop();

  // None until the first answer.
  const std::optional<std::vector<api::CustomerDto>>& results() const { return results_; }
  const std::exception_ptr& problem() const { return problem_; }
  bool loading() const { return !results_ && !problem_; }

 signals:
  void changed();

 private:
  QCoro::Task<> search(QString q);

  std::shared_ptr<api::AppClient> client_;
  Debounce debounce_;
  LatestOnly latest_;
  bool stopped_ = false;
  std::optional<std::vector<api::CustomerDto>> results_;
  std::exception_ptr problem_;
};

}  // namespace ivrelt
