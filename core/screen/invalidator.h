#pragma once
// Marks what a write changed as stale, so that every screen reading it fetches it again. A
// controller takes this rather than the whole container: what it may change is all it needs.
namespace ivrelt {

class FamilyHandle;
class ProviderContainer;
class ProviderHandle;

class Invalidator {
 public:
  virtual ~Invalidator() = default;
  virtual void invalidate(const ProviderHandle& provider) = 0;
  // Every member of the family.
  virtual void invalidate(const FamilyHandle& family) = 0;
};

// Invalidates in the container, which must outlive it.
class ContainerInvalidator final : public Invalidator {
 public:
  explicit ContainerInvalidator(ProviderContainer& container) : container_(container) {}
  void invalidate(const ProviderHandle& provider) override;
  void invalidate(const FamilyHandle& family) override;

 private:
  ProviderContainer& container_;
};

}  // namespace ivrelt
