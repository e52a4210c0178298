#pragma once
// The registry of platform services that the host fills and the app reads.
// Header-only: the host owns the implementations, the app library sees only these interfaces.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ivrelt::platform {

class PlatformService {
 public:
  virtual ~PlatformService() = default;
};

// Each service interface names itself (kName) and marks itself as the lookup type (Interface).
template <typename S>
concept ServiceInterface = std::is_base_of_v<PlatformService, S> && std::is_same_v<S, typename S::Interface>;

class PlatformServices {
 public:
  // Registers a service under its interface's name; a second one of the same kind replaces the
  // first in place, so the registration order stays that of the first registration.
  template <typename Impl>
  void add(std::unique_ptr<Impl> service) {
    using I = typename Impl::Interface;
    static_assert(ServiceInterface<I> && std::is_base_of_v<I, Impl>);
    std::unique_ptr<PlatformService> base(static_cast<I*>(service.release()));
    for (auto& entry : entries_) {
      if (entry.name == I::kName) {
        entry.service = std::move(base);
        return;
      }
    }
    entries_.push_back({std::string(I::kName), std::move(base)});
  }

  // The registered service of that kind, or nullptr.
  template <ServiceInterface S>
  S* get() const {
    for (const auto& entry : entries_) {
      if (entry.name == S::kName) return static_cast<S*>(entry.service.get());
    }
    return nullptr;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_) out.push_back(entry.name);
    return out;
  }

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<PlatformService> service;
  };
  std::vector<Entry> entries_;
};

}  // namespace ivrelt::platform
