/*
 * Checks what was typed in a product form and works out what a save has to send. The validators
 * report the first problem found or none, and amounts go through parseMoneyInput so that they are
 * compared as decimals, not as text. A description travels in a circle: plainFromHtml turns the
 * stored HTML into editable text, and descriptionToSend passes changed text to htmlFromPlain.
 * Where a field can be left alone, an empty optional or a missing JSON key says so, which is
 * different from a value that clears it.
 */
#include "features/products/model/product_rules.h"

#include <QRegularExpression>

#include "core/format/money_input.h"

namespace ivrelt {

namespace {

// JSON numbers for amounts: whole amounts as integers, as the service reads them.
Json amountJson(const QString& typed) {
  const std::optional<Decimal> amount = parseMoneyInput(typed);
  // Null is a value to send here, so callers add the key only once they know that the amount
  // changed.
  return amount ? amount->toJsonNumberWholeAsInteger() : Json(nullptr);
}

// Works character by character in one pass, so the ampersands it writes are never escaped a second
// time. The extra eighth in the reservation is only a guess at the growth; the string still grows
// when more is needed.
QString escapeHtml(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      case u'\'':
        out += u"&#39;";
        break;
      case u'/':
        out += u"&#47;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Every decimal and hexadecimal character reference that names a character; others stay as
// written. Without this a slash saved as "&#47;" would come back as that text and be escaped
// again at the next save.
QString decodeNumericEntities(const QString& text) {
  // The digit limits keep every match within 32 bits: at most 9999999 in decimal and FFFFFF in
  // hexadecimal. Longer references do not match and stay in the text.
  static const QRegularExpression entity(QStringLiteral("&#(?:([0-9]{1,7})|[xX]([0-9A-Fa-f]{1,6}));"));
  QString out;
  qsizetype from = 0;
  for (QRegularExpressionMatchIterator it = entity.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    bool ok = false;
    const uint code = m.capturedLength(1) > 0 ? m.captured(1).toUInt(&ok, 10) : m.captured(2).toUInt(&ok, 16);
    // Zero, the surrogate range and values above 0x10FFFF are not characters that can stand alone,
    // so such a reference is copied back as written.
    const bool named = ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    // Copies the text between the previous reference and this one; the tail after the last one is
    // added below the loop.
    out += QStringView(text).mid(from, m.capturedStart() - from);
    out += named ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1) : m.captured();
    from = m.capturedEnd();
  }
  out += QStringView(text).mid(from);
  return out;
}

}  // namespace

QString productProblemName(ProductProblem problem) {
  switch (problem) {
    case ProductProblem::nameTooShort:
      return QStringLiteral("ProductProblem.nameTooShort");
    case ProductProblem::nameTooLong:
      return QStringLiteral("ProductProblem.nameTooLong");
    case ProductProblem::priceRequired:
      return QStringLiteral("ProductProblem.priceRequired");
    case ProductProblem::compareAtTooLow:
      return QStringLiteral("ProductProblem.compareAtTooLow");
  }
  // Reached only by a value outside the enumerators. With no default case in the switch, a
  // compiler can warn when a new problem has no name.
  return {};
}

const char* productProblemKey(ProductProblem problem) {
  switch (problem) {
    case ProductProblem::nameTooShort:
      return "m.nameTooShort";
    case ProductProblem::nameTooLong:
      return "desk.products.nameTooLong";
    case ProductProblem::priceRequired:
      return "m.amountInvalid";
    case ProductProblem::compareAtTooLow:
      return "m.compareAtTooLow";
  }
  return "";
}

std::optional<ProductProblem> validateName(const QString& name) {
  // Surrounding spaces do not count: " a " has length 1 and is too short.
  const qsizetype length = name.trimmed().size();
  if (length < 2) return ProductProblem::nameTooShort;
  if (length > kProductNameMax) return ProductProblem::nameTooLong;
  return std::nullopt;
}

std::optional<ProductProblem> validatePrice(const QString& price) {
  if (parseMoneyInput(price)) return std::nullopt;
  return ProductProblem::priceRequired;
}

std::optional<ProductProblem> validateCompareAt(const QString& compareAt, const QString& price) {
  const std::optional<Decimal> compare = parseMoneyInput(compareAt);
  const std::optional<Decimal> base = parseMoneyInput(price);
  // A missing or unreadable amount gives no problem here, because there is nothing to compare; the
  // price has its own check in validatePrice.
  if (!compare || !base) return std::nullopt;
  if (*compare <= *base) return ProductProblem::compareAtTooLow;
  return std::nullopt;
}

bool sameAmount(const QString& typed, const std::optional<QString>& stored) {
  return parseMoneyInput(typed) == parseMoneyInput(stored.value_or(QString()));
}

// With stored categories A, B, C and D chosen instead of A, the result is D, B, C: the old main
// category goes and the others keep their order. With B chosen it is B, C, and with nothing chosen
// also B, C.
std::optional<QStringList> categoriesToSend(bool isNew, const QStringList& storedIds,
                                            const std::optional<QString>& chosenAtOpen,
                                            const std::optional<QString>& chosenNow) {
  if (!isNew && chosenNow == chosenAtOpen) return std::nullopt;
  QStringList out;
  if (chosenNow) out.push_back(*chosenNow);
  for (qsizetype i = 1; i < storedIds.size(); ++i) {
    // Skips the chosen category further down the list, since it already stands first and would be
    // sent twice.
    if (storedIds[i] != chosenNow) out.push_back(storedIds[i]);
  }
  return out;
}

std::optional<QString> descriptionToSend(bool isNew, const std::optional<QString>& storedPlain,
                                         const std::optional<QString>& storedHtml, const QString& current) {
  const QString now = current.trimmed();
  // Trimmed plain text is compared, so a description that was opened but not edited is never
  // rebuilt from text, which would lose markup the plain form cannot hold. A new product has
  // nothing stored to leave alone, so it gets the given HTML itself.
  if (now == storedPlain.value_or(QString()).trimmed()) {
    if (isNew) return storedHtml;
    return std::nullopt;
  }
  if (now.isEmpty()) return QString();
  return htmlFromPlain(now);
}

QString htmlFromPlain(const QString& plain) {
  static const QRegularExpression blankLines(QStringLiteral("\n{2,}"));
  QString out;
  for (const QString& block : plain.trimmed().split(blankLines)) {
    const QString text = block.trimmed();
    if (text.isEmpty()) continue;
    // The text is escaped before the breaks go in; the other way round, the "<br>" tags would be
    // escaped too. "a\n\nb\nc" becomes "<p>a</p><p>b<br>c</p>".
    out += QStringLiteral("<p>") + escapeHtml(text).replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
  }
  return out;
}

std::optional<QString> plainFromHtml(const std::optional<QString>& html) {
  if (!html) return std::nullopt;
  static const QRegularExpression blockEnds(QStringLiteral("<br\\s*/?>|</p>|</li>|</h[1-6]>"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
  static const QRegularExpression apostrophe(QStringLiteral("&#x27;|&apos;"));
  static const QRegularExpression manyBreaks(QStringLiteral("\n{3,}"));
  QString text = *html;
  // Block ends have to become line breaks before the tags are removed, or the lines would run
  // together. The escaped angle brackets are decoded only after that removal, so a typed "<b>"
  // stored as "&lt;b&gt;" comes back as text and is not stripped as a tag.
  text.replace(blockEnds, QStringLiteral("\n"));
  text.remove(tags);
  text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  text.replace(apostrophe, QStringLiteral("'"));
  text = decodeNumericEntities(text);
  // For example, "&amp;lt;" ends as the text "&lt;" because the step for "&lt;" has already run.
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  text.replace(manyBreaks, QStringLiteral("\n\n"));
  return text.trimmed();
}

Json variantPatch(const StoredVariant& stored, const TypedVariant& typed) {
  Json patch = Json::object();
  const QString sku = typed.sku.trimmed();
  // A blank SKU counts as no change, so it is left out of the patch and the stored one is not
  // cleared.
  if (!sku.isEmpty() && sku != stored.sku) patch["sku"] = sku.toStdString();
  // Comparing amounts keeps pure formatting out of the patch: 10.00 typed over a stored 10 adds no
  // key.
  if (!sameAmount(typed.price, stored.price)) patch["price"] = amountJson(typed.price);
  if (!sameAmount(typed.compareAtPrice, stored.compareAtPrice)) {
    patch["compareAtPrice"] = amountJson(typed.compareAtPrice);
  }
  if (!sameAmount(typed.costPrice, stored.costPrice)) patch["costPrice"] = amountJson(typed.costPrice);
  if (typed.isActive != stored.isActive) patch["isActive"] = typed.isActive;
  return patch;
}

}  // namespace ivrelt
