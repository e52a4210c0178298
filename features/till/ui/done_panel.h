#pragma once
// The till's column after a completed payment: what happened, the change to give, what went on
// the customer's due, and the way on (print, add to the same sale, a new sale).
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/db/records.h"
#include "core/money/decimal.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "core/ui/tone.h"
#include "features/pos/public/pos_context.h"
#include "features/till/model/till_state.h"

class QPushButton;

namespace ivrelt {

class BusyButton;
class ToneBox;
class Watch;

// A ring drawn clockwise from the top, then a tick, over 600 ms; complete at once without
// animations.
class SuccessMark : public QWidget {
  Q_OBJECT

 public:
  explicit SuccessMark(bool animate, QWidget* parent = nullptr);
  void setColor(const QColor& color);
  double progress() const;
  QSize sizeHint() const override { return {88, 88}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool animate_;
  QColor color_;
  QElapsedTimer clock_;
  QTimer frame_;
};

// An amount counting up from 0 over 550 ms in whole units, ending on the exact amount.
class CountUp : public QLabel {
  Q_OBJECT

 public:
  CountUp(bool animate, QWidget* parent = nullptr);
  void setAmount(const Decimal& amount, const QString& currency);

 private:
  void tick();
  bool animate_;
  Decimal amount_;
  QString currency_;
  QElapsedTimer clock_;
  QTimer frame_;
};

class DonePanel : public Live<QWidget> {
  Q_OBJECT

 public:
  using PrintAction = std::function<QCoro::Task<>()>;
  DonePanel(ProviderContainer& container, PosContext context, DoneInfo done, PrintAction print,
            QWidget* parent = nullptr);

  QPushButton* newSaleButton() const { return newSale_; }

 protected:
  void render() override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<> addTo();
  bool queuedSaleSent() const;
  // The queue as read after this sale's row was written, then as it changes.
  QCoro::Task<> readQueue();

  ProviderContainer& container_;
  PosContext context_;
  DoneInfo done_;
  QLabel* title_;
  SuccessMark* mark_;
  QLabel* figureLabel_;
  CountUp* figure_;
  QList<ToneBox*> callouts_;
  BusyButton* print_;
  BusyButton* addTo_;
  QPushButton* newSale_;
  bool shownOnce_ = false;
  // Only a list read after the row was written can tell that it left: the view's value may
  // still be one read before. None until the panel's own read is in.
  std::optional<std::vector<QueuedSale>> freshQueue_;
  Watch* watch_;
};

}  // namespace ivrelt
