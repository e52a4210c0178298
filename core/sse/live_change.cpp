/*
 * Reads one line of the event stream and sorts it into three results: a known change, nothing, or
 * an exception. Nothing means that the line is skipped, whereas LiveLineError ends the connection
 * it came on.
 */
#include "core/sse/live_change.h"

#include "core/api/json_text.h"

namespace ivrelt {

QString liveChangeText(LiveChange change) {
  switch (change) {
    case LiveChange::notifications:
      return QStringLiteral("LiveChange.notifications");
    case LiveChange::threads:
      return QStringLiteral("LiveChange.threads");
  }
  return {};
}

std::optional<LiveChange> parseLiveLine(const QString& line) {
  static const QString prefix = QStringLiteral("data:");
  if (!line.startsWith(prefix, Qt::CaseSensitive)) return std::nullopt;
  // The blank after the colon is optional: data:{"type":"threads"} and data: {"type":"threads"}
  // both give threads.
  const QString rest = line.mid(prefix.size()).trimmed();
  if (rest.isEmpty()) return std::nullopt;
  // Text nested too deeply counts as not JSON: the line is skipped and the stream goes on.
  const std::optional<Json> parsed = parseJson(rest);
  if (!parsed) return std::nullopt;
  const Json& value = *parsed;
  // Broken JSON such as {"type" was skipped above; a valid [1] or 5 throws.
  if (!value.is_object()) throw LiveLineError("live event data is not a JSON object");
  const auto type = value.find("type");
  if (type == value.end() || !type->is_string()) return std::nullopt;
  const auto& text = type->get_ref<const std::string&>();
  if (text == "notifications") return LiveChange::notifications;
  if (text == "threads") return LiveChange::threads;
  return std::nullopt;
}

}  // namespace ivrelt
