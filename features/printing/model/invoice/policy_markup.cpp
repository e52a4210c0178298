/*
 * Turns policy text between three forms: a line-based markup, a small HTML subset, and document
 * elements for printing. markupToPolicy writes the HTML and policyToMarkup reads it back, while
 * policyItems walks the same HTML to build elements, which policyElements and policyElementColumns
 * hand on as one list or two. Both readers pick out known tags by regular expression, so text
 * outside them is dropped. A PolicyBlockCache can carry built elements into the next build,
 * provided endBuild is called between builds.
 */
#include "features/printing/public/invoice/policy_markup.h"

#include <QRegularExpression>
#include <QStringList>

namespace ivrelt::invoice {

namespace {

// ---- markup side

QString inlineHtml(QString text) {
  // The ampersand goes first, or it would escape the entities just written for the brackets a
  // second time.
  text.replace(u'&', QStringLiteral("&amp;"))
      .replace(u'<', QStringLiteral("&lt;"))
      .replace(u'>', QStringLiteral("&gt;"));
  static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
  static const QRegularExpression italic(QStringLiteral(R"(\*(.+?)\*)"));
  // Bold must run before italic: on **a** the italic pattern would match **a* and leave a stray
  // asterisk behind.
  text.replace(bold, QStringLiteral("<strong>\\1</strong>"));
  text.replace(italic, QStringLiteral("<em>\\1</em>"));
  return text;
}

// The ampersand entity is decoded last, so that &amp;lt; ends as the literal text &lt; and not as
// a bracket.
QString decodeEntities(QString text) {
  text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
      .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
      .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
      .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
      .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
      .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return text;
}

QString plainMarkup(QString html) {
  static const QRegularExpression br(QStringLiteral(R"(<br\s*/?>)"));
  static const QRegularExpression strong(QStringLiteral(R"(<strong>([\s\S]*?)</strong>)"));
  static const QRegularExpression em(QStringLiteral(R"(<em>([\s\S]*?)</em>)"));
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  // Breaks, bold and italic become markup before the remaining tags are stripped, or they would be
  // lost with them. Entities are decoded after the stripping, so a bracket written as &lt; is not
  // taken for a tag.
  html.replace(br, QStringLiteral("\n"));
  html.replace(strong, QStringLiteral("**\\1**"));
  html.replace(em, QStringLiteral("*\\1*"));
  html.remove(tag);
  return decodeEntities(html).trimmed();
}

// ---- printing side

std::vector<doc::TextRun> styledRuns(QString html, qreal size) {
  static const QRegularExpression paragraph(QStringLiteral("</?p>"));
  // A known tag, a stretch of text, or a lone bracket. The last choice keeps a bracket that opens
  // none of these tags as text; globalMatch would otherwise skip it.
  static const QRegularExpression piece(QStringLiteral("<(/?)(strong|em|br)>|[^<]+|<"));
  html.remove(paragraph);
  std::vector<doc::TextRun> runs;
  // Depths rather than flags, for nested tags: an inner closing strong takes bold from 2 to 1, and
  // the text after it stays bold.
  int bold = 0;
  int italic = 0;
  for (auto it = piece.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedLength(2) > 0) {
      const int step = m.capturedLength(1) > 0 ? -1 : 1;
      const QString name = m.captured(2);
      if (name == u"br") {
        runs.push_back({.text = QStringLiteral("\n"), .size = size, .bold = bold > 0, .italic = italic > 0});
      } else if (name == u"strong") {
        bold += step;
      } else {
        italic += step;
      }
      continue;
    }
    runs.push_back({.text = decodeEntities(m.captured(0)), .size = size, .bold = bold > 0, .italic = italic > 0});
  }
  if (runs.empty()) runs.push_back({QString(), size, false});
  return runs;
}

doc::ElementPtr spaced(doc::ElementPtr element, qreal above, qreal below) {
  return doc::column({doc::spacer(above), std::move(element), doc::spacer(below)});
}

std::vector<doc::TextRun> emboldened(std::vector<doc::TextRun> runs, qreal size) {
  for (doc::TextRun& run : runs) {
    run.size = size;
    run.bold = true;
  }
  return runs;
}

}  // namespace

QString markupToPolicy(const QString& markup) {
  QString text = markup;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QString out;
  // At most one of pending and open is in use: a list item flushes the paragraph first, and a
  // paragraph line closes the list first. This keeps paragraphs from landing inside a list.
  QStringList pending;
  QString open;  // "", "ul" or "ol"
  const auto flush = [&] {
    if (pending.isEmpty()) return;
    QStringList html;
    for (const QString& line : pending) html << inlineHtml(line);
    out += QStringLiteral("<p>") + html.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
    pending.clear();
  };
  const auto close = [&] {
    if (open.isEmpty()) return;
    out += QStringLiteral("</") + open + u'>';
    open.clear();
  };
  const auto item = [&](const QString& kind, const QString& body) {
    flush();
    if (open != kind) {
      close();
      out += u'<' + kind + u'>';
      open = kind;
    }
    out += QStringLiteral("<li>") + inlineHtml(body) + QStringLiteral("</li>");
  };
  static const QRegularExpression numbered(QStringLiteral(R"(^\d+[.)]\s+(.*)$)"));
  for (const QString& raw : text.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) {
      flush();
      close();
    } else if (line == u"---") {
      flush();
      close();
      out += QStringLiteral("<hr>");
    } else if (line.startsWith(QStringLiteral("### "))) {
      flush();
      close();
      out += QStringLiteral("<h3>") + inlineHtml(line.mid(4)) + QStringLiteral("</h3>");
    } else if (line.startsWith(QStringLiteral("## "))) {
      flush();
      close();
      out += QStringLiteral("<h2>") + inlineHtml(line.mid(3)) + QStringLiteral("</h2>");
    } else if (line.startsWith(QStringLiteral("- "))) {
      item(QStringLiteral("ul"), line.mid(2));
    } else if (const QRegularExpressionMatch m = numbered.match(line); m.hasMatch()) {
      item(QStringLiteral("ol"), m.captured(1));
    } else {
      close();
      pending << line;
    }
  }
  flush();
  close();
  return out;
}

QString policyToMarkup(const QString& policy) {
  static const QRegularExpression scan(
      QStringLiteral(R"(<(ul|ol)>|</(ul|ol)>|<hr\s*/?>|<(h2|h3|p|li)>([\s\S]*?)</\3>)"));
  QStringList blocks;
  // List lines are gathered apart because they join with a single newline, while blocks join with
  // a blank line. A blank line between items would make markupToPolicy start a new list for each.
  QStringList listLines;
  QString kind;
  int counter = 0;
  const auto flush = [&] {
    if (listLines.isEmpty()) return;
    blocks << listLines.join(u'\n');
    listLines.clear();
  };
  for (auto it = scan.globalMatch(policy); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedLength(1) > 0) {
      flush();
      kind = m.captured(1);
      counter = 0;
    } else if (m.capturedLength(2) > 0) {
      flush();
      kind.clear();
    } else if (m.capturedLength(3) == 0) {
      flush();
      blocks << QStringLiteral("---");
      kind.clear();
    } else if (m.captured(3) == u"li") {
      ++counter;
      listLines << (kind == u"ol" ? QString::number(counter) + QStringLiteral(". ") : QStringLiteral("- ")) +
                       plainMarkup(m.captured(4));
    } else {
      flush();
      const QString tag = m.captured(3);
      const QString prefix = tag == u"h2" ? QStringLiteral("## ") : tag == u"h3" ? QStringLiteral("### ") : QString();
      blocks << prefix + plainMarkup(m.captured(4));
      kind.clear();
    }
  }
  flush();
  return blocks.join(QStringLiteral("\n\n"));
}

// A hit in kept_ moves to used_, so that it survives the next endBuild. The pointer is copied out
// before the erase, which invalidates the iterator.
doc::ElementPtr PolicyBlockCache::find(const QString& key) {
  if (const auto at = used_.constFind(key); at != used_.cend()) return *at;
  const auto at = kept_.find(key);
  if (at == kept_.end()) return nullptr;
  doc::ElementPtr element = *at;
  kept_.erase(at);
  used_.insert(key, element);
  return element;
}

void PolicyBlockCache::keep(const QString& key, doc::ElementPtr element) { used_.insert(key, std::move(element)); }

// An element neither found nor kept since the last call is dropped here, as only used_ lives on.
// The clear gives used_ a known empty state after the move.
void PolicyBlockCache::endBuild() {
  kept_ = std::move(used_);
  used_.clear();
}

std::vector<PolicyItem> policyItems(const QString& policy, const PolicyStyle& style, PolicyBlockCache* cache) {
  static const QRegularExpression scan(QStringLiteral(R"(<ol>|</ol>|<ul>|</ul>|<hr>|<(h2|h3|p|li)>[\s\S]*?</\1>)"));
  static const QRegularExpression element(QStringLiteral(R"(^<(h2|h3|p|li)>([\s\S]*)</\1>$)"));
  const doc::TextOptions options{.lineHeight = style.lineHeight, .face = style.face};
  // A block is known by everything it is built from.
  const QString styleKey = QStringLiteral("%1/%2/%3/").arg(style.size).arg(style.lineHeight).arg(int(style.face));
  std::vector<PolicyItem> items;
  bool numbering = false;
  int counter = 0;
  for (auto it = scan.globalMatch(policy); it.hasNext();) {
    const QString piece = it.next().captured(0);
    if (piece == u"<ol>") {
      numbering = true;
      counter = 0;
    } else if (piece == u"</ol>") {
      numbering = false;
    } else if (piece == u"<ul>" || piece == u"</ul>") {
    } else if (piece == u"<hr>") {
      // A rule is not marked as a block, so policyElementColumns does not count it towards the
      // split.
      items.push_back({false, spaced(doc::rule(0.8), 6, 6)});
    } else if (const QRegularExpressionMatch m = element.match(piece); m.hasMatch()) {
      const QString tag = m.captured(1);
      QString marker;
      // The marker is made before the cache lookup, so that a hit still advances the counter and
      // later items keep their numbers.
      if (tag == u"li") marker = numbering ? QString::number(++counter) + u'.' : QStringLiteral("•");
      QString key;
      if (cache != nullptr) {
        // The marker is part of the key because the same item text may move, say from 2. to 3.,
        // and then needs a new element.
        key = styleKey + marker + u'/' + piece;
        if (doc::ElementPtr kept = cache->find(key)) {
          items.push_back({true, std::move(kept)});
          continue;
        }
      }
      std::vector<doc::TextRun> runs = styledRuns(m.captured(2), style.size);
      doc::ElementPtr built;
      if (tag == u"h2") {
        built = spaced(doc::text(emboldened(std::move(runs), style.size * 1.25), options), 8, 3);
      } else if (tag == u"h3") {
        built = spaced(doc::text(emboldened(std::move(runs), style.size), options), 6, 2);
      } else if (tag == u"li") {
        doc::ElementPtr mark = doc::box(doc::text({{marker, style.size, false}}, options), {});
        // A blank after the marker, so that "20." does not run into its text.
        built = spaced(
            doc::row({doc::column({doc::spacer(0, 16), mark}), doc::flexible(doc::text(std::move(runs), options))}, 4),
            0, 2);
      } else {
        built = spaced(doc::text(std::move(runs), options), 0, 4);
      }
      // The cache takes its copy before the push below moves the element out.
      if (cache != nullptr) cache->keep(key, built);
      items.push_back({true, std::move(built)});
    }
  }
  return items;
}

doc::Elements policyElements(const QString& policy, const PolicyStyle& style, PolicyBlockCache* cache) {
  doc::Elements out;
  for (PolicyItem& item : policyItems(policy, style, cache)) out.push_back(std::move(item.element));
  return out;
}

std::pair<doc::Elements, doc::Elements> policyElementColumns(const QString& policy, const PolicyStyle& style,
                                                             int split) {
  std::pair<doc::Elements, doc::Elements> columns;
  // The count rises before the column is chosen. With split 2, the first two blocks go to the
  // first column and the third opens the second; a rule right after block 2 leaves the count at 2
  // and stays in the first.
  int blocks = 0;
  for (PolicyItem& item : policyItems(policy, style)) {
    if (item.block) ++blocks;
    (blocks <= split ? columns.first : columns.second).push_back(std::move(item.element));
  }
  return columns;
}

}  // namespace ivrelt::invoice
