#include "app/auth/auth_screens.h"

#include "app/auth/set_password_screen.h"
#include "app/auth/sign_in_screen.h"
#include "app/auth/splash_screen.h"
#include "app/shops/shop_picker_screen.h"

namespace ivrelt {

void addAuthScreens(RouteScreens& screens, ProviderContainer& container) {
  ProviderContainer* c = &container;
  screens.pages.insert(QStringLiteral("/splash"), [c](const RouteMatch&) { return new SplashScreen(*c); });
  // Often the first page of a start: built inside its slot, so that it is styled only once.
  screens.pages.insert(QStringLiteral("/sign-in"),
                       [c](const RouteMatch&, QWidget* slot) { return new SignInScreen(*c, slot); });
  screens.pages.insert(QStringLiteral("/set-password"), [c](const RouteMatch&) { return new SetPasswordScreen(*c); });
  screens.pages.insert(QStringLiteral("/shops"), [c](const RouteMatch&) { return new ShopPickerScreen(*c); });
}

}  // namespace ivrelt
