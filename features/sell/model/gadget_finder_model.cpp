/*
 * Looks up a gadget by brand and model, follows the lookup job until it ends, and prepares the
 * answer and its photos for display. find() either gets a final answer at once or stores a job id
 * and starts the poll and slow timers; tick() asks again until the job is no longer running, and
 * settle() then stops the timers and records or signals the outcome. jobId_ ties this together: it
 * marks polling for phase(), blocks a second find(), and lets tick() discard a reply for another
 * job. The owner hears of the current choice through onChoice_, with none meaning it is withdrawn.
 */
#include "features/sell/model/gadget_finder_model.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>

#include <algorithm>
#include <exception>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/net/qt_http_client.h"
#include "core/ui/problem_text.h"

namespace ivrelt {

namespace {

// Larger pictures are refused before decoding: a small file can unpack to a huge bitmap.
constexpr int kGadgetPhotoMaxSide = 8000;

QString gadgetReasonCode(const api::GadgetNotFoundReason& reason) {
  // A reason this build does not know keeps its raw text; a known one is turned into the same
  // string it has in JSON.
  if (reason.isUnknown()) return reason.unknownValue().value_or(QString());
  return QString::fromStdString(reason.toJson().get<std::string>());
}

std::optional<QImage> gadgetDecodeSquare(const QByteArray& bytes, int pixels) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size is asked for before read(), so the limits apply before any pixels are unpacked. A
  // picture whose size cannot be told is refused too.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() || size.width() > kGadgetPhotoMaxSide || size.height() > kGadgetPhotoMaxSide)
    return std::nullopt;
  // Scaled so that the shorter side fills the square, then cut to it around the centre.
  const double scale = double(pixels) / std::min(size.width(), size.height());
  // For a 400 by 300 picture and 100 pixels the scale is 1/3, giving 133 by 100, and the cut
  // starts at x = 16, y = 0. The max() keeps rounding from leaving a side shorter than the square.
  const QSize scaled(std::max(pixels, qRound(size.width() * scale)), std::max(pixels, qRound(size.height() * scale)));
  // Must be set before read(), which then returns the picture already scaled.
  reader.setScaledSize(scaled);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image.copy((image.width() - pixels) / 2, (image.height() - pixels) / 2, pixels, pixels);
}

}  // namespace

QString gadgetName(const std::optional<QString>& brand, const QString& name, const std::optional<QString>& version) {
  QString out = name;
  // The brand is put in front only when the name does not already start with it, in any case:
  // brand "Foo" and name "X1" give "Foo X1", while "foo X1" stays as it is. A version "128 GB"
  // then adds " (128 GB)".
  if (brand && !brand->isEmpty() && !name.toLower().startsWith(brand->toLower()))
    out = *brand + QLatin1Char(' ') + name;
  if (version) out += QStringLiteral(" (") + *version + QLatin1Char(')');
  return out;
}

std::optional<QUrl> webUrl(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QUrl url(text->trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // Other schemes and addresses without a host give none, so callers get either a web address or
  // nothing.
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return std::nullopt;
  return url;
}

GadgetFoundView gadgetFoundView(const api::GadgetLookupResultDto& result, const QString& typedModel, int version) {
  GadgetFoundView view;
  // The typed model stands in when the answer has no name.
  view.title = gadgetName(result.brand, result.name.value_or(typedModel.trimmed()));
  view.checked = result.checked;
  view.source = webUrl(result.sourceUrl);
  if (view.source) {
    view.sourceHost = view.source->host();
    if (view.sourceHost.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) view.sourceHost.remove(0, 4);
  }
  view.category = result.categoryPath;
  // A photo whose address is refused still gets an entry, an empty one, so positions match the
  // answer's photos.
  for (const api::GadgetPhotoDto& photo : result.photos) view.photos.push_back(webUrl(photo.url));
  for (const api::GadgetConfigurationDto& configuration : result.configurations) view.versions << configuration.label;
  view.version = version;
  const int specs = int(result.specs.size());
  for (int i = 0; i < std::min(specs, kGadgetSpecsShown); ++i) {
    const api::GadgetSpecDto& detail = result.specs[size_t(i)];
    view.specs.emplace_back(detail.key, detail.unit ? detail.value + QLatin1Char(' ') + *detail.unit : detail.value);
  }
  // The number of specs left out of the view: three more than the limit gives 3, and a list within
  // the limit gives 0.
  view.moreSpecs = std::max(0, specs - kGadgetSpecsShown);
  const int features = std::min(int(result.features.size()), kGadgetFeaturesShown);
  for (int i = 0; i < features; ++i) view.features << result.features[size_t(i)];
  for (const QString& warning : result.warnings) view.warnings << warning;
  return view;
}

GadgetNotFoundText gadgetNotFoundText(const PosStrings& strings, const QString& brand, const QString& model,
                                      const std::optional<api::GadgetNotFoundReason>& reason) {
  GadgetNotFoundText text;
  text.body = strings("gadget.notFoundBody", {{QStringLiteral("brand"), brand}, {QStringLiteral("model"), model}});
  if (reason) {
    const QString code = gadgetReasonCode(*reason);
    const QString key = QStringLiteral("gadget.reason.") + code;
    // A code without a text of its own leaves the reason empty, so no bare key reaches the screen.
    if (!code.isEmpty() && strings.has(key)) text.reason = strings(key);
  }
  return text;
}

// ---- the poll loop ------------------------------------------------------------------------------

GadgetFinderModel::GadgetFinderModel(std::shared_ptr<api::AppPosClient> client, std::shared_ptr<Scheduler> scheduler,
                                     ChoiceAction onChoice, QObject* parent)
    : QObject(parent), client_(std::move(client)), scheduler_(std::move(scheduler)), onChoice_(std::move(onChoice)) {}

GadgetFinderModel::~GadgetFinderModel() {
  // The timer callbacks hold a plain pointer to this object, so both must be stopped before it
  // goes. An id of 0 means no timer is running.
  if (pollTimer_ != 0) scheduler_->stop(pollTimer_);
  if (slowTimer_ != 0) scheduler_->stop(slowTimer_);
}

void GadgetFinderModel::setBrand(QString brand) {
  brand_ = std::move(brand);
  emit changed();
}

void GadgetFinderModel::setModel(QString model) {
  model_ = std::move(model);
  emit changed();
}

GadgetPhase GadgetFinderModel::phase() const {
  // The order matters: a request or a job under way is reported ahead of a result.
  if (starting_) return GadgetPhase::starting;
  if (jobId_) return GadgetPhase::polling;
  if (result_) return GadgetPhase::found;
  return GadgetPhase::idle;
}

bool GadgetFinderModel::canFind() const {
  return !starting_ && !jobId_ && brand_.trimmed().size() >= 2 && !model_.trimmed().isEmpty();
}

std::optional<QString> GadgetFinderModel::errorText(const PosStrings& strings) const {
  if (problem_) return describeProblem(strings, *problem_);
  // The job reported failure itself; without a message from it the general unknown-problem text is
  // shown.
  if (failed_) return failed_->isEmpty() ? describeProblem(strings, ApiProblem::unknownProblem()) : *failed_;
  return std::nullopt;
}

QCoro::Task<> GadgetFinderModel::find() {
  if (!canFind()) co_return;
  QPointer<GadgetFinderModel> self(this);
  problem_.reset();
  failed_.reset();
  result_.reset();
  starting_ = true;
  // Withdraws the earlier choice before the request goes out, so the owner does not hold a gadget
  // from the previous search.
  if (onChoice_) onChoice_(std::nullopt);
  emit changed();
  api::GadgetLookupDto body;
  body.brand = brand_.trimmed();
  body.model = model_.trimmed();
  // A copy in the coroutine's frame keeps the client alive for the call even if the model is
  // destroyed meanwhile.
  const std::shared_ptr<api::AppPosClient> client = client_;
  std::optional<api::GadgetLookupResultDto> answer;
  try {
    api::GadgetLookupResultDto got = co_await apiCall(client->appPosGadgetLookup(body));
    answer = std::move(got);
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    starting_ = false;
    problem_ = problem;
    emit changed();
    co_return;
  } catch (...) {
    // Passed on, but the form must not stay spinning.
    if (self) {
      starting_ = false;
      emit changed();
    }
    throw;
  }
  // The model may be gone after the wait, so no member is touched before this check.
  if (!self) co_return;
  starting_ = false;
  // Only a running answer with a job id can be polled; other answers go straight to settle().
  if (answer->status == api::GadgetLookupStatus::running && answer->jobId) {
    jobId_ = answer->jobId;
    slowTimer_ = scheduler_->start(kGadgetSlowAfter, [this] {
      slowTimer_ = 0;
      slow_ = true;
      emit changed();
    });
    schedule();
    emit changed();
    co_return;
  }
  settle(*answer);
}

void GadgetFinderModel::schedule() {
  // Needs jobId_ to be set. The id is copied into the callback so that tick() can tell whether its
  // job is still the current one.
  const QString job = *jobId_;
  pollTimer_ = scheduler_->start(kGadgetPollEvery, [this, job] {
    // The timer has fired, so its id is forgotten before the poll starts. The next timer is
    // started only after a reply, which keeps polls of one job from overlapping.
    pollTimer_ = 0;
    runDetached(tick(job));
  });
}

QCoro::Task<> GadgetFinderModel::tick(QString job) {
  QPointer<GadgetFinderModel> self(this);
  const std::shared_ptr<api::AppPosClient> client = client_;
  std::optional<api::GadgetLookupResultDto> answer;
  try {
    api::GadgetLookupResultDto got = co_await client->appPosGadgetLookupStatus(job);
    answer = std::move(got);
  } catch (...) {
    // Any failure of a poll is retried quietly while the job runs.
  }
  // An empty jobId_ also differs from job, so a reply that arrives after stopPolling() is dropped
  // without starting a new timer.
  if (!self || jobId_ != job) co_return;
  // No answer means the poll failed; it is treated like a job still running and asked again after
  // the usual interval.
  if (!answer || answer->status == api::GadgetLookupStatus::running) {
    schedule();
    co_return;
  }
  settle(*answer);
}

void GadgetFinderModel::stopPolling() {
  if (pollTimer_ != 0) scheduler_->stop(pollTimer_);
  if (slowTimer_ != 0) scheduler_->stop(slowTimer_);
  pollTimer_ = 0;
  slowTimer_ = 0;
  jobId_.reset();
  slow_ = false;
  emit changed();
}

void GadgetFinderModel::settle(const api::GadgetLookupResultDto& answer) {
  // Comes first, because phase() would go on saying polling while jobId_ is set, even with a
  // result stored.
  stopPolling();
  if (answer.status == api::GadgetLookupStatus::found && answer.lookupId) {
    result_ = answer;
    version_ = 0;
    // The first version is offered without waiting for a click; when the answer lists no versions,
    // offer() falls back to the plain name.
    offer(0);
    emit changed();
  } else if (answer.status == api::GadgetLookupStatus::notFound) {
    // Nothing is stored for this outcome; the signal carries all that a listener gets.
    emit notFound(brand_.trimmed(), model_.trimmed(), answer.reason);
  } else if (answer.status == api::GadgetLookupStatus::failed) {
    failed_ = answer.message.value_or(QString());
    emit changed();
  }
}

void GadgetFinderModel::offer(int index) {
  if (!onChoice_ || !result_ || !result_->lookupId) return;
  const QString name = result_->name.value_or(model_.trimmed());
  GadgetChoice choice;
  choice.lookupId = *result_->lookupId;
  // An index outside the list leaves the configuration unset, so the choice names the gadget
  // without a version.
  if (index >= 0 && size_t(index) < result_->configurations.size()) {
    choice.configuration = index;
    choice.name = gadgetName(result_->brand, name, result_->configurations[size_t(index)].label);
  } else {
    choice.name = gadgetName(result_->brand, name);
  }
  onChoice_(choice);
}

void GadgetFinderModel::chooseVersion(int index) {
  // Stricter than offer(): an index that is not in the list changes nothing, and the earlier
  // choice stands.
  if (!result_ || !result_->lookupId || index < 0 || size_t(index) >= result_->configurations.size()) return;
  version_ = index;
  offer(index);
  emit changed();
}

void GadgetFinderModel::clear() {
  result_.reset();
  version_ = 0;
  // Tells the owner that its choice no longer holds; the typed brand and model are left in place.
  if (onChoice_) onChoice_(std::nullopt);
  emit changed();
}

// ---- photos -------------------------------------------------------------------------------------

QCoro::Task<std::optional<QImage>> fetchGadgetPhoto(QString url, qint64 maxBytes, std::chrono::milliseconds timeout,
                                                    int pixels) {
  const std::optional<QUrl> target = webUrl(url);
  if (!target) co_return std::nullopt;
  net::HttpClientOptions options;
  options.timeouts.connect = timeout;
  options.timeouts.receive = timeout;
  auto client = std::make_shared<net::QtHttpClient>(options);
  net::RequestOptions request;
  request.path = QString::fromUtf8(target->toEncoded());
  request.responseType = net::ResponseType::bytes;
  net::CancelToken cancel;
  // The progress handler below keeps a copy of this token, so cancelling through it stops this
  // request.
  request.cancelToken = cancel;
  // Stopped as soon as the announced or received size passes the limit.
  request.onReceiveProgress = [cancel, maxBytes](qint64 done, qint64 total) mutable {
    if (done > maxBytes || total > maxBytes) cancel.cancel();
  };
  std::optional<QByteArray> bytes;
  try {
    net::HttpResponse response = co_await client->fetch(std::move(request));
    // A response whose data is not raw bytes leaves this empty and ends as no picture.
    if (auto* data = std::get_if<QByteArray>(&response.data)) bytes = std::move(*data);
  } catch (const net::HttpFailure&) {
    co_return std::nullopt;
  }
  // The size is checked again on the whole body, so the limit does not depend on a progress report
  // having come in time.
  if (!bytes || bytes->size() > maxBytes) co_return std::nullopt;
  co_return gadgetDecodeSquare(*bytes, pixels);
}

}  // namespace ivrelt

#include "moc_gadget_finder_model.cpp"
