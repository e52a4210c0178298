#pragma once
// Where a notification's link may take the user. The link comes from the service and only ever
// selects one of the app's own pages; it is never opened as an address.
#include <QString>

#include <optional>
#include <vector>

namespace ivrelt::inbox {

// The app location ("path?query") for `linkPath` when its path matches one of
// `routePatterns` ("/orders/:id": literal segments exactly, a ":name" segment any one
// segment); nothing for an absent or empty link, a full or scheme-relative address, a path
// with "." or ".." segments, a backslash, blanks or a fragment, or a path no pattern has.
std::optional<QString> notificationLocation(const std::optional<QString>& linkPath,
                                            const std::vector<QString>& routePatterns);

}  // namespace ivrelt::inbox
