#pragma once
// Requests numbered so that only the newest answer counts: a search typed on while an older one
// is in flight, a filter changed before its page came back. Each request takes a ticket; an
// answer whose ticket is no longer the newest, or whose owner is gone, changes nothing.
//
//   const LatestOnly::Ticket ticket = latest_.next();
//   const auto rows = co_await apiCall(client->search(q));
//   if (!ticket.current()) co_return;   // also false once the owner was destroyed
#include <cstdint>
#include <memory>

namespace ivrelt {

class LatestOnly {
 public:
  class Ticket {
   public:
    Ticket() = default;
    // The newest request of a LatestOnly that still stands.
    bool current() const {
      const std::shared_ptr<const std::uint64_t> newest = newest_.lock();
      return newest && *newest == number_;
    }
    std::uint64_t number() const { return number_; }

   private:
    friend class LatestOnly;
    Ticket(std::weak_ptr<const std::uint64_t> newest, std::uint64_t number)
        : newest_(std::move(newest)), number_(number) {}
    std::weak_ptr<const std::uint64_t> newest_;
    std::uint64_t number_ = 0;
  };

  // A new request: every ticket handed out before is outdated.
  Ticket next() {
    ++*newest_;
    return Ticket(newest_, *newest_);
  }
  // Outdates every ticket without starting a request (the owner clears its results).
  void drop() { ++*newest_; }
  std::uint64_t newest() const { return *newest_; }

 private:
  std::shared_ptr<std::uint64_t> newest_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace ivrelt
