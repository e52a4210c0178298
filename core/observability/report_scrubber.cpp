#include "core/observability/report_scrubber.h"

#include <QRegularExpression>

namespace ivrelt {

namespace {

const QString kRedacted = QStringLiteral("[redacted]");

QString replaceUrls(const QString& text) {
  static const QRegularExpression url(
      QStringLiteral(R"(\b([A-Za-z][A-Za-z0-9+.\-]*://)(?:[^\s/?#@"'<>]*@)?([^\s?#"'<>]*)(?:[?#][^\s"'<>]*)?)"));
  QString out = text;
  return out.replace(url, QStringLiteral("\\1\\2"));
}

QString replaceAuthSchemes(const QString& text) {
  static const QRegularExpression scheme(QStringLiteral(R"(\b(Bearer|Basic)\s+[^\s,;"'\[]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
  QString out = text;
  return out.replace(scheme, QStringLiteral("\\1 ") + kRedacted);
}

QString replaceNamedSecrets(const QString& text) {
  static const QRegularExpression named(
      QStringLiteral(R"(\b([A-Za-z_\-]*(?:password|passwd|token|secret|otp|pin|code|apikey|api_key|authorization))"
                     R"((["']?\s*[:=]\s*["']?)(?!\[redacted\])[^\s,;"'&]+)"),
      QRegularExpression::CaseInsensitiveOption);
  QString out = text;
  return out.replace(named, QStringLiteral("\\1\\2") + kRedacted);
}

QString replaceWebTokens(const QString& text) {
  static const QRegularExpression jwt(QStringLiteral(R"(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+(?:\.[A-Za-z0-9_\-]+)?)"));
  QString out = text;
  return out.replace(jwt, kRedacted);
}

QString replaceLongRuns(const QString& text) {
  static const QRegularExpression run(QStringLiteral(R"([A-Za-z0-9_+=\-]{32,})"));
  static const QRegularExpression uuid(
      QStringLiteral(R"(^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$)"));
  QString out;
  qsizetype from = 0;
  auto it = run.globalMatch(text);
  while (it.hasNext()) {
    const auto match = it.next();
    const QString piece = match.captured();
    bool letter = false;
    bool digit = false;
    for (const QChar c : piece) {
      letter = letter || c.isLetter();
      digit = digit || c.isDigit();
    }
    if (!letter || !digit || uuid.match(piece).hasMatch()) continue;
    out += text.mid(from, match.capturedStart() - from) + kRedacted;
    from = match.capturedEnd();
  }
  return out + text.mid(from);
}

}  // namespace

QString scrubReportText(const QString& text) {
  return replaceLongRuns(replaceWebTokens(replaceNamedSecrets(replaceAuthSchemes(replaceUrls(text)))));
}

}  // namespace ivrelt
