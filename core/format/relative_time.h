#pragma once
// How long ago something happened, in the short form lists and subtitles use.
#include <QString>

#include "core/time/instant.h"
#include "l10n/strings.h"

namespace ivrelt {

// "just now" below a minute (and for a time in the future), "12 min ago", "5 h ago", then the
// weekday and time on the shop's clock up to six days ("Mon 14:05", always English), and the
// shop date from seven days on ("3 Jan").
QString relativeTime(const PosStrings& strings, const Instant& time, const Instant& now = Instant::nowUtc());

}  // namespace ivrelt
