#pragma once
// Holds a widget's subscriptions to providers and ends them with the widget, so no callback
// reaches a widget that is gone. Declare it as the widget's last member (members go in reverse
// order, so it goes first) or make it with `new` as the widget's child:
//
//   Watch watch_{this, container};
//   watch_.on(ordersProvider(query), [this](const AsyncValue<OrderPageDto>& v) { render(v); });
#include <QObject>

#include <utility>
#include <vector>

#include "core/state/provider_container.h"

namespace ivrelt {

class Watch : public QObject {
 public:
  Watch(QObject* owner, ProviderContainer& container);
  ~Watch() override;

  // Calls cb with the current value at once (unless fireNow is false) and after each change.
  // Takes a provider or a select() of one.
  template <class Source, class F>
  void on(const Source& source, F cb, bool fireNow = true) {
    subscriptions_.push_back(container_.listen(source, std::move(cb), fireNow));
  }
  // Ends every subscription made so far.
  void clear();
  ProviderContainer& container() const { return container_; }

 private:
  ProviderContainer& container_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace ivrelt
