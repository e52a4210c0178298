#pragma once
// The demo shop's team: eight members over the roles and statuses (a suspended admin, an
// accountant the pickers do not offer, a cashier limited to the point of sale) and three
// invitations, one expired; role and limit changes, removal, invitation, resend and revoke.
#include <string>

#include "support/fake_service.h"

namespace ivrelt::demo {

// The owner's row belongs to `ownerUserId`, the signed-in user.
void scriptTeam(test::FakeService& service, const std::string& ownerUserId);

}  // namespace ivrelt::demo
