#include "core/sse/live_change.h"

#include "core/api/json.h"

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
  const QString rest = line.mid(prefix.size()).trimmed();
  if (rest.isEmpty()) return std::nullopt;
  const QByteArray utf8 = rest.toUtf8();
  Json value = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  if (!value.is_object()) throw LiveLineError("live event data is not a JSON object");
  const auto type = value.find("type");
  if (type == value.end() || !type->is_string()) return std::nullopt;
  const auto& text = type->get_ref<const std::string&>();
  if (text == "notifications") return LiveChange::notifications;
  if (text == "threads") return LiveChange::threads;
  return std::nullopt;
}

}  // namespace ivrelt
