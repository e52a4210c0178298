/*
 * Turns a caught exception into the wording for a snack bar or an error page. problemOf() reduces
 * the pointer to an ApiProblem, describeProblem() and problemReference() choose the text and
 * request id from it, and the content builders pack those into structs. toastSnackBar() bypasses
 * this path and takes a finished message.
 */
#include "core/ui/problem_text.h"

namespace ivrelt {

namespace {

bool unreachable(ApiProblemKind kind) { return kind == ApiProblemKind::network || kind == ApiProblemKind::timeout; }

}  // namespace

// An exception_ptr shows its type only when rethrown. A null pointer or an exception of another
// type gives the unknown problem, so callers need no case for either.
ApiProblem problemOf(const std::exception_ptr& error) {
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const ApiProblem& problem) {
      return problem;
    } catch (...) {
    }
  }
  return ApiProblem::unknownProblem();
}

QString describeProblem(const PosStrings& strings, const ApiProblem& problem) {
  // Comes first so that connection failures show the translated text even when the problem carries
  // a message of its own.
  if (unreachable(problem.kind())) return strings("desk.error.network");
  if (auto message = problem.message()) return *message;
  return strings(problem.kind() == ApiProblemKind::forbidden ? "desk.error.forbidden" : "desk.error.generic");
}

QString describeProblem(const PosStrings& strings, const std::exception_ptr& error) {
  return describeProblem(strings, problemOf(error));
}

std::optional<QString> problemReference(const ApiProblem& problem) {
  if (unreachable(problem.kind())) return std::nullopt;
  return problem.requestId();
}

std::optional<SnackBarContent> problemSnackBar(const PosStrings& strings, const std::exception_ptr& error) {
  const ApiProblem problem = problemOf(error);
  // A cancelled request yields no bar; errorStateContent() has no such case and describes it like
  // the other kinds.
  if (problem.kind() == ApiProblemKind::cancelled) return std::nullopt;
  SnackBarContent content;
  content.message = describeProblem(strings, problem);
  content.reference = problemReference(problem);
  content.closeButton = true;
  content.width = 560;
  // A bar with a reference waits for the user, who may still want to copy it.
  if (!content.reference) content.duration = std::chrono::seconds(8);
  return content;
}

SnackBarContent toastSnackBar(const QString& message, ToastTone tone) {
  SnackBarContent content;
  content.message = message;
  content.tone = tone;
  content.width = 520;
  content.duration = tone == ToastTone::bad ? std::chrono::seconds(6) : std::chrono::seconds(3);
  return content;
}

ErrorStateContent errorStateContent(const PosStrings& strings, const std::exception_ptr& error) {
  const ApiProblem problem = problemOf(error);
  ErrorStateContent content;
  content.title = describeProblem(strings, problem);
  if (auto reference = problemReference(problem)) {
    content.body = strings("desk.error.requestId", {{QStringLiteral("id"), *reference}});
  }
  content.icon = unreachable(problem.kind()) ? Glyph::wifiOff : Glyph::errorOutline;
  return content;
}

}  // namespace ivrelt
