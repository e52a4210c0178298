#pragma once
// The checklist card of a shop that has never sold at the counter; the screen places it for
// managers only. It shows nothing until its facts are worked out, and nothing once hidden.
#include <QFrame>

#include "core/state/provider_container.h"
#include "core/ui/live.h"

namespace ivrelt {

class FirstRunCard : public Live<QFrame> {
  Q_OBJECT

 public:
  FirstRunCard(ProviderContainer& container, QWidget* parent = nullptr);
  ~FirstRunCard() override;

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  struct Parts;
  Parts* parts_;
};

}  // namespace ivrelt
