#include "comments/commenthtmlsanitizer.h"

#include "comments/commentlimits.h"
#include "kits/qgumbodocument.h"

#include <vector>

namespace {

bool isKeptTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_P:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_B:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_I:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_U:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_A:
        return true;
    default:
        return false;
    }
}

// Dropped with everything inside.
bool isDroppedTag(GumboTag tag)
{
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_HEAD
           || tag == GUMBO_TAG_TEMPLATE;
}

bool isHeading(GumboTag tag)
{
    return tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6;
}

// Start tags that close an open paragraph when the output is parsed again.
bool closesParagraph(GumboTag tag)
{
    return tag == GUMBO_TAG_DIV || tag == GUMBO_TAG_P || tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL
           || tag == GUMBO_TAG_LI || tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_BLOCKQUOTE
           || tag == GUMBO_TAG_HR || isHeading(tag);
}

// Kept elements that stop the search for an open list item.
bool stopsListItemSearch(GumboTag tag)
{
    return tag == GUMBO_TAG_BLOCKQUOTE || tag == GUMBO_TAG_UL || tag == GUMBO_TAG_OL
           || tag == GUMBO_TAG_PRE || tag == GUMBO_TAG_HR || tag == GUMBO_TAG_BR || isHeading(tag);
}

// Whether a parser reading the output would close or refuse an element opened inside
// `open` (the kept elements, outermost first): such elements are unwrapped instead,
// which a tree made by the parser only needs when an unwrapped element stood between.
bool wouldBeRestructured(GumboTag tag, const std::vector<GumboTag> &open)
{
    if (open.empty())
        return false;
    if (closesParagraph(tag)) {
        for (GumboTag t : open) {
            if (t == GUMBO_TAG_P)
                return true;
        }
    }
    if (isHeading(tag) && isHeading(open.back()))
        return true;
    if (tag == GUMBO_TAG_A) {
        for (GumboTag t : open) {
            if (t == GUMBO_TAG_A)
                return true;
        }
    }
    if (tag == GUMBO_TAG_LI) {
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (*it == GUMBO_TAG_LI)
                return true;
            if (stopsListItemSearch(*it))
                break;
        }
    }
    return false;
}

bool isHtmlSpace(QChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

class Writer
{
public:
    QString out;

    void text(const QString &t)
    {
        QString s = t;
        if (out.isEmpty()) {
            // A parser drops blanks before the first content.
            int i = 0;
            while (i < s.size() && isHtmlSpace(s.at(i)))
                ++i;
            s = s.mid(i);
            if (s.isEmpty())
                return;
        }
        if (m_afterPre) {
            // A parser drops one line feed right after <pre>.
            if (s.startsWith('\n'))
                out += '\n';
            m_afterPre = false;
        }
        out += escapeHtmlText(s);
    }

    void startTag(const QGumboNode &node, GumboTag tag)
    {
        out += '<';
        out += QString::fromUtf8(gumbo_normalized_tagname(tag));
        for (const auto &attr : node.attributes()) {
            QString value = attr.second;
            if (attr.first == QLatin1String("href")) {
                if (tag != GUMBO_TAG_A || !isAllowedLinkAddress(value, &value))
                    continue;
            } else if (attr.first != QLatin1String("class") && attr.first != QLatin1String("data-id")
                       && attr.first != QLatin1String("data-uid")
                       && attr.first != QLatin1String("contenteditable")) {
                continue;
            }
            out += ' ' + attr.first + QLatin1String("=\"") + escapeHtmlAttribute(value) + '"';
        }
        out += (tag == GUMBO_TAG_BR || tag == GUMBO_TAG_HR) ? QLatin1String(" />")
                                                             : QLatin1String(">");
        m_afterPre = tag == GUMBO_TAG_PRE;
    }

    void endTag(GumboTag tag)
    {
        m_afterPre = false;
        if (tag == GUMBO_TAG_BR || tag == GUMBO_TAG_HR)
            return;
        out += QLatin1String("</") + QString::fromUtf8(gumbo_normalized_tagname(tag)) + '>';
    }

private:
    bool m_afterPre = false;
};

QString sanitizeParsed(const QString &html)
{
    const QGumboDocument doc = QGumboDocument::parse(html);
    Writer writer;
    std::vector<GumboTag> open;
    // Work items: a node to visit, or (null node) the end tag of the innermost kept one.
    struct Item
    {
        QGumboNode node;
        bool close;
    };
    std::vector<Item> work;
    work.push_back({doc.document(), false});
    while (!work.empty()) {
        Item item = work.back();
        work.pop_back();
        if (item.close) {
            writer.endTag(open.back());
            open.pop_back();
            continue;
        }
        const QGumboNode &node = item.node;
        if (node.isText()) {
            writer.text(node.text());
            continue;
        }
        const GumboTag tag = node.tag();
        if (node.isElement() && isDroppedTag(tag))
            continue;
        const bool keep = node.isHtml() && isKeptTag(tag)
                          && int(open.size()) < CommentLimits::maxDepth
                          && !wouldBeRestructured(tag, open);
        if (keep) {
            writer.startTag(node, tag);
            open.push_back(tag);
            work.push_back({QGumboNode(), true});
        }
        const QList<QGumboNode> children = node.childNodes();
        for (int i = children.size() - 1; i >= 0; --i)
            work.push_back({children.at(i), false});
    }
    return writer.out;
}

} // namespace

// Characters a parser reads as U+FFFD when they stand in the source; written as they
// would be read, so that a second pass sees the same text.
static bool isReadAsReplacement(uint c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || (c >= 0x7F && c <= 0x9F)
           || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE
           || (c >= 0xD800 && c <= 0xDFFF);
}

QString escapeHtmlText(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        uint code = c.unicode();
        int width = 1;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            width = 2;
        }
        switch (code) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            if (isReadAsReplacement(code))
                out += QChar(QChar::ReplacementCharacter);
            else
                out += text.midRef(i, width);
        }
        i += width - 1;
    }
    return out;
}

QString escapeHtmlAttribute(const QString &value)
{
    QString out = escapeHtmlText(value);
    out.replace('"', QLatin1String("&quot;"));
    out.replace('\'', QLatin1String("&#39;"));
    return out;
}

bool exceedsHtmlLimits(const QString &html)
{
    if (html.size() > CommentLimits::maxBodyBytes || html.count('<') > CommentLimits::maxTags)
        return true;
    return html.toUtf8().size() > CommentLimits::maxBodyBytes;
}

QString cutForPlainText(const QString &text)
{
    QByteArray bytes = text.left(CommentLimits::plainCutBytes).toUtf8();
    if (bytes.size() <= CommentLimits::plainCutBytes)
        return QString::fromUtf8(bytes);
    int cut = CommentLimits::plainCutBytes;
    // Never split a UTF-8 sequence.
    while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(bytes.left(cut));
}

bool isAllowedLinkAddress(const QString &href, QString *cleaned)
{
    // As a URL parser reads it: C0 controls and blanks at both ends, tabs and line
    // breaks anywhere are ignored.
    int begin = 0;
    int end = href.size();
    while (begin < end && href.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && href.at(end - 1).unicode() <= 0x20)
        --end;
    QString value = href.mid(begin, end - begin);
    value.remove('\t');
    value.remove('\n');
    value.remove('\r');
    const int colon = value.indexOf(':');
    if (colon <= 0)
        return false;
    const QString scheme = value.left(colon).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")
        && scheme != QLatin1String("mailto"))
        return false;
    if (cleaned)
        *cleaned = value;
    return true;
}

QString sanitizeCommentHtml(const QString &html)
{
    if (exceedsHtmlLimits(html))
        return sanitizeParsed(escapeHtmlText(cutForPlainText(html)));
    return sanitizeParsed(html);
}
