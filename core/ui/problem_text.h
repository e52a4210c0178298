#pragma once
// What the shared feedback shows for a failure, a notice or a change, chosen without a screen.
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

#include "core/api/api_problem.h"
#include "core/ui/glyphs.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

namespace ivrelt {

// The problem a thrown value stands for: an ApiProblem as it is, anything else the unknown
// problem (no status, messages, request id or details).
ApiProblem problemOf(const std::exception_ptr& error);

// The server's messages, else a fixed text for the kind.
QString describeProblem(const PosStrings& strings, const ApiProblem& problem);
QString describeProblem(const PosStrings& strings, const std::exception_ptr& error);

// The request id to quote, never for network and time-out failures (the server never saw them).
std::optional<QString> problemReference(const ApiProblem& problem);

struct SnackBarContent {
  QString message;
  ToastTone tone = ToastTone::plain;  // the icon before the message
  std::optional<QString> reference;   // copied by the "ID" action
  bool closeButton = false;
  int width = 520;
  // None: stays until closed.
  std::optional<std::chrono::milliseconds> duration;

  friend bool operator==(const SnackBarContent&, const SnackBarContent&) = default;
};

// None for a cancelled call: nothing is shown and the bar on screen stays.
std::optional<SnackBarContent> problemSnackBar(const PosStrings& strings, const std::exception_ptr& error);
SnackBarContent toastSnackBar(const QString& message, ToastTone tone);

struct ErrorStateContent {
  QString title;
  std::optional<QString> body;
  Glyph icon = Glyph::errorOutline;

  friend bool operator==(const ErrorStateContent&, const ErrorStateContent&) = default;
};

ErrorStateContent errorStateContent(const PosStrings& strings, const std::exception_ptr& error);

}  // namespace ivrelt
