#pragma once
// The invoice policy: kept on the service as a small fixed subset of HTML (p with br, h2, h3,
// ul/ol of li, hr; strong and em inside), edited by staff as line markup ("## ", "- ", "1. ",
// "---", **bold**, *italic*), and laid out for print from the stored text.
#include <QHash>
#include <QString>

#include <utility>

#include "features/printing/public/document/element.h"

namespace ivrelt::invoice {

// The staff's markup as stored policy text; an empty markup is an empty text.
QString markupToPolicy(const QString& markup);
// The stored text back as markup, one empty line between blocks; anything outside the subset
// (other tags, upper-case tags, attributes) is dropped.
QString policyToMarkup(const QString& policy);

struct PolicyStyle {
  qreal size = 12.5;
  qreal lineHeight = 1.3;
  doc::Face face = doc::Face::sans;
};

// One printed piece: a heading, paragraph or list item counts as a block, a rule does not.
struct PolicyItem {
  bool block = true;
  doc::ElementPtr element;
};

// The blocks of the last build of a policy, handed out again while a block's text, marker and
// style are unchanged, so that a preview rebuilt on every keystroke shapes only the block that
// changed. A kept block is shared by the pages that use it: the pages of one cache are built,
// measured and painted on one thread, and a cache is never used for pages that are printed.
class PolicyBlockCache {
 public:
  doc::ElementPtr find(const QString& key);
  void keep(const QString& key, doc::ElementPtr element);
  // Lets go of the blocks the build that ends did not use.
  void endBuild();
  qsizetype size() const { return kept_.size() + used_.size(); }

 private:
  QHash<QString, doc::ElementPtr> kept_;  // from the builds before
  QHash<QString, doc::ElementPtr> used_;  // by the build running
};

std::vector<PolicyItem> policyItems(const QString& policy, const PolicyStyle& style, PolicyBlockCache* cache = nullptr);

doc::Elements policyElements(const QString& policy, const PolicyStyle& style, PolicyBlockCache* cache = nullptr);
// Left and right columns: the first `split` blocks go left (a rule goes with the block before it).
std::pair<doc::Elements, doc::Elements> policyElementColumns(const QString& policy, const PolicyStyle& style,
                                                             int split);

}  // namespace ivrelt::invoice
