#pragma once
// The Home dashboard's period in days (1, 7, 30 or 90), kept on the device across starts.
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/state/provider_container.h"

namespace ivrelt {

inline constexpr int kDefaultHomePeriod = 30;

// A stored period that counts: "1", "7", "30" or "90"; anything else (none, "14", letters) none.
std::optional<int> parseHomePeriod(const std::optional<QString>& stored);

class HomePeriod : public Notifier<int> {
 public:
  // 30 at once; the stored period replaces it when it is read, unless one was chosen meanwhile.
  int build() override;
  // Takes effect at once; stored without waiting, a failed write forgotten.
  void set(int days);

 private:
  QCoro::Task<> readStored();
  QCoro::Task<> store(int days);
  bool chosen_ = false;
};

extern const NotifierProvider<HomePeriod> homePeriodProvider;

}  // namespace ivrelt
