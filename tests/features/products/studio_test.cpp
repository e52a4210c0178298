// The studio and the photo grid without a screen: the studio's requests against the fake
// service over loopback, its ticker on a fake clock, cancel and error routing, the draft slot;
// the grid's commands over a fake uploader that the test finishes by hand.
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <memory>
#include <optional>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/api/generated/clients/app_client.h"
#include "core/net/qt_http_client.h"
#include "features/products/model/ai_studio.h"
#include "features/products/model/photo_strip.h"
#include "features/products/model/product_draft.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeService;
using namespace std::chrono_literals;

// Checks the two models behind the studio and the photo grid by the requests they send and the
// callbacks they make. StudioRig joins a real HTTP client to the fake service and records the last
// draft and failure, so an empty field means that callback was not made. For the grid, HandUploads
// takes the place of the picker and the uploader, and each upload stays open until the test calls
// its finisher. Studio steps move with the fake clock while replies are delayed in real time, so
// ticker and reply never race.
Json aiProduct(Json categoryIds = Json::array({"cat-1", "cat-2"})) {
  return Json{
      {"name", "Cotton tee"},
      {"slug", "cotton-tee"},
      {"shortDescription", "Soft"},
      {"description", "<p>Soft cotton</p>"},
      {"basePrice", 450},
      {"compareAtPrice", 600},
      {"categoryIds", categoryIds},
      {"tags", Json::array({"tee"})},
      {"targetAudience", ""},
      {"requiresShipping", true},
      {"faq", Json::array()},
      {"seoTitle", "Cotton tee"},
      {"seoDescription", "A soft tee"},
      {"seoKeywords", Json::array()},
      {"options", Json::array({{{"name", "Size"}, {"values", Json::array({"M", "L"})}}})},
      {"variants",
       Json::array(
           {{{"sku", "TEE-M"}, {"name", "M"}, {"price", 450}, {"optionValues", {"M"}}},
            {{"sku", "TEE-L"}, {"name", "L"}, {"price", 470.5}, {"optionValues", {"L"}}, {"compareAtPrice", 620}}})},
      {"suggestedStock", 10}};
}

// The id is repeated in the key and the url, so a check on the url also shows which item it came
// from.
Json media(const char* id) {
  return Json{{"id", id},
              {"key", std::string("k/") + id},
              {"mimeType", "image/jpeg"},
              {"size", 10},
              {"status", "READY"},
              {"createdAt", "2026-12-01T10:00:00.000Z"},
              {"url", std::string("https://cdn.shop.t/") + id + ".jpg"}};
}

// The studio's callbacks and its client getter hold a pointer to the rig, so the rig must outlive
// every studio it makes. Tests declare it first for that reason.
struct StudioRig {
  // Must stay above the client, whose initializer asks the service for its base url.
  FakeService service;
  std::shared_ptr<api::AppClient> client = std::make_shared<api::AppClient>(
      std::make_shared<net::QtHttpClient>(net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test"))));
  std::shared_ptr<test::FakeScheduler> clock = std::make_shared<test::FakeScheduler>();
  std::optional<ProductDraft> draft;
  std::optional<StudioFailure> failure;

  // Client and language are passed as functions. The fixed answer "bn" is what the request bodies
  // are compared with further down.
  std::unique_ptr<AiStudio> studio(AiMode mode) {
    auto s = std::make_unique<AiStudio>(
        mode, AiStudioDeps{[this] { return client; }, [] { return QStringLiteral("bn"); }, clock});
    s->onDraft = [this](const ProductDraft& d) { draft = d; };
    s->onFailure = [this](const StudioFailure& f) { failure = f; };
    return s;
  }
};

// An upload counts as finished once it has its media; the id is read from there, as this photo was
// picked and not stored.
PhotoRef done(const char* mediaId) {
  PhotoRef photo = pickedPhoto({QStringLiteral("/tmp/a.jpg"), QStringLiteral("a.jpg")});
  api::MediaDto m;
  m.id = QString::fromLatin1(mediaId);
  photo->upload->media = m;
  return photo;
}

// The upload has an error and no media, which is what makes it failed rather than still waiting.
PhotoRef failed() {
  PhotoRef photo = pickedPhoto({QStringLiteral("/tmp/b.jpg"), QStringLiteral("b.jpg")});
  photo->upload->error = ApiProblem(ApiProblemKind::network);
  return photo;
}

TEST(ProductStudio, InputIsReadyOnlyForFinishedPhotosOrAnHttpLinkWithAHost) {
  StudioRig rig;
  // One studio serves all photo cases, as setPhotos replaces the whole list and nothing is left
  // over from the case before.
  const std::unique_ptr<AiStudio> photos = rig.studio(AiMode::photo);
  struct PhotoCase {
    const char* name;
    PhotoList photos;
    bool ready;
    StudioHint hint;
  };
  // A single unfinished or failed photo holds back the whole input: with m1 and m3 done and the
  // second still uploading, the hint is to wait. No photos at all is also not ready, but gives no
  // hint.
  const PhotoCase photoCases[] = {
      {"no photo", {}, false, StudioHint::none},
      {"one of three still uploading",
       {done("m1"), pickedPhoto({QStringLiteral("/tmp/c.jpg"), QStringLiteral("c.jpg")}), done("m3")},
       false,
       StudioHint::waiting},
      {"a failed upload", {done("m1"), failed()}, false, StudioHint::failed},
      {"stored and uploaded photos",
       {storedPhoto(QStringLiteral("m0"), std::nullopt), done("m1")},
       true,
       StudioHint::none},
  };
  for (const PhotoCase& c : photoCases) {
    SCOPED_TRACE(c.name);
    photos->setPhotos(c.photos);
    EXPECT_EQ(photos->inputReady(), c.ready);
    EXPECT_EQ(photos->hint(), c.hint);
  }

  const std::unique_ptr<AiStudio> link = rig.studio(AiMode::link);
  struct LinkCase {
    const char* name;
    const char* text;
    bool ready;
  };
  const LinkCase linkCases[] = {
      {"no scheme", "shop.example/tee", false},
      {"another scheme", "ftp://shop.example/tee", false},
      {"a file", "file:///etc/passwd", false},
      {"no host", "https://", false},
      {"a javascript link", "javascript:alert(1)", false},
      {"https with a host", "https://shop.example/tee", true},
      {"http with blanks around it", "  http://shop.example/tee  ", true},
      {"a capital scheme", "HTTPS://shop.example/tee", true},
  };
  for (const LinkCase& c : linkCases) {
    SCOPED_TRACE(c.name);
    link->setLink(QString::fromUtf8(c.text));
    EXPECT_EQ(link->inputReady(), c.ready);
  }
}

TEST(ProductStudio, PhotoDraftAfterTheTickerMovesEveryFourSeconds) {
  StudioRig rig;
  // The reply is held for 300 ms of real time, while the 16 seconds of ticker time below pass at
  // once on the fake clock.
  rig.service.on("POST", "/api/v1/app/ai/from-photo", FakeAnswer::json(aiProduct()).withDelay(300ms));
  const std::unique_ptr<AiStudio> studio = rig.studio(AiMode::photo);
  // One stored and one uploaded photo, to show that ids come from both kinds and keep their order
  // in the request.
  const PhotoList photos{storedPhoto(QStringLiteral("m0"), QStringLiteral("https://cdn.shop.t/m0.jpg")), done("m1")};
  studio->setPhotos(photos);
  studio->setNote(QStringLiteral("  red, cotton  "));
  // The call has already started the ticker when it returns, so step 0 can be read before the
  // event loop runs.
  QCoro::Task<> running = studio->generate();
  EXPECT_EQ(studio->step(), 0);
  rig.clock->advance(4000ms);
  EXPECT_EQ(studio->step(), 1);
  rig.clock->advance(4000ms);
  EXPECT_EQ(studio->step(), 2);
  // Two more periods pass, 16 seconds in all. A ticker without an upper bound would now stand at
  // 4.
  rig.clock->advance(8000ms);
  EXPECT_EQ(studio->step(), 2) << "the third step stays until the reply";
  test::run(std::move(running));
  // -1 means that no generation is running.
  EXPECT_EQ(studio->step(), -1);
  ASSERT_TRUE(rig.draft);

  const std::vector<test::FakeRequest> sent = rig.service.requests();
  ASSERT_EQ(sent.size(), 1u);
  // The note is sent trimmed, and the language comes from the function given in the rig.
  EXPECT_EQ(Json::parse(sent[0].body),
            (Json{{"mediaIds", {"m0", "m1"}}, {"notes", "red, cotton"}, {"language", "bn"}}));
  const ProductDraft& d = *rig.draft;
  EXPECT_EQ(d.name, QStringLiteral("Cotton tee"));
  EXPECT_EQ(d.categoryId, std::optional<QString>(QStringLiteral("cat-1"))) << "only the first category";
  // Prices are compared as text: the reply's 450 and 470.5 must come through without added zeros
  // or rounding.
  EXPECT_EQ(d.basePrice->text(), QStringLiteral("450"));
  ASSERT_EQ(d.variants.size(), 2u);
  EXPECT_EQ(d.variants[1].price.text(), QStringLiteral("470.5"));
  EXPECT_EQ(d.variants[1].compareAtPrice->text(), QStringLiteral("620"));
  // Only the second variant has a compare-at price in the reply; a missing one stays empty and is
  // not filled from the product's 600.
  EXPECT_FALSE(d.variants[0].compareAtPrice.has_value());
  EXPECT_EQ(d.options.at(0).values, (std::vector<QString>{QStringLiteral("M"), QStringLiteral("L")}));
  EXPECT_EQ(d.photos, photos);
  EXPECT_TRUE(d.warnings.empty());
}

TEST(ProductStudio, LinkDraftCarriesThePagesPhotosAndWarnings) {
  StudioRig rig;
  rig.service.on(
      "POST", "/api/v1/app/ai/from-link",
      FakeAnswer::json({{"product", aiProduct(Json::array())},
                        {"media", Json::array({media("p1"), media("p2")})},
                        {"source", {{"url", "https://shop.example/tee"}, {"host", "shop.example"}, {"title", "Tee"}}},
                        {"warnings", Json::array({"Price was in USD"})}}));
  const std::unique_ptr<AiStudio> studio = rig.studio(AiMode::link);
  studio->setLink(QStringLiteral(" https://shop.example/tee "));
  // The reply has no delay, so the task simply runs to its end and the ticker plays no part.
  test::run(studio->generate());
  ASSERT_TRUE(rig.draft);
  // This request names the language "locale", where the photo request names it "language".
  EXPECT_EQ(Json::parse(rig.service.requests().at(0).body),
            (Json{{"url", "https://shop.example/tee"}, {"locale", "bn"}}));
  // An empty category list gives no category, not an empty id.
  EXPECT_EQ(rig.draft->categoryId, std::nullopt);
  EXPECT_EQ(rig.draft->warnings, std::vector<QString>{QStringLiteral("Price was in USD")});
  ASSERT_EQ(rig.draft->photos.size(), 2u);
  // The page's media become the draft's photos in the order of the reply.
  EXPECT_EQ(photoMediaIds(rig.draft->photos), (std::vector<QString>{QStringLiteral("p1"), QStringLiteral("p2")}));
  EXPECT_EQ(rig.draft->photos[1]->url, std::optional<QString>(QStringLiteral("https://cdn.shop.t/p2.jpg")));
  // These pictures are already stored by the service, so they have an id and a url but nothing to
  // upload.
  EXPECT_FALSE(rig.draft->photos[0]->upload);
}

TEST(ProductStudio, CancelDropsALateReplyAndErrorsAreRouted) {
  StudioRig rig;
  rig.service.on("POST", "/api/v1/app/ai/from-link",
                 FakeAnswer::json({{"product", aiProduct()},
                                   {"media", Json::array()},
                                   {"source", {{"url", "u"}, {"host", "h"}, {"title", "t"}}},
                                   {"warnings", Json::array()}})
                     .withDelay(300ms));
  {
    const std::unique_ptr<AiStudio> studio = rig.studio(AiMode::link);
    studio->setLink(QStringLiteral("https://shop.example/tee"));
    // The request is started before the cancel, so this covers a running generation and not an
    // idle studio.
    QCoro::Task<> running = studio->generate();
    studio->cancel();
    // A cancelled task must still come to its end, or this would hang. It ends without calling
    // either callback.
    test::run(std::move(running));
    EXPECT_FALSE(rig.draft) << "a reply after cancel opens nothing";
    EXPECT_FALSE(rig.failure);
  }

  struct Case {
    const char* name;
    FakeAnswer answer;
    std::optional<QString> toast;
    ApiProblemKind kind;
  };
  // Only a server failure that brings a message becomes a toast. The 400 has a message too, but as
  // a validation error it goes to the problem display, and so does the 500 with an empty body.
  const Case cases[] = {
      {"a server failure with a message is a toast",
       FakeAnswer::json({{"statusCode", 502}, {"message", "The AI provider is busy"}}, 502),
       QStringLiteral("The AI provider is busy"), ApiProblemKind::server},
      {"a server failure without one goes to the problem display", FakeAnswer::json(Json::object(), 500), std::nullopt,
       ApiProblemKind::server},
      {"a validation error goes to the problem display",
       FakeAnswer::json({{"statusCode", 400}, {"message", "url must be a URL"}}, 400), std::nullopt,
       ApiProblemKind::validation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.service.on("POST", "/api/v1/app/ai/from-link", c.answer);
    // The rig keeps the last failure, so without the reset a case could pass on the one before it.
    rig.failure.reset();
    const std::unique_ptr<AiStudio> studio = rig.studio(AiMode::link);
    studio->setLink(QStringLiteral("https://shop.example/tee"));
    test::run(studio->generate());
    ASSERT_TRUE(rig.failure);
    EXPECT_EQ(rig.failure->toast, c.toast);
    EXPECT_EQ(rig.failure->problem.kind(), c.kind);
    EXPECT_EQ(studio->step(), -1) << "the form comes back";
    // The input survives a failure, so the user can try again without typing the link anew.
    EXPECT_EQ(studio->link(), QStringLiteral("https://shop.example/tee"));
  }
  // Neither the cancelled run nor any of the failures produced a draft.
  EXPECT_FALSE(rig.draft);
}

TEST(ProductStudio, TheSlotGivesItsDraftOnce) {
  ProductDraftSlot slot;
  EXPECT_FALSE(slot.take());
  ProductDraft draft;
  draft.name = QStringLiteral("Tee");
  // The copy with warnings must keep the draft's other fields, which is why the name is checked
  // too.
  slot.put(draft.withWarnings({QStringLiteral("w")}));
  const std::optional<ProductDraft> first = slot.take();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, QStringLiteral("Tee"));
  EXPECT_EQ(first->warnings.size(), 1u);
  EXPECT_FALSE(slot.take());
}

// Uploads the test finishes by hand, as the service would.
struct HandUploads {
  // One entry for each upload call, in order; the finisher at the same index ends that batch.
  std::vector<std::vector<std::shared_ptr<media::PendingUpload>>> batches;
  std::vector<std::function<void()>> finishers;
  // The room left in the grid as it was passed to the picker, one entry for each pick.
  std::vector<int> limits;
  // What the picker returns. Left empty, it acts as a cancelled dialog.
  std::vector<media::PickedFile> chosen;

  UploadAll uploadAll() {
    // The items are taken by value because the task outlives the call. After its first wait it
    // uses only its own frame, so it can finish even when the grid that held this function is
    // gone.
    return [this](std::vector<std::shared_ptr<media::PendingUpload>> items) -> QCoro::Task<void> {
      batches.push_back(items);
      // The flag lives in the coroutine's frame and the finisher refers to it. A finisher may
      // therefore be called only while its upload is still waiting, not after the task has ended.
      bool released = false;
      finishers.push_back([&released] { released = true; });
      while (!released) co_await QCoro::sleepFor(5ms);
    };
  }
  PickPhotos pick() {
    return [this](int limit) -> QCoro::Task<std::vector<media::PickedFile>> {
      limits.push_back(limit);
      std::vector<media::PickedFile> out = chosen;
      // Keeps the first files up to the limit: three chosen with a limit of 2 give the first two.
      if (int(out.size()) > limit) out.resize(std::size_t(limit));
      co_return out;
    };
  }
};

media::PickedFile file(const char* name) { return {QStringLiteral("/tmp/") + name, QString::fromLatin1(name)}; }

TEST(PhotoGrid, MovePhotoKeepsEveryPhotoAndClampsTheTarget) {
  const PhotoList p{storedPhoto("a", {}), storedPhoto("b", {}), storedPhoto("c", {})};
  struct Case {
    const char* name;
    int from;
    int to;
    std::vector<int> want;
  };
  // Each wanted list holds old indexes in their new order. Moving 0 to 1 gives 1, 0, 2; a target
  // of 9 is pulled back to 2 and one of -4 up to 0. A source outside the list is not clamped, and
  // the order then stays as it was.
  const Case cases[] = {
      {"first to the right: the second is the cover", 0, 1, {1, 0, 2}},
      {"last one past the end stays", 2, 3, {0, 1, 2}},
      {"to far past the end goes last", 0, 9, {1, 2, 0}},
      {"a negative target goes first", 2, -4, {2, 0, 1}},
      {"from out of range: an unchanged copy", 3, 0, {0, 1, 2}},
      {"from negative", -1, 0, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PhotoList moved = movePhoto(p, c.from, c.to);
    ASSERT_EQ(moved.size(), p.size());
    for (std::size_t i = 0; i < moved.size(); ++i) EXPECT_EQ(moved[i], p[std::size_t(c.want[i])]);
  }
}

TEST(PhotoGrid, PickIsCappedAndUploadsOutliveTheirTilesAndTheGrid) {
  HandUploads hand;
  hand.chosen = {file("1.jpg"), file("2.jpg"), file("3.jpg")};
  // Six photos of at most eight leave room for two, so the third chosen file must be dropped.
  PhotoList owner{storedPhoto("s1", {}), storedPhoto("s2", {}), storedPhoto("s3", {}),
                  storedPhoto("s4", {}), storedPhoto("s5", {}), storedPhoto("s6", {})};
  auto grid =
      std::make_unique<PhotoGridModel>(PhotoGridSetup{.max = 8, .pick = hand.pick(), .uploadAll = hand.uploadAll()});
  int changes = 0;
  // The list goes round through the owner as on a real page, and the count later shows whether the
  // grid still reports after its end.
  grid->onChanged = [&](const PhotoList& next) {
    ++changes;
    owner = next;
    grid->setPhotos(next);
  };
  grid->setPhotos(owner);
  QCoro::Task<> adding = grid->add();
  // Stops while the upload is open. The picked photos are already in the owner's list here, before
  // any byte is confirmed.
  ASSERT_TRUE(test::spinUntil([&] { return hand.batches.size() == 1; }));
  EXPECT_EQ(hand.limits, std::vector<int>{2});
  ASSERT_EQ(owner.size(), 8u);
  EXPECT_EQ(owner[6]->upload->file.name, QStringLiteral("1.jpg"));
  EXPECT_EQ(owner[7]->upload->file.name, QStringLiteral("2.jpg"));
  EXPECT_FALSE(grid->line().addShown) << "eight photos hide the add button";
  EXPECT_TRUE(isUploading(*owner[7]));
  // The two uploading photos have no id yet, so eight photos give six ids.
  EXPECT_EQ(photoMediaIds(owner).size(), 6u);

  // The seventh photo goes while it uploads; its upload still finishes, unused.
  const std::shared_ptr<media::PendingUpload> removed = owner[6]->upload;
  grid->remove(owner[6]);
  ASSERT_EQ(owner.size(), 7u);
  api::MediaDto confirmed;
  confirmed.id = QStringLiteral("m-new");
  removed->media = confirmed;
  // After the removal, index 6 is the former eighth photo. Both outcomes are set before the
  // finisher runs, so the grid finds them when the batch ends: one finished upload without a photo
  // and one failed with its photo still there.
  owner[6]->upload->error = ApiProblem(ApiProblemKind::network);
  hand.finishers.at(0)();
  test::run(std::move(adding));
  EXPECT_EQ(owner.size(), 7u) << "the finished upload does not bring its photo back";
  EXPECT_TRUE(hasFailed(*owner[6]));
  EXPECT_FALSE(photoMediaId(*owner[6]));
  EXPECT_TRUE(grid->line().failed);

  // A retry sends the failed upload alone and clears its error first.
  QCoro::Task<> retrying = grid->retry(owner[6]);
  ASSERT_TRUE(test::spinUntil([&] { return hand.batches.size() == 2; }));
  // The same upload object is sent again, so the photo keeps its place and its file.
  EXPECT_EQ(hand.batches[1], std::vector<std::shared_ptr<media::PendingUpload>>{owner[6]->upload});
  EXPECT_TRUE(isUploading(*owner[6]));
  EXPECT_FALSE(grid->line().failed);
  // The page closes before the upload ends: nothing is told, nothing breaks.
  const int before = changes;
  // The retry is still suspended inside the upload at this point. When it resumes it must notice
  // that the grid is gone and touch neither the grid nor its callback.
  grid.reset();
  hand.finishers.at(1)();
  // The task is run to its end so that the code after the upload really executes without a grid.
  test::run(std::move(retrying));
  EXPECT_EQ(changes, before);
}

TEST(PhotoGrid, CancelledPickAndADisabledGridChangeNothing) {
  HandUploads hand;
  PhotoGridModel grid({.max = 4, .pick = hand.pick(), .uploadAll = hand.uploadAll()});
  int changes = 0;
  grid.onChanged = [&](const PhotoList&) { ++changes; };
  // Setting photos from outside does not call onChanged, or the count would not be 0 below.
  grid.setPhotos({storedPhoto("a", {}), storedPhoto("b", {})});
  // The chosen list is still empty, so the pick returns nothing and no upload may start.
  test::run(grid.add());
  EXPECT_EQ(changes, 0) << "a cancelled dialog changes nothing";
  EXPECT_TRUE(hand.batches.empty());

  grid.setEnabled(false);
  // A file is ready to be picked now, so only the disabled state can keep add() from changing the
  // list.
  hand.chosen = {file("1.jpg")};
  test::run(grid.add());
  grid.move(0, 1);
  grid.remove(grid.photos()[0]);
  EXPECT_EQ(changes, 0);
  // Both flags are off although there is room for two more, since a disabled grid offers no add
  // button; the numbers are the count and the maximum.
  EXPECT_EQ(grid.line(), (PhotoGridLine{false, false, 2, 4})) << "the line still shows the count";
}

}  // namespace
}  // namespace ivrelt
