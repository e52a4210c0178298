/*
 * Implements the header list, the cancel token and the text of a failure. Headers sit in a plain
 * vector searched from the front without regard to case, so order and repeats survive. Copies of a
 * token share one CancelState: onCancel() registers listeners there, and the first cancel() takes
 * them all out and runs them in order of registration.
 */
#include "core/net/http_types.h"

#include <QPointer>

namespace ivrelt::net {

// No lock guards it: a token and its copies belong on one thread.
class CancelState {
 public:
  bool cancelled = false;
  // A destroyed context turns its QPointer null, which marks the entry as dead.
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> listeners;
};

CancelToken::CancelToken() : state_(std::make_shared<CancelState>()) {}

void CancelToken::cancel() {
  if (state_->cancelled) return;
  // Set before the listeners run: a cancel() from inside one returns at once and an onCancel()
  // registers nothing. The loop walks a local list, so what a listener does to the token cannot
  // disturb it.
  state_->cancelled = true;
  auto listeners = std::move(state_->listeners);
  state_->listeners.clear();
  for (auto& [context, fn] : listeners)
    if (context) fn();
}

bool CancelToken::isCancelled() const { return state_->cancelled; }

void CancelToken::onCancel(QObject* context, std::function<void()> onCancel) const {
  if (state_->cancelled) return;
  // A long-lived token (one per live connection loop) sees many requests: drop finished ones.
  std::erase_if(state_->listeners, [](const auto& l) { return l.first.isNull(); });
  state_->listeners.emplace_back(context, std::move(onCancel));
}

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries) {
  for (const auto& [name, value] : entries) add(name, value);
}

std::optional<QString> HttpHeaders::value(const QString& name) const {
  for (const auto& [n, v] : entries_)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return std::nullopt;
}

QStringList HttpHeaders::values(const QString& name) const {
  QStringList out;
  for (const auto& [n, v] : entries_)
    if (n.compare(name, Qt::CaseInsensitive) == 0) out << v;
  return out;
}

bool HttpHeaders::contains(const QString& name) const { return value(name).has_value(); }

// The first match keeps its place and spelling, later ones are erased: setting `a` to 9 in A:1,
// b:2, a:3 leaves A:9, b:2. Without a match the entry is appended.
void HttpHeaders::set(const QString& name, const QString& value) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first.compare(name, Qt::CaseInsensitive) == 0) {
      it->second = value;
      ++it;
      while (it != entries_.end()) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0)
          it = entries_.erase(it);
        else
          ++it;
      }
      return;
    }
  }
  entries_.emplace_back(name, value);
}

void HttpHeaders::add(const QString& name, const QString& value) { entries_.emplace_back(name, value); }

void HttpHeaders::remove(const QString& name) {
  std::erase_if(entries_, [&](const Entry& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString httpFailureTypeName(HttpFailureType type) {
  switch (type) {
    case HttpFailureType::connectionTimeout:
      return QStringLiteral("connectionTimeout");
    case HttpFailureType::sendTimeout:
      return QStringLiteral("sendTimeout");
    case HttpFailureType::receiveTimeout:
      return QStringLiteral("receiveTimeout");
    case HttpFailureType::badCertificate:
      return QStringLiteral("badCertificate");
    case HttpFailureType::badResponse:
      return QStringLiteral("badResponse");
    case HttpFailureType::cancel:
      return QStringLiteral("cancel");
    case HttpFailureType::connectionError:
      return QStringLiteral("connectionError");
    case HttpFailureType::unknown:
      return QStringLiteral("unknown");
    case HttpFailureType::transformTimeout:
      return QStringLiteral("transformTimeout");
  }
  // Reached only by a value outside the enum, as each enumerator returns above.
  return QStringLiteral("unknown");
}

// The text leaves out a full URL's query: a presigned upload carries its signature there.
HttpFailure::HttpFailure(HttpFailureType type, RequestOptions request, std::optional<HttpResponse> response,
                         QString message)
    : type_(type), request_(std::move(request)), response_(std::move(response)), message_(std::move(message)) {
  // Reads the members, since the parameters have been moved from. A 404 for /files/7?sig=x gives
  // "HttpFailure(badResponse, GET /files/7, status 404: HTTP status 404)".
  QString text = QStringLiteral("HttpFailure(") + httpFailureTypeName(type_) + QStringLiteral(", ") + request_.method +
                 QLatin1Char(' ') + request_.path.section(QLatin1Char('?'), 0, 0);
  if (response_) text += QStringLiteral(", status ") + QString::number(response_->status);
  if (!message_.isEmpty()) text += QStringLiteral(": ") + message_;
  text += QLatin1Char(')');
  // Kept as a member because what() returns a pointer into it.
  what_ = text.toUtf8();
}

}  // namespace ivrelt::net
