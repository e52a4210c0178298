#pragma once
// The app's route table and the path builders of its detail pages.
#include <QHash>
#include <QString>

#include <vector>

#include "app/router/route.h"

namespace ivrelt {

// Each id is escaped into exactly one path segment, so an id holding "/" or "?" still opens
// its own page.
struct Routes {
  static QString order(const QString& id);
  static QString product(const QString& id);
  static QString customer(const QString& id);
  static QString thread(const QString& id);
  static QString sale(const QString& id);
  static QString session(const QString& id);
  static QString quotation(const QString& id);
  static QString ledger(const QString& customerId);
  static QString purchase(const QString& id);
  static QString supplier(const QString& id);
  static QString partner(const QString& id);
};

enum class RoutePlacement {
  outsideShell,
  shell,
  // Inside the shell and the counter guard.
  counter,
};

struct RouteInfo {
  QString path;    // the full pattern
  QString parent;  // the full pattern of the parent page, empty for none
  QString screen;  // the screen's type name
  RoutePlacement placement;
};

// In matching order.
const std::vector<RouteInfo>& routeTable();

// "/pos": the frame around every counter route, kept while only the counter page changes. It is
// no row of the table (nothing opens it by itself); a feature registers its frame under it.
QString counterFramePattern();

// The builders of the screens that exist so far, by full pattern; every other route shows a
// PlaceholderPage titled with its screen's name.
struct RouteScreens {
  QHash<QString, PageBuilder> pages;
  // Parent pages that show their child inside themselves.
  QHash<QString, FrameBuilder> frames;
  QHash<QString, ExitGuard> exitGuards;
  FrameBuilder appShell;  // default: a bare frame
  FrameBuilder posGate;   // the counter frame; default: a bare frame
};

std::vector<Route> buildRouteTable(const RouteScreens& screens = {});

}  // namespace ivrelt
