/*
 * Passes the text through five regex replacements, innermost call first, each working on the
 * previous one's output. URLs lose their queries before the name and token rules look at what is
 * left. The long-run pass comes last and catches credentials that no earlier pattern recognised by
 * its shape or name.
 */
#include "core/observability/report_scrubber.h"

#include <QRegularExpression>

namespace ivrelt {

namespace {

// The lookahead in replaceNamedSecrets spells this text out, so change both together. Its brackets
// keep it out of the long-run pattern.
const QString kRedacted = QStringLiteral("[redacted]");

QString replaceUrls(const QString& text) {
  static const QRegularExpression url(
      QStringLiteral(R"re(\b([A-Za-z][A-Za-z0-9+.\-]*://)(?:[^\s/?#@"'<>]*@)?([^\s?#"'<>]*)(?:[?#][^\s"'<>]*)?)re"));
  QString out = text;
  return out.replace(url, QStringLiteral("\\1\\2"));
}

QString replaceAuthSchemes(const QString& text) {
  static const QRegularExpression scheme(QStringLiteral(R"re(\b(Bearer|Basic)\s+[^\s,;"'\[]+)re"),
                                         QRegularExpression::CaseInsensitiveOption);
  QString out = text;
  return out.replace(scheme, QStringLiteral("\\1 ") + kRedacted);
}

// Must follow replaceAuthSchemes: run first, it would turn "Authorization: Bearer abc" into
// "Authorization: [redacted] abc" and leave the credential standing.
QString replaceNamedSecrets(const QString& text) {
  static const QRegularExpression named(
      QStringLiteral(
          R"re(\b([A-Za-z_\-]*(?:password|passwd|token|secret|otp|pin|code|apikey|api_key|authorization))(["']?\s*[:=]\s*["']?)(?!\[redacted\])[^\s,;"'&)]+)re"),
      QRegularExpression::CaseInsensitiveOption);
  QString out = text;
  return out.replace(named, QStringLiteral("\\1\\2") + kRedacted);
}

// Runs before replaceLongRuns, whose character class has no dot and would test each part alone,
// leaving short parts in place.
QString replaceWebTokens(const QString& text) {
  static const QRegularExpression jwt(
      QStringLiteral(R"re(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+(?:\.[A-Za-z0-9_\-]+)?)re"));
  QString out = text;
  return out.replace(jwt, kRedacted);
}

QString replaceLongRuns(const QString& text) {
  static const QRegularExpression run(QStringLiteral(R"re([A-Za-z0-9_+=\-]{32,})re"));
  static const QRegularExpression uuid(
      QStringLiteral(R"re(^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$)re"));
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
    // A spared run is not copied here: from stays put, so the next replacement or the final tail
    // carries it over.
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
