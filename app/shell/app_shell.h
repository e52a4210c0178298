#pragma once
// The frame of every page once a shop is open: header, update strip, update prompt, then the
// side rail beside the page.
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "app/router/router_view.h"
#include "app/settings/device_settings.h"
#include "app/shell/shell_model.h"
#include "core/state/watch.h"
#include "core/ui/glyphs.h"
#include "core/ui/live.h"

class QLabel;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace ivrelt {

class RailItem;

class ElidedLabel;
class StatusBadge;
class UpdateButton;

// Header, strip and rail navigate through this.
using ShellNavigate = std::function<void(const QString& location)>;

// The leading icon of a menu entry; the theme entry shows where it leads (a sun while dark).
Glyph menuGlyph(MenuAction action, ThemeMode mode);

class ShellHeader : public Live<QFrame> {
  Q_OBJECT

 public:
  ShellHeader(ProviderContainer& container, QWidget* parent = nullptr);

  // The menu's entries as they stand (for the pop-up and for tests).
  std::vector<MenuAction> entries() const;
  // Runs a menu command after the menu has closed.
  void run(MenuAction action);
  // The shop dialog: every shop of the session, the active one checked; picking one selects it.
  void pickShop();
  QIcon entryIcon(MenuAction action) const;

 signals:
  void navigateTo(const QString& location);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void render() override;

 private:
  // The icons and colours, from the theme applied now.
  void paint();
  void placeBellCount();
  QString entryText(MenuAction action) const;

  ProviderContainer& container_;
  ShellCommands commands_;
  QToolButton* railToggle_;
  QLabel* mark_;
  ElidedLabel* shopName_;
  QLabel* userName_;
  StatusBadge* posBadge_;
  QToolButton* bell_;
  QLabel* bellCount_;
  QToolButton* devices_;
  QToolButton* language_;
  QToolButton* menu_;
  Watch watch_;
};

// "A newer version is available" with the update button; takes no space otherwise.
class UpdateStrip : public Live<QFrame> {
  Q_OBJECT

 public:
  UpdateStrip(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  QLabel* text_;
  Watch watch_;
};

class ShellRail : public Live<QFrame> {
  Q_OBJECT

 public:
  static constexpr int kFullWidth = 232;
  static constexpr int kCompactWidth = 64;
  static constexpr int kWidthMs = 160;

  ShellRail(ProviderContainer& container, QWidget* parent = nullptr);
  void setLocation(const QString& location);
  // The width the rail has or is moving to.
  int targetWidth() const { return targetWidth_; }
  QVariantAnimation* widthAnimation() const { return widthFade_; }

 signals:
  void navigateTo(const QString& location);

 protected:
  void showEvent(QShowEvent* event) override;
  void render() override { rebuild(); }

 private:
  void rebuild();
  void fitTitles();
  void moveTo(int width);
  void paint();

  ProviderContainer& container_;
  QString location_;
  QVBoxLayout* list_;
  QWidget* line_;
  QToolButton* collapse_;
  QVariantAnimation* widthFade_;
  int targetWidth_ = 0;
  bool compact_ = false;
  // What the entries were built for; when only texts, selection and counts change they stay.
  QStringList builtFor_;
  std::vector<RailItem*> items_;
  // Each group's title (full mode) with its label key.
  std::vector<std::pair<QLabel*, QString>> groupTitles_;
  Watch watch_;
};

class AppShell : public QWidget, public RoutedWidget {
  Q_OBJECT

 public:
  AppShell(ProviderContainer& container, const RouteMatch& match, QWidget* childArea, ShellNavigate navigate,
           QWidget* parent = nullptr);

  void routeUpdated(const RouteMatch& match) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void render();

  ProviderContainer& container_;
  ShellRail* rail_;
  QWidget* divider_;
  QStackedWidget* pageArea_;
  QWidget* loading_;
  QWidget* empty_;
  QWidget* childArea_;
  QWidget* error_ = nullptr;
  // Why the shown rights are the last known ones (the access fetch failed).
  QLabel* offline_;
  Watch watch_;
};

}  // namespace ivrelt
