#pragma once
// What a line of the live event stream announces.
#include <QString>

#include <optional>
#include <stdexcept>

namespace ivrelt {

enum class LiveChange { notifications, threads };

// "LiveChange.notifications", "LiveChange.threads"
QString liveChangeText(LiveChange change);

// One event. No ==: two events of the same kind are two events, and each reaches the listeners.
struct LiveEvent {
  LiveChange change;
};

// A data line whose JSON is not an object: the connection it came on is dropped.
class LiveLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One line without its line end: the change of a "data:" line whose JSON object has a known
// "type", else nothing. Throws LiveLineError when that JSON is valid but not an object.
std::optional<LiveChange> parseLiveLine(const QString& line);

}  // namespace ivrelt
