#pragma once
// Where a notification's link takes the user inside the app.
#include <QString>

#include <optional>

namespace ivrelt {

// The app route for a notification's web dashboard link, or nothing when that page exists only
// on the web. Only the link's path and query are read (also of a full address), and only fixed
// routes come out, with an id kept only when it has the service's id form, so the link itself
// is never opened. An absent, empty or unreadable link, or one without a first segment, opens
// "/home".
std::optional<QString> appPathForLink(const std::optional<QString>& linkPath);

}  // namespace ivrelt
