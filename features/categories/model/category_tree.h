#pragma once
// Rules over the shop's category tree and the shared catalogue: counting, pruning by a search
// text and a source, siblings and their order after a one-step move, the catalogue as indented
// rows and its search. None keeps state or changes its input.
//
// Trees come from the service, so every walk here is iterative, stops at kCategoryDepthCap levels
// and leaves out a node whose id is already one of its ancestors' (a loop in the data); a bad
// tree gives a shorter answer, never a crash.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/api/generated/models/catalogue.h"

namespace ivrelt {

// As deep as the client reads a tree from JSON.
inline constexpr int kCategoryDepthCap = 64;

int countTree(const std::vector<api::CategoryTreeDto>& tree);

// The nodes that match `text` (name or slug, trimmed and case-blind) and `source`, with every
// ancestor of a match kept as its path; copies that differ from the input only in `children`.
std::vector<api::CategoryTreeDto> pruneTree(const std::vector<api::CategoryTreeDto>& tree, const QString& text,
                                            std::optional<api::CategoryTreeDtoSource> source);

// The categories under `parentId` (the top level when none); empty when the id is not in the tree.
const std::vector<api::CategoryTreeDto>& siblingsOf(const std::vector<api::CategoryTreeDto>& tree,
                                                    const std::optional<QString>& parentId);

// `ids` with `id` swapped with its neighbour `step` places away; none when that is impossible.
std::optional<QStringList> moveAmongSiblings(const QStringList& ids, const QString& id, int step);

// Every category of the shop's tree with its depth, depth first.
struct TreeEntry {
  const api::CategoryTreeDto* category;
  int depth;
};
std::vector<TreeEntry> flattenTree(const std::vector<api::CategoryTreeDto>& tree);

struct CatalogueRow {
  QStringList ancestors;  // the top-level one first
  int depth = 0;
  const api::CategoryCatalogNodeDto* node = nullptr;
};

// Depth first, a node before its children; the rows point into `nodes`.
std::vector<CatalogueRow> flattenCatalogue(const std::vector<api::CategoryCatalogNodeDto>& nodes, int depth = 0,
                                           const QStringList& ancestors = {});

// The rows whose catalogue name holds `text`, with their ancestors; the given rows when the text is
// blank. The shop's own name for a category is not searched.
std::vector<CatalogueRow> searchCatalogue(const std::vector<CatalogueRow>& rows, const QString& text);

// The category alone: every field but its subtree (a whole copy would copy all of it below).
api::CategoryTreeDto withoutChildren(const api::CategoryTreeDto& category);

// Trimmed and lower-cased, as both searches compare.
QString normalisedSearch(const QString& text);

}  // namespace ivrelt
