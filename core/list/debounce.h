#pragma once
// A search field waits for a pause in typing: each change restarts the wait, and only its end
// hands the text on, trimmed. Destroying it (the field left the screen) drops a pending report.
//
//   search_ = std::make_unique<Debounce>(scheduler, kSearchPause, [this](const QString& q) { setQuery(q); });
//   connect(field, &QLineEdit::textChanged, [this](const QString& text) { search_->typed(text); });
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "core/sse/scheduler.h"

namespace ivrelt {

// The wait of every list's search field.
inline constexpr std::chrono::milliseconds kSearchPause{300};

class Debounce {
 public:
  Debounce(std::shared_ptr<Scheduler> scheduler, std::chrono::milliseconds pause,
           std::function<void(const QString& text)> settled);
  ~Debounce();
  Debounce(const Debounce&) = delete;
  Debounce& operator=(const Debounce&) = delete;

  // Reports this text, trimmed, once `pause` passes without another change; the same trimmed
  // text as last time is reported again.
  void typed(const QString& text);
  // Runs `fn` once `pause` passes without another call of typed or schedule; `after` in place of
  // the pause for this call alone (a list that searches at once when its field is emptied).
  void schedule(std::function<void()> fn);
  void schedule(std::function<void()> fn, std::chrono::milliseconds after);
  void cancel();
  bool pending() const { return pending_; }

 private:
  std::shared_ptr<Scheduler> scheduler_;
  std::chrono::milliseconds pause_;
  std::function<void(const QString&)> settled_;
  Scheduler::TimerId timer_ = 0;
  bool pending_ = false;
};

}  // namespace ivrelt
