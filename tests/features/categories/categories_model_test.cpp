// The categories screen, the category dialog and the catalogue dialog without widgets: the row
// walk, the texts, the bodies, the ticks, and the writes against the fake service over loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/api/generated/clients/app_client.h"
#include "core/api/interceptors/idempotency_interceptor.h"
#include "core/net/qt_http_client.h"
#include "core/screen/invalidator.h"
#include "core/state/provider_container.h"
#include "features/categories/model/catalogue_model.h"
#include "features/categories/model/categories_model.h"
#include "features/categories/model/category_form.h"
#include "l10n/strings.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/recording_feedback.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeService;
using Source = api::CategoryTreeDtoSource;

// Name and slug follow from the id: "a1" is named "A1". Children are built first and get their
// parentId here, so a nested call links a whole tree while its top level keeps no parent.
api::CategoryTreeDto modelCat(const char* id, std::vector<api::CategoryTreeDto> children = {}, bool active = true,
                              Source source = Source::local) {
  api::CategoryTreeDto c;
  c.id = QString::fromUtf8(id);
  c.name = c.id.toUpper();
  c.slug = c.id;
  c.isActive = active;
  c.source = source;
  c.children = std::move(children);
  for (api::CategoryTreeDto& child : c.children) child.parentId = c.id;
  return c;
}

// Notes the names in the order of the calls and reloads nothing. Providers and families go into
// one list, so comparing it whole also shows that nothing else was invalidated.
struct RecordingInvalidator final : Invalidator {
  void invalidate(const ProviderHandle& provider) override { names.push_back(provider.name()); }
  void invalidate(const FamilyHandle& family) override { names.push_back(family.name()); }
  std::vector<std::string> names;
};

// Over a client that keys every write, as the main client does.
std::shared_ptr<api::AppClient> keyedClient(FakeService& service) {
  auto http =
      std::make_shared<net::QtHttpClient>(net::apiClientOptions(service.baseUrl(), QStringLiteral("IvreltPOS/test")));
  // Without this interceptor the requests would carry no idempotency-key header, and the tests
  // that compare keys between two attempts would have nothing to compare.
  http->addInterceptor(std::make_unique<api::IdempotencyInterceptor>());
  return std::make_shared<api::AppClient>(http);
}

// The order of the members matters. The client is built from the service's address, so the service
// comes first. Destruction runs backwards, so the owner and the commands parented to it go before
// the feedback, invalidator and client they were given.
struct CategoriesRig {
  FakeService service;
  std::shared_ptr<api::AppClient> client = keyedClient(service);
  RecordingInvalidator invalidator;
  test::RecordingFeedback feedback;
  QObject owner;
  // The function holds a pointer to the rig and reads the client on each call, so the rig must
  // outlive whatever keeps it.
  std::function<std::shared_ptr<api::AppClient>()> clientFn() {
    return [this] { return client; };
  }
  // The index counts requests to every path together, in the order recorded. An index past the end
  // or a body that is not JSON throws, which fails the test.
  Json bodyOf(size_t i) const { return Json::parse(service.requests().at(i).body); }
};

// Writes one word per row: a dash per level, the id, then "+" for a closed branch, "h" for hidden
// by its parent, "*" for busy, "^" and "v" for the moves possible. So "-a2+^v" is a closed a2 one
// level down that can go both ways. Expected strings must keep this order of marks.
QString rowsText(const std::vector<CategoryRowView>& rows) {
  QStringList out;
  for (const CategoryRowView& r : rows) {
    QString s = QString(r.depth, u'-') + r.category->id;
    if (r.hasChildren && !r.expanded) s += u'+';
    if (r.hiddenByParent) s += u'h';
    if (r.busy) s += u'*';
    if (r.canUp) s += u'^';
    if (r.canDown) s += u'v';
    out.push_back(s);
  }
  return out.join(u' ');
}

TEST(CategoriesModel, WalksTheRows) {
  // Has one of each case: a3 is hidden itself under a visible parent, b is hidden with a visible
  // and a hidden child, and a21 has no siblings.
  const std::vector<api::CategoryTreeDto> tree{
      modelCat("a", {modelCat("a1"), modelCat("a2", {modelCat("a21")}), modelCat("a3", {}, false)}),
      modelCat("b", {modelCat("b1"), modelCat("b2", {}, false)}, false), modelCat("c")};
  struct Case {
    const char* name;
    bool filtering;
    QSet<QString> collapsed;
    std::optional<QString> busy;
    const char* want;
  };
  // The "h" speaks of the parent alone: b1 and b2 carry it because b is inactive, while a3,
  // inactive itself under an active a, does not. Arrows stop at the ends of a sibling group, so a1
  // can only go down and the lone a21 gets none. While filtering, the collapsed set is ignored,
  // which is why a and b still show their children.
  const Case cases[] = {
      {"every branch open; arrows per sibling group; hidden by a hidden parent",
       false,
       {},
       std::nullopt,
       "av -a1v -a2^v --a21 -a3^ b^v -b1hv -b2h^ c^"},
      {"a collapsed branch shows its row only",
       false,
       {"a2", "b"},
       QStringLiteral("b"),
       "av -a1v -a2+^v -a3^ b+*^v c^"},
      {"filtering opens every branch and takes the arrows away",
       true,
       {"a", "b"},
       std::nullopt,
       "a -a1 -a2 --a21 -a3 b -b1h -b2h c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rowsText(categoryRows(tree, c.filtering, c.collapsed, c.busy)), QString::fromUtf8(c.want));
  }
  // The query is trimmed before it counts, so blanks alone are no filter. A chosen source is one
  // even without a query.
  EXPECT_FALSE(isFiltering({.query = QStringLiteral("   ")}));
  EXPECT_TRUE(isFiltering({.query = QStringLiteral(" a ")}));
  EXPECT_TRUE(isFiltering({.source = Source::local}));
}

TEST(CategoriesModel, SaysWhatARemovalDoes) {
  const PosStrings en(QStringLiteral("en"));
  api::CategoryTreeDto central = modelCat("s", {}, true, Source::central);
  central.productCount = 12;
  // Two sentences joined by a space: what happens to the 12 products, then what it means that the
  // category is shared.
  EXPECT_EQ(removeBody(en, central),
            en("desk.categories.removeProducts", {{"count", 12}}) + u' ' + en("desk.categories.removeShared"));
  EXPECT_EQ(removeBody(en, modelCat("l")), en("desk.categories.removeEmpty"));
  // Sub-categories get a sentence of their own, so a category with children is not described as
  // empty.
  EXPECT_EQ(removeBody(en, modelCat("p", {modelCat("p1"), modelCat("p2")})),
            QStringLiteral("It has sub-categories: move or remove them first."))
      << "never \"nothing is in it\"";
  const std::vector<api::CategoryTreeDto> tree{modelCat("a", {modelCat("a1", {}, true, Source::central)}),
                                               modelCat("b")};
  // The summary counts nested categories too: a, a1 and b make 3, of which a1 is the one central.
  // An empty tree gives an empty text and not a line of zeros.
  EXPECT_EQ(categoriesSummary(en, tree), en("desk.categories.summary", {{"count", 3}, {"central", 1}}));
  EXPECT_TRUE(categoriesSummary(en, {}).isEmpty());
}

TEST(CategoriesModel, WritesOneRowAtATimeAndReportsTheOutcome) {
  CategoriesRig rig;
  rig.service.on("POST", "/api/v1/app/categories/order", FakeAnswer::json(Json::array()));
  rig.service.on("POST", "/api/v1/app/categories/a2", FakeAnswer::json(Json::object()));
  rig.service.on("DELETE", "/api/v1/app/categories/a1",
                 FakeAnswer::json({{"message", "Move its products first"}, {"statusCode", 409}}, 409));
  // Owned by rig.owner, so the test does not delete it.
  auto* commands = new CategoriesCommands({rig.clientFn(), rig.invalidator, rig.feedback}, &rig.owner);
  const std::vector<api::CategoryTreeDto> tree{modelCat("a", {modelCat("a1"), modelCat("a2"), modelCat("a3")}),
                                               modelCat("b")};
  // The expected texts are looked up through the strings of the commands object itself, so they
  // match in whatever language it reports in.
  const PosStrings bn = t(commands);

  // The second of three moved up: that sibling group only, in its new order.
  EXPECT_TRUE(test::run(commands->move(tree, tree[0].children[1], -1)));
  ASSERT_EQ(rig.service.requestCount(), 1u);
  // The body lists the whole sibling group and not just the moved row: a1, a2, a3 with a2 one step
  // up becomes a2, a1, a3. The top-level b is left out.
  EXPECT_EQ(rig.bodyOf(0), Json({{"ids", {"a2", "a1", "a3"}}}));
  EXPECT_EQ(rig.invalidator.names, std::vector<std::string>{"categoriesProvider"});
  // The first cannot go up: nothing is sent.
  EXPECT_FALSE(test::run(commands->move(tree, tree[0], -1)));
  EXPECT_EQ(rig.service.requestCount(), 1u);

  // Hiding posts the plain map, tells, reloads; the busy mark is gone at the end.
  EXPECT_TRUE(test::run(commands->setActive(tree[0].children[1], false)));
  // This is the second request on record, because the move that was not possible sent nothing.
  EXPECT_EQ(rig.bodyOf(1), Json({{"isActive", false}}));
  ASSERT_EQ(rig.feedback.toasts.size(), 1u);
  EXPECT_EQ(rig.feedback.toasts[0].message, bn("desk.categories.nowHidden", {{"name", "A2"}}));
  EXPECT_FALSE(commands->busyId());

  // A removal declined sends nothing; a refused one shows the problem, reloads nothing, tells nothing.
  rig.feedback.answers = {false, true};
  EXPECT_FALSE(test::run(commands->remove(tree[0].children[0])));
  EXPECT_EQ(rig.service.requestCount(), 2u);
  EXPECT_FALSE(test::run(commands->remove(tree[0].children[0])));
  ASSERT_EQ(rig.feedback.questions.size(), 2u);
  EXPECT_TRUE(rig.feedback.questions[1].danger);
  EXPECT_EQ(rig.feedback.questions[1].title, bn("desk.categories.removeTitle", {{"name", "A1"}}));
  // The refusal takes the service's own words from the 409 answer. It goes to the problems and not
  // to the toasts, where the one from hiding is still alone.
  ASSERT_EQ(rig.feedback.problems.size(), 1u);
  EXPECT_EQ(rig.feedback.problems[0].message(), QStringLiteral("Move its products first"));
  EXPECT_EQ(rig.feedback.toasts.size(), 1u);
  // One reload came from the move and one from hiding. The refused removal added none, as nothing
  // had changed on the service.
  EXPECT_EQ(rig.invalidator.names.size(), 2u);
  EXPECT_FALSE(commands->busyId());
}

TEST(CategoryForm, ParsesKeywords) {
  struct Case {
    const char* name;
    QString text;
    QStringList want;
  };
  QStringList many;
  // Five more than the limit, so the last case shows that k1 to k20 are kept and k21 to k25
  // dropped.
  for (int i = 1; i <= 25; ++i) many.push_back(QStringLiteral("k%1").arg(i));
  // In the first case the text is split at the commas and trimmed, the blank part is dropped, and
  // the second "red" goes as a repeat. "Red" differs in case and stays, and the order of first
  // appearance is kept.
  const Case cases[] = {
      {"case matters, blanks and repeats go", QStringLiteral("red, Red, , blue,red"), {"red", "Red", "blue"}},
      {"only commas separate", QStringLiteral("red shoes; blue"), {"red shoes; blue"}},
      {"empty", QStringLiteral(" , ,"), {}},
      {"the first 20", many.join(u','), many.mid(0, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseKeywords(c.text), c.want);
  }
}

TEST(CategoryForm, BuildsTheCreateAndUpdateBodies) {
  // Without a stored category this is a form for a new one, and the second argument is the parent
  // it will go under.
  CategoryForm create = categoryForm(std::nullopt, modelCat("w"));
  create.name = QStringLiteral("  Sarees ");
  create.description = QStringLiteral("   ");
  create.keywords = QStringLiteral("silk, silk");
  // The name is trimmed, the blank description is left out altogether and the repeated keyword
  // goes. The untouched title and description for search are still sent, as empty strings.
  EXPECT_EQ(createBody(create).toJson(), Json({{"name", "Sarees"},
                                               {"isActive", true},
                                               {"parentId", "w"},
                                               {"seoTitle", ""},
                                               {"seoDescription", ""},
                                               {"seoKeywords", {"silk"}}}));
  CategoryForm top = categoryForm(std::nullopt, std::nullopt);
  top.name = QStringLiteral("Tops");
  top.description = QStringLiteral(" Cotton ");
  top.imageId = QStringLiteral("m1");
  const Json topBody = createBody(top).toJson();
  // A top-level category sends no parentId key at all, not a null one.
  EXPECT_FALSE(topBody.contains("parentId"));
  EXPECT_EQ(topBody["description"], "Cotton");
  EXPECT_EQ(topBody["imageMediaId"], "m1");

  // Given both a parent and a child on purpose: neither may appear in the body of an update.
  api::CategoryTreeDto stored = modelCat("s", {modelCat("child")});
  stored.parentId = QStringLiteral("w");
  stored.description = QStringLiteral("Old");
  stored.imageMediaId = QStringLiteral("m0");
  stored.imageUrl = QStringLiteral("https://cdn.t/m0.jpg");
  stored.seoKeywords = {QStringLiteral("a"), QStringLiteral("b")};
  struct Case {
    const char* name;
    std::function<void(CategoryForm&)> edit;
    Json want;
  };
  // What an untouched form sends. There is no imageMediaId although the stored category has a
  // picture, and no parentId although it has a parent.
  const Json base{{"name", "S"},    {"description", "Old"}, {"isActive", true},
                  {"seoTitle", ""}, {"seoDescription", ""}, {"seoKeywords", {"a", "b"}}};
  // Copies the base and sets one key, so each case spells out just its own difference and the rest
  // must stay equal.
  auto with = [&](const char* key, Json value) {
    Json out = base;
    out[key] = std::move(value);
    return out;
  };
  const Case cases[] = {
      {"untouched: no picture, never the parent", [](CategoryForm&) {}, base},
      {"an emptied description clears it", [](CategoryForm& f) { f.description = QStringLiteral("  "); },
       with("description", "")},
      {"the own picture removed is null",
       [](CategoryForm& f) {
         // Clearing both the id and the address means the picture was removed, and the body then
         // says null. The key has three meanings: absent leaves the picture, null takes it away,
         // an id replaces it.
         f.imageId.reset();
         f.imageUrl.reset();
       },
       with("imageMediaId", nullptr)},
      {"a new picture is its id", [](CategoryForm& f) { f.imageId = QStringLiteral("m9"); },
       with("imageMediaId", "m9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form for each case, so an edit does not carry over into the next one.
    CategoryForm form = categoryForm(stored, std::nullopt);
    // The stored list is shown as one line of text joined by ", ", and the body turns it back into
    // the list, as the unchanged seoKeywords show.
    EXPECT_EQ(form.keywords, QStringLiteral("a, b"));
    c.edit(form);
    EXPECT_EQ(updateBody(form), c.want);
  }
}

TEST(CategoryForm, ShowsTheSharedPictureAndName) {
  api::CategoryTreeDto central = modelCat("s", {}, true, Source::central);
  central.centralName = QStringLiteral("Sarees");
  central.centralImageUrl = QStringLiteral("https://cdn.t/central.jpg");
  central.imageUrl = QStringLiteral("https://cdn.t/central.jpg");  // no media id: not its own
  CategoryForm form = categoryForm(central, std::nullopt);
  // An address without a media id is the shared picture, so the form does not take it as the
  // category's own. What is shown then falls back to the central picture.
  EXPECT_FALSE(form.imageUrl);
  EXPECT_EQ(shownPicture(form), central.centralImageUrl);
  // The shared name is offered while the form's name differs from it: "S" against "Sarees". The
  // comparison trims, so " Sarees " below already counts as the same and the offer goes.
  EXPECT_EQ(centralNameOffer(form), QStringLiteral("Sarees"));
  form.name = QStringLiteral(" Sarees ");
  EXPECT_FALSE(centralNameOffer(form));
  // A local category has no shared name to offer, and a new form has no picture to show.
  EXPECT_FALSE(centralNameOffer(categoryForm(modelCat("l"), std::nullopt)));
  EXPECT_FALSE(shownPicture(categoryForm(std::nullopt, std::nullopt)));
}

// The successful answer to a create in both saving tests.
Json storedCategoryJson() {
  return Json{{"id", "c9"},
              {"name", "Tops"},
              {"slug", "tops"},
              {"position", 0},
              {"isActive", true},
              {"level", 0},
              {"productCount", 0},
              {"source", "LOCAL"},
              {"seoKeywords", Json::array()},
              {"isRenamed", false},
              {"isRetiredCentrally", false}};
}

TEST(CategoryForm, ACreateWhoseAnswerWasLostIsSentAgainAsItWentOutUnderItsKey) {
  CategoriesRig rig;
  // A 502 with plain text says nothing about whether the category was stored. The attempt must
  // therefore be repeated exactly, so that the service can recognise it by its key.
  rig.service.onSequence("POST", "/api/v1/app/categories",
                         {FakeAnswer::text("Bad gateway", 502), FakeAnswer::json(storedCategoryJson())});
  auto* commands = new CategoryCommands({rig.clientFn(), rig.invalidator, rig.feedback}, &rig.owner);
  CategoryForm form = categoryForm(std::nullopt, std::nullopt);
  form.name = QStringLiteral("Tops");
  EXPECT_FALSE(test::run(commands->save(form)));
  // Pending means that a create went out and its outcome is unknown. Until that is settled, save
  // sends the kept request again and not the form as it stands now.
  EXPECT_TRUE(commands->createPending());
  form.name = QStringLiteral("Tops and tees");
  EXPECT_TRUE(test::run(commands->save(form)));
  EXPECT_FALSE(commands->createPending());
  const std::vector<test::FakeRequest> sent = rig.service.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].body, sent[0].body) << "an edit made while the outcome was unknown is not sent";
  EXPECT_EQ(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));

  // The service has a category under the next key already: read as added.
  rig.service.on("POST", "/api/v1/app/categories",
                 FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"}, {"message", "Key used"}}, 422));
  // The earlier create is settled, so this save is a new one. The service refuses its key as
  // already used, and that counts as success: save returns true and no failure is kept.
  EXPECT_TRUE(test::run(commands->save(form)));
  EXPECT_FALSE(commands->failure());
}

TEST(CategoryForm, SavesWithOneKeyPerOpeningAndKeepsARefusal) {
  CategoriesRig rig;
  rig.service.onSequence("POST", "/api/v1/app/categories",
                         {FakeAnswer::json({{"message", "Name taken"}, {"statusCode", 409}}, 409),
                          FakeAnswer::json(storedCategoryJson())});
  auto* commands = new CategoryCommands({rig.clientFn(), rig.invalidator, rig.feedback}, &rig.owner);
  CategoryForm form = categoryForm(std::nullopt, std::nullopt);
  form.name = QStringLiteral("  Tops ");
  EXPECT_FALSE(test::run(commands->save(form)));
  // The refusal is kept on the commands object, and the successful save further down clears it.
  ASSERT_TRUE(commands->failure());
  EXPECT_EQ(commands->failure()->message(), QStringLiteral("Name taken"));
  EXPECT_TRUE(rig.invalidator.names.empty());
  EXPECT_TRUE(test::run(commands->save(form)));
  EXPECT_FALSE(commands->failure());
  const std::vector<test::FakeRequest> sent = rig.service.requests();
  ASSERT_EQ(sent.size(), 2u);
  // Makes sure a key was sent at all, so that the comparison below is not made against a missing
  // header.
  ASSERT_TRUE(sent[0].header("idempotency-key"));
  // The opposite of the lost answer above: a 409 with a reason settles the first attempt, so the
  // second is a new request under a new key.
  EXPECT_NE(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"))
      << "a refusal with a reason frees the next attempt for a new key";
  EXPECT_EQ(rig.bodyOf(1)["name"], "Tops");
  // The refused attempt told nothing, so the one toast and the one reload below belong to the
  // second save.
  ASSERT_EQ(rig.feedback.toasts.size(), 1u);
  EXPECT_EQ(rig.feedback.toasts[0].message, t(commands)("desk.categories.added", {{"name", "Tops"}}));
  EXPECT_EQ(rig.invalidator.names, std::vector<std::string>{"categoriesProvider"});

  // A reset asks in the normal style, names the shared name, posts no body.
  rig.service.on("POST", "/api/v1/app/categories/s/reset", FakeAnswer::json({{"message", "ok"}}));
  api::CategoryTreeDto central = modelCat("s", {}, true, Source::central);
  central.centralName = QStringLiteral("Sarees");
  EXPECT_TRUE(test::run(commands->reset(central)));
  ASSERT_EQ(rig.feedback.questions.size(), 1u);
  EXPECT_FALSE(rig.feedback.questions[0].danger);
  // The toast uses the shared name "Sarees", the one the category goes back to, and not its
  // present name "S".
  EXPECT_EQ(rig.feedback.toasts.back().message, t(commands)("desk.categories.resetDone", {{"name", "Sarees"}}));
}

TEST(CatalogueModel, TicksImpliedParentsAndAdoptsInTickOrder) {
  auto node = [](const char* id, std::vector<api::CategoryCatalogNodeDto> children = {}, bool adopted = false) {
    api::CategoryCatalogNodeDto n;
    n.id = QString::fromUtf8(id);
    n.name = n.id;
    n.adopted = adopted;
    n.children = std::move(children);
    return n;
  };
  const std::vector<api::CategoryCatalogNodeDto> catalogue{node("A", {node("B", {node("C")}), node("D")}),
                                                           node("E", {}, true)};
  // Flattened parent before children: A, B, C, D, E. The loop below reads the cases by the same
  // index, so both lists must keep this order and length.
  const std::vector<CatalogueRow> rows = flattenCatalogue(catalogue);
  CataloguePicks picks;
  picks.toggle(QStringLiteral("C"));
  picks.toggle(QStringLiteral("D"));
  picks.toggle(QStringLiteral("E"));  // adopted rows cannot be picked by the dialog; the set keeps any id
  // The second toggle takes the id out again, so E is not among the picks and does not reach the
  // body.
  picks.toggle(QStringLiteral("E"));
  // Hidden by a search, C still implies its parents.
  const QSet<QString> implied = picks.implied(rows);
  // C implies B and, above it, A; D implies A as well. The picked ids themselves are not in the
  // implied set.
  EXPECT_EQ(implied, (QSet<QString>{"A", "B"}));
  struct Case {
    const char* id;
    bool ticked;
    bool locked;
  };
  // A and B are ticked because they are implied, C and D because they are picked. E is ticked and
  // locked because it is adopted already, with no pick of its own.
  const Case cases[] = {
      {"A", true, false}, {"B", true, false}, {"C", true, false}, {"D", true, false}, {"E", true, true}};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    const CatalogueTick tick = picks.tickOf(rows[i], implied);
    EXPECT_EQ(tick.ticked, cases[i].ticked);
    EXPECT_EQ(tick.locked, cases[i].locked);
  }
  // Clearing B's own tick changes nothing while C is picked: B is implied.
  picks.toggle(QStringLiteral("B"));
  // The first toggle adds B as a pick of its own and this one removes it. Row 1 is B, and it stays
  // ticked through C.
  picks.toggle(QStringLiteral("B"));
  EXPECT_TRUE(picks.tickOf(rows[1], picks.implied(rows)).ticked);
  // Only the picks are sent, in the order they were made. The implied parents A and B are left out
  // of the body.
  EXPECT_EQ(adoptBody(picks).toJson(), Json({{"globalCategoryIds", {"C", "D"}}}));

  // Compared as bytes, so the compact form and the order of the ids are fixed too, not just the
  // meaning of the JSON.
  EXPECT_EQ(adoptRequest(picks.ids()).body, QByteArray(R"({"globalCategoryIds":["C","D"]})"));

  // Stored: the tree and the catalogue reload and the counts are told; a reused key's adoption,
  // whose counts are not known, is told as added before.
  CategoriesRig rig;
  auto* commands = new CatalogueCommands({rig.clientFn(), rig.invalidator, rig.feedback}, &rig.owner);
  // The handler for a stored adoption is called directly with an answer, so no request is involved
  // here. The empty object after it stands for an answer without counts.
  commands->adopted(Json{{"adopted", 3}, {"alreadyHad", 1}});
  commands->adopted(Json::object());
  ASSERT_EQ(rig.feedback.toasts.size(), 2u);
  EXPECT_EQ(rig.feedback.toasts[0].message, t(commands)("desk.categories.adopted", {{"count", 3}, {"had", 1}}));
  EXPECT_EQ(rig.feedback.toasts[1].message, t(commands)("desk.categories.adoptedBefore"));
  // Each of the two calls reloads the tree first and the catalogue second, even when the counts
  // are unknown.
  EXPECT_EQ(rig.invalidator.names, (std::vector<std::string>{"categoriesProvider", "catalogueProvider",
                                                             "categoriesProvider", "catalogueProvider"}));
}

}  // namespace
}  // namespace ivrelt
