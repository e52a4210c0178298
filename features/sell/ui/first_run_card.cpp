#include "features/sell/ui/first_run_card.h"

namespace ivrelt {

struct FirstRunCard::Parts {};

FirstRunCard::FirstRunCard(ProviderContainer& container, QWidget* parent)
    : Live<QFrame>(parent), container_(container), parts_(new Parts) {}

FirstRunCard::~FirstRunCard() { delete parts_; }

void FirstRunCard::render() {}

}  // namespace ivrelt
