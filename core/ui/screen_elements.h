#pragma once
// The layout elements every screen is made of. A screen makes each once and changes it through its
// setters (texts already translated by the screen); an element owns nothing of the caller's but
// the widgets handed to it, which it reparents. Colours come from the applied theme's tokens and
// follow a theme change by themselves; object names let tests and style sheets find parts.
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

#include "core/ui/app_colors.h"
#include "core/ui/live.h"
#include "core/ui/problem_text.h"
#include "core/ui/tone.h"

class QPushButton;

namespace ivrelt {

class DeltaText;

// The applied theme's tokens; the light palette before any theme is applied.
const AppColors& themeColorsOrLight();

// One line of text cut with an ellipsis at the end.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QString text = {}, QWidget* parent = nullptr);
  void setFullText(QString text);
  const QString& fullText() const { return full_; }
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void elide();
  QString full_;
};

// Plain text that wraps onto as many lines as its width needs. A layout asks a label's height
// for a width again and again, and each answer lays out and shapes the whole text: this one
// keeps its last answers until its text, font or margins change.
class WrappedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit WrappedLabel(const QString& text = {}, QWidget* parent = nullptr);
  int heightForWidth(int width) const override;

 private:
  struct Inputs {
    QString text;
    QFont font;
    QMargins margins;
    int frame = 0;
    int margin = 0;
    int indent = 0;
    int alignment = 0;
    bool operator==(const Inputs&) const = default;
  };
  Inputs inputs() const;

  static constexpr int kKept = 4;
  mutable Inputs measured_;
  mutable QPoint heights_[kKept];  // width, height
  mutable int kept_ = 0;
  mutable int next_ = 0;
};

// A pill in the tone's background with the label in its foreground.
class StatusBadge : public QWidget {
  Q_OBJECT

 public:
  StatusBadge(QString label, Tone tone, QWidget* parent = nullptr);
  const QString& label() const { return label_; }
  Tone tone() const { return tone_; }
  void setLabel(QString label);
  void setTone(Tone tone);
  // The label as drawn at the badge's present width: whole unless the badge was squeezed.
  QString shownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont labelFont() const;
  QString label_;
  Tone tone_;
};

class StatCard : public QFrame {
  Q_OBJECT

 public:
  StatCard(QString label, QString value, std::optional<QString> hint = std::nullopt, std::function<void()> onTap = {},
           std::optional<double> change = std::nullopt, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setValue(const QString& value);
  void setHint(const std::optional<QString>& hint);
  void setChange(std::optional<double> change);
  void setOnTap(std::function<void()> onTap);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ElidedLabel* label_;
  ElidedLabel* value_;
  QLabel* hint_;
  DeltaText* change_;
  std::function<void()> onTap_;
};

class InfoRow : public QWidget {
  Q_OBJECT

 public:
  InfoRow(QString label, QString value, bool emphasised = false, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  void setValue(const QString& value);

 private:
  QLabel* label_;
  QLabel* value_;
};

// The header's extra inset on each side, so that it stands headerInset from the card's edges
// whatever the padding: headerInset minus that side's padding, kept within 0..headerInset.
QMargins panelHeaderInsets(const QMargins& padding, int headerInset);

struct PanelOptions {
  std::optional<QString> title = std::nullopt;
  QList<QWidget*> actions = {};
  QMargins padding = QMargins(19, 19, 19, 19);
  int headerInset = 19;
};

class Panel : public QFrame {
  Q_OBJECT

 public:
  Panel(QWidget* child, PanelOptions options = {}, QWidget* parent = nullptr);
  // Only for a panel made with a title.
  void setTitle(const QString& title);

 protected:
  bool event(QEvent* event) override;

 private:
  // Padding and header inset count from the card's outer edge, its border included.
  void applyInsets();

  PanelOptions options_;
  QWidget* header_ = nullptr;
  QLabel* title_ = nullptr;
};

// The "more" button of a card or a row: the three-dot icon in the muted ink, flat until hovered,
// that opens its menu on a press, with no arrow of its own beside the icon.
class MenuButton : public Live<QToolButton> {
  Q_OBJECT

 public:
  explicit MenuButton(QWidget* parent = nullptr);

 protected:
  void render() override;
};

struct PagerState {
  bool previousEnabled = false;
  bool nextEnabled = false;
  QString text;  // "3 / 12"

  friend bool operator==(const PagerState&, const PagerState&) = default;
};
PagerState pagerState(int page, int pages);

class Pager : public Live<QWidget> {
  Q_OBJECT

 public:
  // page is 1-based; onPage gets the wanted page.
  Pager(int page, int pages, std::function<void(int)> onPage, QWidget* parent = nullptr);
  void setPage(int page, int pages);

 protected:
  void render() override;

 private:
  int page_ = 1;
  int pages_ = 1;
  std::function<void(int)> onPage_;
  QToolButton* previous_;
  QToolButton* next_;
  QLabel* text_;
};

struct PageFrameOptions {
  std::optional<QString> subtitle = std::nullopt;
  QList<QWidget*> actions = {};
  QWidget* leading = nullptr;  // a back button
  bool scroll = false;
};

class PageFrame : public QWidget {
  Q_OBJECT

 public:
  PageFrame(QString title, QWidget* body, PageFrameOptions options = {}, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setSubtitle(const std::optional<QString>& subtitle);

 private:
  QLabel* title_;
  QLabel* subtitle_;
};

class MasterDetail : public QWidget {
  Q_OBJECT

 public:
  MasterDetail(QWidget* master, int masterWidth, QWidget* detail, QWidget* parent = nullptr);
};

struct EmptyStateOptions {
  std::optional<QString> body = std::nullopt;
  QWidget* action = nullptr;
};

class IconCircle;

class EmptyState : public QWidget {
  Q_OBJECT

 public:
  // The icon is drawn in brandInk on a brandTint circle.
  EmptyState(QString title, QIcon icon, EmptyStateOptions options = {}, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setBody(const std::optional<QString>& body);
  void setIcon(const QIcon& icon);
  QString title() const;
  // The column's own hint: its texts change after it is made, and a scroll area keeps the first.
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;

 private:
  QWidget* content_;
  QLabel* title_;
  QLabel* body_;
  IconCircle* icon_;
};

// An EmptyState made from a failure: its text, its reference, and "Try again" with onRetry. Its
// texts follow the language.
class ErrorState : public Live<QWidget> {
  Q_OBJECT

 public:
  ErrorState(const std::exception_ptr& error, std::function<void()> onRetry = {}, QWidget* parent = nullptr);
  const ErrorStateContent& content() const { return content_; }
  void setError(const std::exception_ptr& error);

 protected:
  void render() override;

 private:
  std::exception_ptr error_;
  ErrorStateContent content_;
  EmptyState* empty_;
  QPushButton* retry_ = nullptr;
};

}  // namespace ivrelt
