#pragma once
// The frames that dialogs share, each made once with its parts and changed through setters
// (texts already translated by the dialog, shown as plain text; a setter given an empty text hides
// its line). Object names of the parts are the dialog's: it names what its tests look for.
//
//   SearchListFrame  a search field over a list of results, with the lines said instead of or
//                    under them; arrows move from the field into the list, Enter picks a row
//   ListDialogFrame  a dialog's title, body and list of rows with their own actions, the line
//                    shown when there are none, and "Close"
//   BusyActionRow    the foot of a dialog that writes: cancel and the busy action button, which
//                    Enter in the dialog's fields goes through too
//   ScrollDialogFrame a dialog's title, a body that grows with what it shows up to a height and
//                    then scrolls, and the buttons at its foot
//   SearchResultRow  one result of a search list: title, subtitle and a figure at the end
#include <QColor>
#include <QFont>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/ui/app_colors.h"
#include "core/ui/busy_button.h"
#include "core/ui/live.h"

class QAbstractButton;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace ivrelt {

class RowList;

struct SearchListOptions {
  // Past this height the list scrolls on its own under the field; 0: it grows with its rows.
  int listMaxHeight = 0;
};

class SearchListFrame : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit SearchListFrame(SearchListOptions options = {}, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  // The results; each row a button, picked by its click.
  RowList* rows() const { return rows_; }
  QLabel* captionLine() const { return caption_; }
  QLabel* hintLine() const { return hint_; }
  QLabel* headingLine() const { return heading_; }
  QLabel* messageLine() const { return message_; }
  QLabel* problemLine() const { return problem_; }

  // A button beside the field (a "Search" one).
  void addBesideField(QWidget* widget);
  // A part of the list after the rows (an offer to add what was typed); a button in it is
  // reached by the arrows after the rows.
  void addAfterRows(QWidget* widget);

  // Above the field.
  void setCaption(const QString& text);
  // Under the field.
  void setHint(const QString& text);
  // Over the list ("Recent").
  void setHeading(const QString& text);
  // Where the rows stand: "Searching…", "Nothing found".
  void setMessage(const QString& text);
  // Under the list, in the bad colour.
  void setProblem(const QString& text);

  // The rows and the buttons after them that the arrows reach, in their order.
  QList<QAbstractButton*> reachable() const;
  // The list's own height to its rows', up to its limit; once the layouts took in a change.
  void fitList();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void render() override;

 private:
  bool moveFrom(QWidget* from, int step);

  SearchListOptions options_;
  QLabel* caption_;
  QHBoxLayout* fieldRow_;
  QLineEdit* field_;
  QLabel* hint_;
  QLabel* heading_;
  QScrollArea* listScroll_ = nullptr;
  QWidget* list_;
  QVBoxLayout* listColumn_;
  QLabel* message_;
  RowList* rows_;
  QList<QWidget*> after_;
  QLabel* problem_;
};

// One result, a tap (or Enter from the list) picks it; texts left out while empty. It lays out
// and paints its own texts, one line each, cut with an ellipsis: a list of rows is made when an
// answer arrives, and a label and layout per text made each row a handful of widgets to polish.
// Its accessible name is its texts.
class SearchResultRow : public QPushButton {
  Q_OBJECT

 public:
  explicit SearchResultRow(const QString& objectName, QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& subtitle, const QString& figure = {});
  // The figure in a colour token rather than its text style's ink.
  void setFigureInk(QColor AppColors::*token);
  const QString& title() const { return title_; }
  const QString& subtitle() const { return subtitle_; }
  const QString& figure() const { return figure_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Look {
    QFont title, subtitle, figure;
    int titleHeight = 0, subtitleHeight = 0;
    QColor titleInk, subtitleInk, figureInk;
  };
  const Look& look() const;
  int figureWidth() const;

  QString title_;
  QString subtitle_;
  QString figure_;
  QColor AppColors::*figureInk_ = nullptr;
  // Read from the applied theme when first needed, again after a change of theme or language.
  mutable std::optional<Look> look_;
};

struct ScrollDialogOptions {
  int width = 488;  // of the dialog
  int spacing = 0;  // between the body's parts
  int maxBodyHeight = 600;
  // The body as wide as the dialog even under a scroll bar, for parts laid out to that width.
  bool fixedBodyWidth = false;
};

// The dialog's own layout, so that the body's height reaches the dialog without a widget in
// between; the dialog puts its parts in bodyColumn().
class ScrollDialogFrame : public QObject {
  Q_OBJECT

 public:
  ScrollDialogFrame(QDialog* dialog, ScrollDialogOptions options);

  QWidget* body() const { return body_; }
  QVBoxLayout* bodyColumn() const { return column_; }
  QLabel* titleLine() const { return title_; }
  // Also the dialog's window title.
  void setTitle(const QString& text);
  // At the foot, in order, after the space that pushes them to the end.
  void addButton(QPushButton* button);
  // A row of the dialog's own at the foot (a BusyActionRow), taking its width.
  void addFoot(QWidget* row);

  // What sizes itself by its content (a list of its own) before the body does.
  void setFitFirst(std::function<void()> first) { fitFirst_ = std::move(first); }
  // After a change: sizes are read once the layouts took it in, a turn later; calls while one
  // is pending add nothing. The frame calls it itself when the dialog shows and whenever the
  // body's layout changes (a line shown, a text that wraps to more lines).
  void fitSoon();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();
  // The body's height past which it scrolls: the option, and no more than the window the
  // dialog stands over leaves beside the title and the buttons.
  int bodyLimit() const;

  QDialog* dialog_;
  ScrollDialogOptions options_;
  QLabel* title_;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* column_;
  QHBoxLayout* buttons_;
  std::function<void()> fitFirst_;
  bool fitting_ = false;
};

struct ListDialogOptions {
  int width = 460;  // of the list
  int spacing = 12;
  QString emptyName = {};  // object names of the line without rows and of the close button
  QString closeName = {};
  int maxListHeight = 480;   // past it the list scrolls
  bool enterCloses = false;  // for a dialog whose rows take no Enter of their own
};

// Lays itself out as the whole of the dialog; the dialog fills the rows and calls rowsChanged().
class ListDialogFrame : public Live<QWidget> {
  Q_OBJECT

 public:
  ListDialogFrame(QDialog* dialog, ListDialogOptions options);

  RowList* rows() const { return rows_; }
  QLabel* bodyLine() const { return body_; }
  QLabel* emptyLine() const { return empty_; }
  QPushButton* closeButton() const { return close_; }
  // A button after "Close".
  void addButton(QPushButton* button);

  // Also the dialog's window title.
  void setTitle(const QString& text);
  void setBody(const QString& text);
  void setEmptyText(const QString& text);

  // After the rows changed: the line without rows, the dividers between rows, the height.
  void rowsChanged();
  bool showsEmpty() const;

 protected:
  void render() override;

 private:
  void divide();

  QDialog* dialog_;
  ListDialogOptions options_;
  QLabel* title_;
  QLabel* body_;
  QLabel* empty_;
  RowList* rows_;
  QScrollArea* scroll_;
  QWidget* content_;
  QHBoxLayout* buttons_;
  QPushButton* close_;
};

// Keeps every dialog inside the window it stands over (or the screen), as far as the screen shows
// it: a dialog opens centred over that window once its size is known, one that grows afterwards
// is placed again around where it stood, and one taller than the room is cut to it, so that its
// title and buttons show. A dialog whose content scrolls (ScrollDialogFrame) then scrolls inside;
// applyTheme installs it on the application.
class DialogFit : public QObject {
  Q_OBJECT

 public:
  static void install();
  // The height a dialog may take over `host` (its parent's window, else the screen).
  static int roomFor(const QWidget* dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
  void place(QDialog* dialog, const QRect& area, bool opening);
  QDialog* placing_ = nullptr;  // its own moves and resizes are not placed again
};

// Cancel rejects the dialog, busy or not (Escape too): the action then finds its dialog gone and
// applies nothing. The action button runs one request at a time and is off while it runs.
class BusyActionRow : public QWidget {
  Q_OBJECT

 public:
  BusyActionRow(QDialog* dialog, const QString& cancelName, const QString& actionName);

  QPushButton* cancelButton() const { return cancel_; }
  BusyButton* actionButton() const { return action_; }
  void setLabels(const QString& cancel, const QString& action);
  // None: the button is off.
  void setAction(BusyButton::Action action);
  bool busy() const { return action_->busy(); }
  // A press of the action button, when it is on; what Enter in a field does.
  void trigger();
  void triggerOnEnter(QLineEdit* field);

 private:
  QPushButton* cancel_;
  BusyButton* action_;
};

}  // namespace ivrelt
