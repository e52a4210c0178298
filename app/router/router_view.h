#pragma once
// The widget host of the router: builds the pages of the current chain and swaps them, keeping
// every frame and parent page whose level stays the same.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/router/route.h"
#include "app/router/router.h"
#include "core/ui/live.h"

class QLabel;
class QStackedWidget;

namespace ivrelt {

// Implemented by a page or frame that wants to hear of a new match while it stays alive (its
// query changed, or the child below it did).
class RoutedWidget {
 public:
  virtual ~RoutedWidget() = default;
  virtual void routeUpdated(const RouteMatch& match) = 0;
  // Kept when only its own parameters change (another thread of the same list), instead of being
  // made anew; it hears of them through routeUpdated.
  virtual bool followsParams() const { return false; }
};

class EmptyState;

// A page still to come: the kit's empty state with the page's title, in the language shown.
class PlaceholderPage : public Live<QWidget> {
  Q_OBJECT

 public:
  // The title as the strings give it for a text key.
  static PlaceholderPage* titled(QString titleKey, QWidget* parent = nullptr);
  // A title that is not translated (a router error).
  explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
  QString title() const;

 protected:
  void render() override;

 private:
  QString title_;
  QString titleKey_;
  EmptyState* empty_;
};

class RouterView : public QWidget {
  Q_OBJECT

 public:
  explicit RouterView(Router* router, QWidget* parent = nullptr);
  ~RouterView() override;

  // Pages for a path that matches no route and for a redirect loop.
  void setNotFoundPage(PageBuilder build);
  void setErrorPage(std::function<QWidget*(const RouterState&)> build);

  // The innermost page shown.
  QWidget* currentPage() const;

 private:
  struct Live {
    MatchedLevel level;
    QWidget* widget = nullptr;
    QStackedWidget* slot = nullptr;       // where the widget stands
    QStackedWidget* childArea = nullptr;  // frames only
  };

  void sync();
  void dropFrom(std::size_t keep);
  void moveFocusInto(QWidget* page, const QPointer<QWidget>& before);

  Router* router_;
  QStackedWidget* top_;
  std::vector<Live> live_;
  QPointer<QWidget> special_;
  RouteMatch shownMatch_;
  PageBuilder notFoundPage_;
  std::function<QWidget*(const RouterState&)> errorPage_;
};

}  // namespace ivrelt
