#pragma once
// Loads the counter context of the active shop; falls back to this device's offline snapshot.
#include <QString>

#include <cstdint>
#include <exception>

#include "core/api/generated/models/auth_decl.h"
#include "core/state/provider_container.h"
#include "features/pos/public/pos_context.h"

namespace ivrelt {

// The shop has no counter for this member (or nobody is signed in with an active shop).
struct PosNotAvailable : std::exception {
  const char* what() const noexcept override { return "no counter for this shop"; }
};

// The till entry that holds the snapshot, and how old it may be to start a till offline.
inline constexpr char kSnapshotEntry[] = "snapshot";
inline constexpr std::int64_t kSnapshotMaxAgeSeconds = 7 * 24 * 60 * 60;

class PosContextController : public AsyncNotifier<PosContext> {
 public:
  QCoro::Task<PosContext> build() override;
  // Refreshes the registers in place; never fails with a service problem. An answer that comes
  // after a newer reload, a rebuild or a shop switch changes nothing.
  QCoro::Task<> reloadRegisters();

 private:
  std::uint64_t reloads_ = 0;
};

// The user's first and last name, else the e-mail, else the phone, else empty.
QString memberNameOf(const api::AuthenticatedUserDto& user);

// Kept for the app's lifetime. Tests of other areas override it with a fixed context.
extern const NotifierProvider<PosContextController> posContextProvider;

}  // namespace ivrelt
