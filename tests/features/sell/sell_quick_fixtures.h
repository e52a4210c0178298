/*
 * Builds the JSON a gadget lookup and a new counter item arrive as, plus a scheduler that stands
 * still until a test moves it. The found-phone builder layers its details over the plain lookup
 * builder, and a caller's own keys go on last, so a test states only what differs. The clock keeps
 * its pending timers in a map and runs them inside advance(), on the caller's thread, so delays
 * are tested without waiting.
 */
#pragma once
// Gadget lookups and counter items as the service sends them, for the quick product tests.
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

#include <string>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/json.h"
#include "core/sse/scheduler.h"

namespace ivrelt::test {

// A lookup answer in the given status ("RUNNING", "FOUND", ...); `extra` replaces keys.
inline Json gadgetJson(const std::string& status, Json extra = Json::object()) {
  Json g{{"status", status},         {"features", Json::array()},
         {"specs", Json::array()},   {"configurations", Json::array()},
         {"photos", Json::array()},  {"checked", false},
         {"warnings", Json::array()}};
  // Replacement is by whole key: passing "warnings" swaps the empty array for the caller's, with
  // no merging, and a key the base lacks, such as "lookupId", is added.
  for (auto it = extra.begin(); it != extra.end(); ++it) g[it.key()] = it.value();
  return g;
}

inline Json gadgetConfigurations(const std::vector<std::string>& labels) {
  Json out = Json::array();
  for (const std::string& label : labels) out.push_back(Json{{"label", label}, {"attributes", Json::object()}});
  return out;
}

// A found lookup of a phone with three versions, specs, features, photos and a warning.
inline Json foundPhoneJson(Json extra = Json::object()) {
  Json specs = Json::array();
  const char* const rows[][3] = {{"Display", "6.6", "inch"},
                                 {"Processor", "Exynos 1480", ""},
                                 {"Main camera", "50", "MP"},
                                 {"Front camera", "32", "MP"},
                                 {"Battery", "5000", "mAh"},
                                 {"Charging", "25", "W"},
                                 {"Weight", "213", "g"},
                                 {"Water resistance", "IP67", ""},
                                 {"SIM", "Dual nano-SIM", ""},
                                 {"Bluetooth", "5.3", ""},
                                 {"Operating system", "Android 14", ""}};
  for (const auto& row : rows) {
    Json detail{{"key", row[0]}, {"value", row[1]}};
    // A row without a unit gets no "unit" key at all: Battery carries "mAh", while Processor has
    // just its key and value.
    if (*row[2] != '\0') detail["unit"] = row[2];
    specs.push_back(detail);
  }
  Json features = Json::array({"Nightography camera", "Four years of OS upgrades", "Knox security",
                               "Super AMOLED 120 Hz", "Stereo speakers", "Fast charging", "Metal frame"});
  Json g = gadgetJson(
      "FOUND",
      {{"lookupId", "lk-1"},
       {"brand", "Samsung"},
       {"name", "Galaxy A55 5G"},
       {"checked", true},
       {"specs", specs},
       {"features", features},
       {"configurations", gadgetConfigurations({"8/128 GB", "8/256 GB", "12/256 GB"})},
       {"photos", Json::array({Json{{"mediaId", "m1"}, {"url", "http://127.0.0.1:1/a.png"}}, Json{{"mediaId", "m2"}}})},
       {"warnings", Json::array({"The price on the page is for another market."})},
       {"categoryPath", "Phones > Android"},
       {"sourceUrl", "https://www.samsung.com/bd/smartphones/galaxy-a55/"}});
  // Applied after the phone's own values, so a caller can replace even the status or the name.
  for (auto it = extra.begin(); it != extra.end(); ++it) g[it.key()] = it.value();
  return g;
}

inline Json quickItemJson(const std::string& name = "Galaxy A55 5G") {
  return Json{{"variantId", "v-new"},
              {"productId", "p-new"},
              {"name", name},
              {"sku", "QP-1"},
              {"price", "42999"},
              {"currency", "BDT"},
              {"onlineVisibility", "HIDDEN"},
              {"stockEverywhere", 3},
              {"tracked", true},
              {"trackSerials", false},
              {"barcode", "8806095467528"}};
}

// One-shot timers that fire only when the test moves the clock; the armed ones can be counted.
class GadgetClock final : public Scheduler {
 public:
  TimerId start(std::chrono::milliseconds delay, std::function<void()> fn) override {
    // Both times are kept: a 300 ms timer started at 500 is due at 800, yet armed(300ms) still
    // finds it by its delay.
    timers_[next_] = Timer{now_ + delay, delay, std::move(fn)};
    // Ids count up and are not reused, so stopping a timer that has already fired erases nothing.
    return next_++;
  }
  void stop(TimerId id) override { timers_.erase(id); }
  int armed(std::chrono::milliseconds delay) const {
    return int(std::count_if(timers_.begin(), timers_.end(), [&](const auto& t) { return t.second.delay == delay; }));
  }
  int armed() const { return int(timers_.size()); }
  std::chrono::milliseconds now() const { return now_; }
  // Fires what falls due up to and including the target, in due order; equal times go by lowest
  // id, since the map is sorted by id and min_element returns the first smallest.
  void advance(std::chrono::milliseconds d) {
    const auto target = now_ + d;
    for (;;) {
      // The search starts afresh each round because a callback may start or stop timers. In
      // advance(200ms) from 0, a callback at 100 that starts a 50 ms timer sees it fire at 150 in
      // the same call. A zero-delay timer that keeps restarting itself would never let the loop
      // end.
      auto it = std::min_element(timers_.begin(), timers_.end(),
                                 [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
      if (it == timers_.end() || it->second.due > target) break;
      now_ = it->second.due;
      // The function is moved out and its entry erased before the call, so the callback can change
      // the map freely and armed() no longer counts the timer that is running.
      auto fn = std::move(it->second.fn);
      timers_.erase(it);
      fn();
    }
    // The clock reaches the target even when no timer was due, so later delays count from there.
    now_ = target;
  }

 private:
  struct Timer {
    std::chrono::milliseconds due;
    std::chrono::milliseconds delay;
    std::function<void()> fn;
  };
  std::chrono::milliseconds now_{0};
  TimerId next_ = 1;
  std::map<TimerId, Timer> timers_;
};

}  // namespace ivrelt::test
