#pragma once
// The till's More menu: the counter's less frequent actions, built afresh each time it opens
// from the values the screen last gave.
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <optional>

#include "core/api/generated/models/pos_counter.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/pos/public/pos_context.h"
#include "features/sell/model/more_menu_model.h"
#include "features/till/public/till_state.h"

class QMenu;

namespace ivrelt {

class MoreMenu : public Live<QToolButton> {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> hold;
    std::function<void(std::optional<QString> code)> openExchange;
    std::function<void()> toggleFullscreen;
    // The quotation dialogs are the quotations area's; without them the two entries stay greyed.
    std::function<void()> saveQuotation;
    std::function<void()> openQuotations;
    // Opens a page of the app (a shift's page); none: through the app's router.
    std::function<void(const QString& location)> open;
  };

  MoreMenu(ProviderContainer& container, Actions actions, QWidget* parent = nullptr);

  // `reg`: the till's register, its open shift read from it.
  void setValues(std::optional<PosContext> context, TillState till, std::optional<api::PosRegisterDto> reg);

  // The facts of the last values.
  MoreFacts facts() const;
  // The menu as it opens, filled afresh each time.
  QMenu* menu() const { return menu_; }
  // Fills the menu from the last values, as opening it does.
  void fill();
  // The label of an entry as the menu shows it.
  QString labelOf(MoreEntry entry) const;

 protected:
  void render() override;

 private:
  void run(MoreEntry entry);
  QCoro::Task<> clearBill();
  QCoro::Task<> cashMovement(QString shiftId, QString currency);
  QCoro::Task<> closeShift(QString shiftId, QString currency);

  ProviderContainer& container_;
  Actions actions_;
  std::optional<PosContext> context_;
  TillState till_;
  std::optional<api::PosRegisterDto> register_;
  QMenu* menu_;
};

}  // namespace ivrelt
