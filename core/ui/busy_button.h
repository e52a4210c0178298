#pragma once
// A button whose asynchronous action makes it busy (disabled, showing a spinner) until the action
// ends. A failed action is passed on as an uncaught error; each action shows its own problems.
#include <QIcon>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

#include "core/async/async.h"

namespace ivrelt {

// A small circle turning in the button's text colour.
class Spinner : public QWidget {
  Q_OBJECT

 public:
  explicit Spinner(QWidget* parent = nullptr, int size = 18);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int size_;
  int angle_ = 0;
  QTimer timer_;
};

struct BusyButtonStyle {
  bool outlined = false;
  bool danger = false;  // filled buttons only
};

class BusyButton : public QPushButton {
  Q_OBJECT

 public:
  using Action = std::function<QCoro::Task<>()>;
  using Style = BusyButtonStyle;

  // Without an action the button is disabled.
  explicit BusyButton(QString label, Action onPressed = {}, QIcon icon = {}, Style style = {},
                      QWidget* parent = nullptr);

  void setAction(Action onPressed);
  // Shown from the next idle state on; a busy button keeps its spinner.
  void setLabel(QString label);
  const QString& label() const { return label_; }
  bool busy() const { return busy_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  static QCoro::Task<> run(QPointer<BusyButton> self, Action action);
  void press();
  void setBusy(bool busy);
  void refresh();

  QString label_;
  QIcon icon_;
  Action action_;
  bool busy_ = false;
  Spinner* spinner_;
  QSize idleSize_;
};

}  // namespace ivrelt
