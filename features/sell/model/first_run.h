#pragma once
// The checklist a shop that has never sold at the counter sees on the till.
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

#include "core/state/provider_container.h"

namespace ivrelt {

struct PosContext;

inline constexpr char kFirstRunDismissedPref[] = "firstRunDismissed";
inline constexpr char kTestPrintedPref[] = "testPrinted";

struct FirstRunFacts {
  bool hasProducts = true;
  bool printed = true;
  bool show = false;
  friend bool operator==(const FirstRunFacts&, const FirstRunFacts&) = default;
};

// Worked out again each time a card watches it anew.
extern const FutureProvider<FirstRunFacts> firstRunProvider;

// The first active register of the context with an open shift.
std::optional<QString> firstOpenRegister(const PosContext& context);

enum class FirstRunStep { products, printer, shift, sale };

struct FirstRunItem {
  FirstRunStep step;
  const char* labelKey;
  bool done = false;
  const char* actionKey = nullptr;  // the shortcut's label, shown while not done
};

// The four items in order; `shiftOpen`: an active register of the context has an open shift.
QList<FirstRunItem> firstRunItems(const FirstRunFacts& facts, bool shiftOpen);
int doneCount(const QList<FirstRunItem>& items);

// The dashboard's page for a new product: "/t/", the slug as one escaped path segment, then
// "/products/new"; none unless the dashboard URL is an http(s) address with a host.
std::optional<QUrl> newProductLink(const std::optional<QString>& dashboardUrl, const QString& tenantSlug);

}  // namespace ivrelt
