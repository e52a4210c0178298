#pragma once
// The counter settings of a shop as a form: the twelve fields the page edits, in the order the
// change goes out, the limits of the two percent inputs, the choices of its lists, and the save
// that makes the till load its context again.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/json.h"
#include "core/net/http_types.h"
#include "core/state/provider_container.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

class FormDraft;
class Invalidator;

// Fetched again for a new shop, dropped when no page watches it.
extern const FutureProvider<api::ShopSettingsDto> shopSettingsProvider;

inline constexpr int kDiscountCapMax = 100;
inline constexpr int kTargetMarginMax = 90;
inline constexpr int kReceiptTextMax = 500;
inline constexpr int kDiscountCapDigits = 3;
inline constexpr int kTargetMarginDigits = 2;

// A typed whole number within 0..max: trimmed, Bengali digits read as ASCII ones; anything else
// (blank, a fraction, a sign, letters) counts as 0.
int clampInt(const QString& text, int max);
// What a percent input keeps of a keystroke: its digits, Bengali ones as ASCII, at most `digits`.
QString percentInputText(const QString& typed, int digits);
// The whole part of a stored percent, as the input shows it.
QString percentText(const Json& value);

// The twelve fields, each as the service holds it: the paper and rounding as the number sent
// (one this program does not know is kept as it came), the texts "" when absent, the location
// null for the main one.
Json shopSettingsRecord(const api::ShopSettingsDto& settings);
// Declares the twelve fields on a fresh draft, loaded from the settings.
void addShopSettingsFields(FormDraft& draft, const api::ShopSettingsDto& settings);
// The change as it goes out: every field, in order, a blank text as "".
Json shopSettingsBody(const FormDraft& draft);

struct SettingsChoice {
  const char* titleKey;
  const char* hintKey;  // none for the rounding steps
  int value;
};
// The three paper rows and the four rounding steps, in the order shown.
std::vector<SettingsChoice> paperChoices();
std::vector<SettingsChoice> roundingChoices();
// "The nearest taka", then "৳10", "৳50", "৳100".
QString roundingLabel(const PosStrings& strings, const SettingsChoice& choice);
// The number a paper or rounding field holds, when it is a whole one.
std::optional<int> choiceValue(const Json& value);

struct LocationChoice {
  QString label;
  QString id;  // empty: the main location
  friend bool operator==(const LocationChoice&, const LocationChoice&) = default;
};
// The main location first, then every active location in the service's order; only the main
// one while the locations load or failed.
std::vector<LocationChoice> locationChoices(const PosStrings& strings, const std::vector<api::LocationDto>* locations);

struct ShopSettingsSave {
  std::shared_ptr<api::AppPosClient> client;
  // Held by the save itself: the counter context loads again also when the page closed first.
  std::shared_ptr<Invalidator> invalidator;
};
// Checks the body with the update model's reader, sends it, and on success invalidates the
// counter context. Throws the problem (a body the reader refuses as ModelReadError).
QCoro::Task<api::ShopSettingsDto> saveShopSettings(ShopSettingsSave save, Json body, net::RequestExtras extras);

}  // namespace ivrelt
