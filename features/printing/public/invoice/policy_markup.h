#pragma once
// The invoice policy: kept on the service as a small fixed subset of HTML (p with br, h2, h3,
// ul/ol of li, hr; strong and em inside), edited by staff as line markup ("## ", "- ", "1. ",
// "---", **bold**, *italic*), and laid out for print from the stored text.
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
std::vector<PolicyItem> policyItems(const QString& policy, const PolicyStyle& style);

doc::Elements policyElements(const QString& policy, const PolicyStyle& style);
// Left and right columns: the first `split` blocks go left (a rule goes with the block before it).
std::pair<doc::Elements, doc::Elements> policyElementColumns(const QString& policy, const PolicyStyle& style,
                                                             int split);

}  // namespace ivrelt::invoice
