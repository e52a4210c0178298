#include "features/sell/ui/more_menu.h"

#include <QMenu>

namespace ivrelt {

MoreMenu::MoreMenu(ProviderContainer& container, Actions actions, QWidget* parent)
    : Live<QToolButton>(parent), container_(container), actions_(std::move(actions)) {
  render();
}

void MoreMenu::setValues(std::optional<PosContext> context, TillState till, std::optional<api::PosRegisterDto> reg) {
  context_ = std::move(context);
  till_ = std::move(till);
  register_ = std::move(reg);
}

MoreFacts MoreMenu::facts() const { return {}; }

QMenu* MoreMenu::buildMenu(QWidget* parent) { return new QMenu(parent); }

void MoreMenu::render() {}

void MoreMenu::run(MoreEntry entry) { (void)entry; }

QCoro::Task<> MoreMenu::runAsync(MoreEntry entry) {
  (void)entry;
  co_return;
}

}  // namespace ivrelt
