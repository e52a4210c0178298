/*
 * Reads category trees with explicit stacks and turns them into counts, pruned copies, sibling
 * lists and flat rows. walk visits parents before children and serves the read-only passes;
 * pruneTree has a stack of its own because it must judge children first. The flat rows, and
 * siblings that are found, point into the tree passed in, so that tree must outlive them and stay
 * unchanged. searchCatalogue works on the rows of flattenCatalogue and relies on the ancestors
 * recorded there.
 */
#include "features/categories/model/category_tree.h"

#include <QSet>

#include <utility>

namespace ivrelt {

namespace {

// One level of a depth-first walk: the node and the next child to visit.
template <class Node>
struct Step {
  const Node* node;
  size_t next = 0;
};

// Looks at the current path only, so an id repeated in two separate branches is still visited in
// both.
template <class Node>
bool onPath(const std::vector<Step<Node>>& path, const QString& id) {
  for (const Step<Node>& step : path) {
    if (step.node->id == id) return true;
  }
  return false;
}

// Calls visit(node, depth) for every node in walk order, within the cap and without loops.
template <class Node, class Visit>
void walk(const std::vector<Node>& roots, Visit visit) {
  std::vector<Step<Node>> path;
  path.reserve(kCategoryDepthCap);
  for (const Node& root : roots) {
    visit(root, 0);
    path.push_back({&root});
    while (!path.empty()) {
      Step<Node>& top = path.back();
      // With 64 steps on the path the top node has been visited but its children are dropped, so
      // depths run from 0 to 63.
      if (top.next >= top.node->children.size() || int(path.size()) >= kCategoryDepthCap) {
        path.pop_back();
        continue;
      }
      const Node& child = top.node->children[top.next++];
      if (onPath(path, child.id)) continue;
      // The path does not hold the child yet, so its size is the child's depth: 1 under a root.
      visit(child, int(path.size()));
      path.push_back({&child});
    }
  }
}

// Expects text already normalised, since only the node's side is lowered here.
bool passesText(const api::CategoryTreeDto& node, const QString& text) {
  return text.isEmpty() || node.name.toLower().contains(text) || node.slug.toLower().contains(text);
}

const std::vector<api::CategoryTreeDto>& noCategories() {
  // Static because siblingsOf returns a reference, which must not point at a temporary.
  static const std::vector<api::CategoryTreeDto> none;
  return none;
}

}  // namespace

// Copies field by field, so a field added to the type is lost from pruned trees until it is added
// here too.
api::CategoryTreeDto withoutChildren(const api::CategoryTreeDto& n) {
  api::CategoryTreeDto c;
  c.id = n.id;
  c.name = n.name;
  c.slug = n.slug;
  c.position = n.position;
  c.isActive = n.isActive;
  c.level = n.level;
  c.productCount = n.productCount;
  c.source = n.source;
  c.seoKeywords = n.seoKeywords;
  c.isRenamed = n.isRenamed;
  c.isRetiredCentrally = n.isRetiredCentrally;
  c.parentId = n.parentId;
  c.description = n.description;
  c.imageMediaId = n.imageMediaId;
  c.sizeChartId = n.sizeChartId;
  c.globalCategoryId = n.globalCategoryId;
  c.centralName = n.centralName;
  c.centralImageUrl = n.centralImageUrl;
  c.imageUrl = n.imageUrl;
  c.seoTitle = n.seoTitle;
  c.seoDescription = n.seoDescription;
  return c;
}

QString normalisedSearch(const QString& text) { return text.trimmed().toLower(); }

int countTree(const std::vector<api::CategoryTreeDto>& tree) {
  int count = 0;
  walk(tree, [&](const api::CategoryTreeDto&, int) { ++count; });
  return count;
}

std::vector<api::CategoryTreeDto> pruneTree(const std::vector<api::CategoryTreeDto>& tree, const QString& text,
                                            std::optional<api::CategoryTreeDtoSource> source) {
  const QString needle = normalisedSearch(text);
  // A post-order walk: a node is decided once its children are, from what they kept.
  struct Frame {
    const api::CategoryTreeDto* node;
    size_t next = 0;
    std::vector<api::CategoryTreeDto> kept;
  };
  std::vector<api::CategoryTreeDto> out;
  std::vector<Frame> stack;
  stack.reserve(kCategoryDepthCap);
  auto looping = [&](const QString& id) {
    for (const Frame& f : stack) {
      if (f.node->id == id) return true;
    }
    return false;
  };
  for (const api::CategoryTreeDto& root : tree) {
    stack.push_back(Frame{&root, 0, {}});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.node->children.size() && int(stack.size()) < kCategoryDepthCap) {
        const api::CategoryTreeDto& child = top.node->children[top.next++];
        if (!looping(child.id)) stack.push_back(Frame{&child, 0, {}});
        continue;
      }
      // Taken off the stack first, so that back() below is the parent, or the stack is empty for a
      // root.
      Frame done = std::move(stack.back());
      stack.pop_back();
      const bool passes = passesText(*done.node, needle) && (!source || done.node->source == *source);
      // A failing node stays when a descendant passed: "boot" keeps Shoes above Boots. The reverse
      // does not hold: "shoes" keeps Shoes without Boots.
      if (!passes && done.kept.empty()) continue;
      api::CategoryTreeDto copy = withoutChildren(*done.node);
      copy.children = std::move(done.kept);
      (stack.empty() ? out : stack.back().kept).push_back(std::move(copy));
    }
  }
  return out;
}

const std::vector<api::CategoryTreeDto>& siblingsOf(const std::vector<api::CategoryTreeDto>& tree,
                                                    const std::optional<QString>& parentId) {
  if (!parentId) return tree;
  const std::vector<api::CategoryTreeDto>* found = nullptr;
  walk(tree, [&](const api::CategoryTreeDto& node, int) {
    if (found == nullptr && node.id == *parentId) found = &node.children;
  });
  return found ? *found : noCategories();
}

std::optional<QStringList> moveAmongSiblings(const QStringList& ids, const QString& id, int step) {
  const qsizetype at = ids.indexOf(id);
  if (at < 0) return std::nullopt;
  // With a, b, c, moving b by 1 gives a, c, b; moving a by -1 gives target -1 and no result.
  const qsizetype target = at + step;
  if (target < 0 || target >= ids.size()) return std::nullopt;
  QStringList moved = ids;
  moved[at] = ids[target];
  moved[target] = id;
  return moved;
}

std::vector<TreeEntry> flattenTree(const std::vector<api::CategoryTreeDto>& tree) {
  std::vector<TreeEntry> out;
  walk(tree, [&](const api::CategoryTreeDto& node, int depth) { out.push_back({&node, depth}); });
  return out;
}

std::vector<CatalogueRow> flattenCatalogue(const std::vector<api::CategoryCatalogNodeDto>& nodes, int depth,
                                           const QStringList& ancestors) {
  std::vector<CatalogueRow> out;
  QStringList path = ancestors;
  walk(nodes, [&](const api::CategoryCatalogNodeDto& node, int level) {
    // Cuts the path back to this node's ancestors when the walk returns upwards: after A, B, C
    // nested, a second child D of A cuts A, B, C to A.
    path.resize(ancestors.size() + level);
    out.push_back({path, depth + level, &node});
    path.push_back(node.id);
  });
  return out;
}

std::vector<CatalogueRow> searchCatalogue(const std::vector<CatalogueRow>& rows, const QString& text) {
  const QString needle = normalisedSearch(text);
  if (needle.isEmpty()) return rows;
  // Ancestors stand before their match in the rows, so ids are gathered in one pass and rows
  // picked in a second, which keeps the order.
  QSet<QString> keep;
  for (const CatalogueRow& row : rows) {
    if (!row.node->name.toLower().contains(needle)) continue;
    keep.insert(row.node->id);
    for (const QString& id : row.ancestors) keep.insert(id);
  }
  std::vector<CatalogueRow> out;
  for (const CatalogueRow& row : rows) {
    if (keep.contains(row.node->id)) out.push_back(row);
  }
  return out;
}

}  // namespace ivrelt
