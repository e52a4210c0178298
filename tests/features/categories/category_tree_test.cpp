// The tree rules by table: counting, pruning by text and source, siblings, one-step moves, the
// catalogue's rows and their search; and every walk over a loop and a 10,000-deep chain.
#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <vector>

#include "features/categories/model/category_tree.h"

namespace ivrelt {
namespace {

using Tree = std::vector<api::CategoryTreeDto>;
using Source = api::CategoryTreeDtoSource;

// Builds one node. Without a slug the lowered name is used, so a test that wants a slug match
// apart from the name must pass one. Only direct children get their parentId here; deeper ones got
// theirs when their own parent was built.
api::CategoryTreeDto cat(const char* id, const char* name, Tree children = {}, Source source = Source::local,
                         const char* slug = nullptr) {
  api::CategoryTreeDto c;
  c.id = QString::fromUtf8(id);
  c.name = QString::fromUtf8(name);
  c.slug = slug ? QString::fromUtf8(slug) : c.name.toLower();
  c.source = source;
  c.isActive = true;
  c.children = std::move(children);
  for (api::CategoryTreeDto& child : c.children) child.parentId = c.id;
  return c;
}

// The last argument is the shop's own name for the entry. Left out, the field stays unset rather
// than becoming an empty name.
api::CategoryCatalogNodeDto node(const char* id, const char* name,
                                 std::vector<api::CategoryCatalogNodeDto> children = {},
                                 const char* overridden = nullptr) {
  api::CategoryCatalogNodeDto n;
  n.id = QString::fromUtf8(id);
  n.name = QString::fromUtf8(name);
  n.children = std::move(children);
  if (overridden) n.overriddenName = QString::fromUtf8(overridden);
  return n;
}

// The names of a tree, depth first, children in brackets: "Women[Sarees,Tops]".
QString shape(const Tree& tree) {
  QStringList parts;
  for (const api::CategoryTreeDto& c : tree) {
    // Calls itself once per level, so it is used on the small trees only; the deep chains are
    // checked by counting.
    parts.push_back(c.children.empty() ? c.name : c.name + u'[' + shape(c.children) + u']');
  }
  return parts.join(u',');
}

// Writes each row as id, depth and ancestors from the top down: C under B under A is "C/2/A>B". A
// top row has no ancestors and ends in a slash, "A/0/".
QString rowsOf(const std::vector<CatalogueRow>& rows) {
  QStringList parts;
  for (const CatalogueRow& r : rows) {
    parts.push_back(r.node->id + u'/' + QString::number(r.depth) + u'/' + r.ancestors.join(u'>'));
  }
  return parts.join(u' ');
}

// The nodes are chosen to tell the filters apart: Blouses holds "saree" in its slug only, Men is
// central over local children, and Women is local over one child of each source.
Tree shop() {
  return {cat("w", "Women", {cat("s", "Sarees", {}, Source::central), cat("t", "Tops")}),
          cat("m", "Men", {cat("p", "Panjabi", {cat("pc", "Cotton panjabi")})}, Source::central),
          cat("b", "Blouses", {}, Source::central, "saree-blouses")};
}

TEST(CategoryTree, CountsEveryNode) {
  EXPECT_EQ(countTree({}), 0);
  const Tree six{cat("a", "A", {cat("b", "B"), cat("c", "C", {cat("d", "D")}), cat("e", "E")}), cat("f", "F")};
  EXPECT_EQ(countTree(six), 6);
}

TEST(CategoryTree, PrunesByTextAndSource) {
  struct Case {
    const char* name;
    Tree tree;
    const char* text;
    std::optional<Source> source;
    const char* want;
  };
  // In the second case "  SAR " becomes "sar". It hits Sarees by name and Blouses by the slug
  // "saree-blouses"; Women stays as the path to Sarees and Tops goes. With the local filter,
  // Blouses goes because it is central and has nothing below it.
  const Case cases[] = {
      {"blank text, all sources: the whole tree", shop(), "   ", std::nullopt,
       "Women[Sarees,Tops],Men[Panjabi[Cotton panjabi]],Blouses"},
      {"trimmed, case-blind, names and slugs", shop(), "  SAR ", std::nullopt, "Women[Sarees],Blouses"},
      {"source alone keeps the path to a match",
       {cat("w", "Women", {cat("s", "Sarees", {}, Source::central), cat("t", "Tops")})},
       "",
       Source::central,
       "Women[Sarees]"},
      {"a matching parent loses its non-matching children", shop(), "women", std::nullopt, "Women"},
      {"a non-matching parent of a match keeps only that child", shop(), "cotton", std::nullopt,
       "Men[Panjabi[Cotton panjabi]]"},
      {"local filter: a central parent stays as the path", shop(), "", Source::local,
       "Women[Tops],Men[Panjabi[Cotton panjabi]]"},
      {"nothing matches", shop(), "zzz", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Kept to show that pruning returns a new tree and leaves its input alone.
    const Tree before = c.tree;
    const Tree pruned = pruneTree(c.tree, QString::fromUtf8(c.text), c.source);
    EXPECT_EQ(shape(pruned), QString::fromUtf8(c.want));
    EXPECT_EQ(c.tree, before);
  }
  // Nothing filtered: a copy equal to the tree, every field kept.
  Tree full = shop();
  // These fields do not appear in the text that shape writes, so the whole trees are compared to
  // see that the copy keeps them.
  full[0].description = QStringLiteral("All of it");
  full[0].imageUrl = QStringLiteral("https://cdn.t/w.jpg");
  full[0].seoKeywords = {QStringLiteral("women")};
  EXPECT_EQ(pruneTree(full, QString(), std::nullopt), full);
}

TEST(CategoryTree, FindsSiblingsAndMovesOneStep) {
  const Tree tree = shop();
  struct Siblings {
    const char* name;
    std::optional<QString> parent;
    const char* want;
  };
  // No parent means the top level. An unknown parent gives an empty group and does not fall back
  // to the top level.
  const Siblings siblings[] = {
      {"top level", std::nullopt, "Women,Men,Blouses"},
      {"nested three levels", QStringLiteral("p"), "Cotton panjabi"},
      {"a parent deep inside", QStringLiteral("w"), "Sarees,Tops"},
      {"an id not in the tree", QStringLiteral("nope"), ""},
  };
  for (const Siblings& c : siblings) {
    SCOPED_TRACE(c.name);
    QStringList names;
    for (const api::CategoryTreeDto& sibling : siblingsOf(tree, c.parent)) names.push_back(sibling.name);
    EXPECT_EQ(names.join(u','), QString::fromUtf8(c.want));
  }

  const QStringList abc{"a", "b", "c"};
  struct Move {
    const char* name;
    const char* id;
    int step;
    std::optional<QStringList> want;
  };
  // A step that leaves the list, or an unknown id, gives no value instead of the unchanged list,
  // so a caller can tell that there is nothing to send.
  const Move moves[] = {
      {"b up", "b", -1, QStringList{"b", "a", "c"}}, {"b down", "b", 1, QStringList{"a", "c", "b"}},
      {"c down past the end", "c", 1, std::nullopt}, {"a up past the start", "a", -1, std::nullopt},
      {"not in the list", "x", 1, std::nullopt},
  };
  for (const Move& c : moves) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(moveAmongSiblings(abc, QString::fromUtf8(c.id), c.step), c.want);
    EXPECT_EQ(abc, (QStringList{"a", "b", "c"}));
  }
}

TEST(CategoryTree, FlattensAndSearchesTheCatalogue) {
  const std::vector<api::CategoryCatalogNodeDto> catalogue{
      node("A", "A", {node("B", "B", {node("C", "C")}), node("D", "D")})};
  // The rows refer to their nodes through pointers, so the catalogue is held in a variable for as
  // long as the rows are read.
  const std::vector<CatalogueRow> rows = flattenCatalogue(catalogue);
  EXPECT_EQ(rowsOf(rows), QStringLiteral("A/0/ B/1/A C/2/A>B D/1/A"));
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"a match brings its ancestors, not its siblings", "c", "A/0/ B/1/A C/2/A>B"},
      {"nothing matches", "zz", ""},
      {"blank keeps every row", "  ", "A/0/ B/1/A C/2/A>B D/1/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The search works on the flat rows and keeps their depth and ancestors, so a hit is still
    // drawn at its place in the hierarchy.
    EXPECT_EQ(rowsOf(searchCatalogue(rows, QString::fromUtf8(c.text))), QString::fromUtf8(c.want));
  }
  // The catalogue's own name is searched, not the shop's name shown in its place.
  const std::vector<api::CategoryCatalogNodeDto> renamed{node("F", "Festive", {}, "Party wear")};
  const std::vector<CatalogueRow> renamedRows = flattenCatalogue(renamed);
  EXPECT_EQ(searchCatalogue(renamedRows, QStringLiteral("fest")).size(), 1u);
  EXPECT_TRUE(searchCatalogue(renamedRows, QStringLiteral("party")).empty());
  // Bengali has no case: it compares as typed.
  const std::vector<api::CategoryCatalogNodeDto> bengali{node("S", "শাড়ি")};
  EXPECT_EQ(searchCatalogue(flattenCatalogue(bengali), QStringLiteral("শাড়")).size(), 1u);
}

// A chain of `depth` categories, each the only child of the one above, built from the bottom so
// that nothing recurses.
Tree chain(int depth) {
  // The bottom node is the only one whose name and slug hold "n0"; all the others are named "N". A
  // search for "n" therefore matches the whole chain and one for "n0" just its end.
  api::CategoryTreeDto below = cat("n0", "N0");
  for (int i = 1; i < depth; ++i) {
    api::CategoryTreeDto above = cat(QByteArray("n" + QByteArray::number(i)).constData(), "N");
    // Moved, not copied: copying would walk the whole chain below at every step, one call deeper
    // per level. The child is added by hand, so its parentId stays unset.
    above.children.push_back(std::move(below));
    below = std::move(above);
  }
  Tree tree;
  tree.push_back(std::move(below));
  return tree;
}

// Takes a deep tree apart level by level: the destructors would recurse once per level.
void dismantle(Tree& tree) {
  std::vector<Tree> pending;
  pending.push_back(std::move(tree));
  while (!pending.empty()) {
    Tree level = std::move(pending.back());
    pending.pop_back();
    for (api::CategoryTreeDto& c : level) {
      // The children are moved out before their level is destroyed, so each node that dies here
      // has none left and no destructor goes deeper than one level.
      if (!c.children.empty()) pending.push_back(std::move(c.children));
    }
  }
}

// The same chain for the catalogue's node type, with n0 at the bottom and the last number at the
// top.
std::vector<api::CategoryCatalogNodeDto> catalogueChain(int depth) {
  api::CategoryCatalogNodeDto below = node("n0", "N0");
  for (int i = 1; i < depth; ++i) {
    api::CategoryCatalogNodeDto above = node(QByteArray("n" + QByteArray::number(i)).constData(), "N");
    above.children.push_back(std::move(below));
    below = std::move(above);
  }
  std::vector<api::CategoryCatalogNodeDto> out;
  out.push_back(std::move(below));
  return out;
}

TEST(CategoryTree, WalksLoopsAndDeepChainsWithinTheCap) {
  // A category listed again under itself: the repeat and what hangs below it are left out.
  Tree loop{cat("a", "A", {cat("b", "B", {cat("a", "A", {cat("c", "C")})})})};
  // The walk is a, then b, then a again, where it stops: two nodes are counted.
  EXPECT_EQ(countTree(loop), 2);
  EXPECT_EQ(shape(pruneTree(loop, QString(), std::nullopt)), QStringLiteral("A[B]"));
  // The only node that matches hangs below the repeated one, so it is never reached and no path is
  // kept for it.
  EXPECT_EQ(shape(pruneTree(loop, QStringLiteral("c"), std::nullopt)), QString());
  EXPECT_EQ(flattenTree(loop).size(), 2u);
  EXPECT_TRUE(siblingsOf(loop, QStringLiteral("c")).empty());
  const std::vector<api::CategoryCatalogNodeDto> catalogueLoop{node("a", "A", {node("a", "A", {node("c", "C")})})};
  // Here the repeat is a direct child of the first, so a single row is left.
  EXPECT_EQ(rowsOf(flattenCatalogue(catalogueLoop)), QStringLiteral("a/0/"));

  // Far deeper than the cap, so each walk below has to stop at the cap and not at the end of the
  // data.
  Tree deep = chain(10000);
  EXPECT_EQ(countTree(deep), kCategoryDepthCap);
  EXPECT_EQ(flattenTree(deep).size(), size_t(kCategoryDepthCap));
  // Every node matches this text, so the result is cut by the cap alone.
  Tree pruned = pruneTree(deep, QStringLiteral("n"), std::nullopt);
  EXPECT_EQ(countTree(pruned), kCategoryDepthCap);
  // The match at the very bottom lies below the cap: nothing is kept for it.
  EXPECT_TRUE(pruneTree(deep, QStringLiteral("n0"), std::nullopt).empty());
  EXPECT_TRUE(siblingsOf(deep, QStringLiteral("n0")).empty());
  // The pruned tree is still as deep as the cap, so it is taken apart the same way as the full
  // chain.
  dismantle(pruned);
  dismantle(deep);

  std::vector<api::CategoryCatalogNodeDto> deepCatalogue = catalogueChain(10000);
  const std::vector<CatalogueRow> rows = flattenCatalogue(deepCatalogue);
  ASSERT_EQ(rows.size(), size_t(kCategoryDepthCap));
  // Depth starts at 0, so the last of the capped rows has the cap less one, and as many ancestors
  // above it.
  EXPECT_EQ(rows.back().depth, kCategoryDepthCap - 1);
  EXPECT_EQ(rows.back().ancestors.size(), kCategoryDepthCap - 1);
  EXPECT_EQ(searchCatalogue(rows, QStringLiteral("n")).size(), size_t(kCategoryDepthCap));
  // Takes the catalogue apart level by level, as dismantle does for trees. It comes last because
  // the rows above still refer to these nodes.
  std::vector<std::vector<api::CategoryCatalogNodeDto>> pending;
  pending.push_back(std::move(deepCatalogue));
  while (!pending.empty()) {
    std::vector<api::CategoryCatalogNodeDto> level = std::move(pending.back());
    pending.pop_back();
    for (api::CategoryCatalogNodeDto& n : level) {
      if (!n.children.empty()) pending.push_back(std::move(n.children));
    }
  }
}

}  // namespace
}  // namespace ivrelt
