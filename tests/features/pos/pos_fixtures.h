/*
 * Supplies the request paths and JSON bodies with which the tests stand in for the counter's
 * service, plus a latch that keeps an answer back. A test registers a body under its path on the
 * fake service, or feeds it straight to a fromJson. The builders return fresh values and share no
 * state, so a caller may alter a result freely.
 */
#pragma once
// The counter's answers as the service sends them, shared by the context and guard tests.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/api/json.h"
#include "support/store_record.h"

namespace ivrelt::test {

inline constexpr char kAccessPath[] = "/api/v1/app/me/access";
inline constexpr char kSettingsPath[] = "/api/v1/app/pos/settings";
inline constexpr char kRegistersPath[] = "/api/v1/app/pos/registers";
inline constexpr char kStorePath[] = "/api/v1/app/store";

// Holds answers on the service's thread until released (at most a few seconds).
class AnswerLatch {
 public:
  void release() {
    {
      // The flag changes under the mutex so that a waiter cannot check it, miss the change and
      // then sleep through the notification.
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    // The predicate makes a release that came before the wait count, and ignores spurious
    // wake-ups. After five seconds the wait simply ends, with no sign to the caller that it timed
    // out.
    cv_.wait_for(lock, std::chrono::seconds(5), [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

inline Json accessJson(const std::string& shop, const std::vector<std::string>& permissions) {
  return Json{{"tenantId", shop},
              {"role", "MANAGER"},
              {"posOnly", true},
              {"permissions", permissions},
              {"storefrontUrl", "https://" + shop + ".example.com"}};
}

// Only the discount cap varies; the other values are fixed, and tests change or erase single keys
// in the result.
inline Json settingsJson(double cap = 10) {
  return Json{{"receiptPaper", 80},        {"receiptLogo", true},      {"receiptBarcode", false},
              {"cashierDiscountCap", cap}, {"sellBeyondStock", false}, {"requireSaleCustomer", true},
              {"targetMarginPct", 25},     {"priceRoundTo", 1}};
}

inline Json registerJson(const std::string& id, bool active = true) {
  return Json{{"id", id},           {"name", "Till " + id},   {"locationId", "l-1"}, {"locationName", "Front"},
              {"isActive", active}, {"todaySales", "120.50"}, {"todayCount", 3}};
}

// Every register built here is active, since the default of registerJson applies; an empty id list
// gives an empty array, not null.
inline Json registersJson(const std::vector<std::string>& ids) {
  Json out = Json::array();
  for (const auto& id : ids) out.push_back(registerJson(id));
  return out;
}

inline Json storeJson(const std::string& name) {
  return storeRecordJson({{"name", name},
                          {"slug", "store-slug"},
                          {"currency", "USD"},
                          {"contactPhone", "01700000000"},
                          {"socialLinks", {{"facebook", "https://facebook.com/shop"}}}});
}

}  // namespace ivrelt::test
