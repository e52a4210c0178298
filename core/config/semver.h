#pragma once
// Orders version texts such as "1.1.5", "1.2.3-beta" or "1.2.3+10".
#include <QString>

namespace ivrelt {

// -1 when a is older than b, 0 when they count as equal, 1 when a is newer. Only the first
// three numbers count; pre-release and build suffixes are ignored; missing or unreadable
// numbers count as 0.
int compareVersions(const QString& a, const QString& b);

}  // namespace ivrelt
