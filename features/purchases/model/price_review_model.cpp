/*
 * Keeps what the user ticks and types between loading an order's price review and applying it. A
 * load fills two maps keyed by variant id, edits overwrite their entries, and the changes to send
 * are derived from them on demand rather than stored. That one derivation feeds the button text,
 * the save check and the request body, so they agree. Load and save can outlive the model while
 * suspended, so each tests a weak reference to alive_ after its await before touching a member.
 */
#include "features/purchases/model/price_review_model.h"

#include <cmath>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "features/purchases/model/purchase_inputs.h"

namespace ivrelt {

namespace {

QString reviewDot() { return QStringLiteral(" \u00b7 "); }

PriceReviewModel::Saved savedDone(int updated) {
  PriceReviewModel::Saved saved;
  saved.done = true;
  saved.updated = updated;
  return saved;
}

PriceReviewModel::Saved savedFailed(const ApiProblem& problem) {
  PriceReviewModel::Saved saved;
  saved.problem = problem;
  return saved;
}

PriceReviewModel::Saved savedNothing() { return {}; }

}  // namespace

QString marginText(double margin) { return QString::number(margin, 'f', 1); }

PriceReviewModel::PriceReviewModel(QString orderId, QString currency)
    : orderId_(std::move(orderId)), currency_(std::move(currency)) {}

// Clearing both results makes loading() true until the answer or a problem arrives. The client is
// taken by value, so it stays alive for the whole request.
QCoro::Task<> PriceReviewModel::load(std::shared_ptr<api::AppPosClient> client) {
  loadProblem_.reset();
  review_.reset();
  const std::weak_ptr<bool> alive = alive_;
  const QString id = orderId_;
  try {
    api::PriceReviewDto review = co_await apiCall(client->appShopPriceReview(id));
    if (alive.expired()) co_return;
    loaded(std::move(review));
  } catch (const ApiProblem& problem) {
    if (alive.expired()) co_return;
    loadProblem_ = problem;
  }
}

// Clearing the maps drops edits from an earlier load. An unflagged line starts unticked at today's
// price, so ticking it without typing still changes nothing.
void PriceReviewModel::loaded(api::PriceReviewDto review) {
  ticked_.clear();
  prices_.clear();
  for (const api::PriceReviewLineDto& line : review.lines) {
    ticked_.insert(line.variantId, line.needsReview);
    prices_.insert(line.variantId, line.needsReview ? line.suggestedPrice : line.price);
  }
  // Moved last, because the loop above still reads the lines.
  review_ = std::move(review);
}

void PriceReviewModel::setTicked(const QString& variantId, bool on) {
  // Edits are ignored during a save, since the request body was already built from the earlier
  // values.
  if (!busy_) ticked_.insert(variantId, on);
}

void PriceReviewModel::setPrice(const QString& variantId, const QString& text) {
  if (!busy_) prices_.insert(variantId, text);
}

// Walks the review's lines, not the ticks, so the result keeps the review's order and is empty
// before a load.
std::vector<api::PriceReviewApplyLineDto> PriceReviewModel::chosen() const {
  std::vector<api::PriceReviewApplyLineDto> out;
  if (!review_) return out;
  for (const api::PriceReviewLineDto& line : review_->lines) {
    if (!ticked(line.variantId)) continue;
    const std::optional<Decimal> typed = readAmount(priceText(line.variantId));
    // Unreadable or negative text drops the line silently; zero passes.
    if (!typed || typed->isNegative()) continue;
    // Compared as numbers: 1250 is today's 1250.00; an unreadable price is one nothing equals.
    const Decimal today = Decimal::parse(line.price.trimmed()).value_or(Decimal(-1));
    // The fallback of -1 can't match, because negative input was skipped above, so a line whose
    // current price doesn't parse is still sent.
    if ((*typed <=> today) == 0) continue;
    api::PriceReviewApplyLineDto change;
    change.variantId = line.variantId;
    change.price = api::DecimalNumber(typed->toString());
    out.push_back(std::move(change));
  }
  return out;
}

QString PriceReviewModel::hint(const PosStrings& strings) const {
  const qint64 margin = review_ ? review_->targetMarginPct.toInt64() : 0;
  return strings("sf.po.reviewHint", {{QStringLiteral("margin"), QString::number(margin)}});
}

QString PriceReviewModel::lineTitle(const api::PriceReviewLineDto& line) const {
  QStringList parts{line.name};
  if (line.variantLabel && !line.variantLabel->isEmpty()) parts.push_back(*line.variantLabel);
  return parts.join(reviewDot());
}

QString PriceReviewModel::costLine(const PosStrings& strings, const api::PriceReviewLineDto& line) const {
  QString out = strings("sf.po.newCost") + QLatin1Char(' ') + money(line.newLotCost, currency_) + reviewDot() +
                strings("sf.po.priceNow") + QLatin1Char(' ') + money(line.price, currency_);
  if (line.marginAtNewCost) {
    out += reviewDot() +
           strings("sf.po.marginNow", {{QStringLiteral("margin"), marginText(line.marginAtNewCost->toDouble())}});
  }
  return out;
}

// Counts real changes, not ticks: three ticked lines with one at its current price give 2.
QString PriceReviewModel::changeText(const PosStrings& strings) const {
  return strings("sf.po.changePrices", {{QStringLiteral("count"), static_cast<int>(chosen().size())}});
}

QString PriceReviewModel::savedText(const PosStrings& strings, int updated) {
  return strings("sf.po.pricesChanged", {{QStringLiteral("count"), updated}});
}

// Three outcomes: done with a count, a problem, or neither when nothing could be saved or the
// model went away meanwhile.
QCoro::Task<PriceReviewModel::Saved> PriceReviewModel::save(std::shared_ptr<api::AppPosClient> client) {
  if (!canSave()) co_return savedNothing();
  // Set before the await, so a second press during the request fails canSave() and sends nothing.
  busy_ = true;
  api::ApplyPriceReviewDto body;
  body.lines = chosen();
  const std::weak_ptr<bool> alive = alive_;
  const QString id = orderId_;
  try {
    const api::ApplyPriceReviewResultDto result = co_await apiCall(client->appShopApplyPriceReview(id, body));
    if (alive.expired()) co_return savedNothing();
    busy_ = false;
    co_return savedDone(result.updated.toInt());
  } catch (const ApiProblem& problem) {
    if (alive.expired()) co_return savedNothing();
    busy_ = false;
    co_return savedFailed(problem);
  }
}

}  // namespace ivrelt
