#include "kits/qgumbodocument.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Named, not anonymous: the document's data holds an arena.
namespace qgumbodocument_detail {

// Bump allocator for one parse; gumbo's frees are ignored and everything goes with it.
class Arena
{
public:
    ~Arena()
    {
        for (char *c : m_chunks)
            std::free(c);
    }
    void *allocate(size_t size)
    {
        size = (size + 15) & ~size_t(15);
        if (size > kChunk / 4) {
            char *own = static_cast<char *>(std::malloc(size));
            m_chunks.push_back(own);
            return own;
        }
        if (!m_current || m_used + size > kChunk) {
            m_current = static_cast<char *>(std::malloc(kChunk));
            m_chunks.push_back(m_current);
            m_used = 0;
        }
        void *p = m_current + m_used;
        m_used += size;
        return p;
    }

private:
    static constexpr size_t kChunk = 64 * 1024;
    std::vector<char *> m_chunks;
    char *m_current = nullptr;
    size_t m_used = 0;
};

void *arenaAllocate(void *userdata, size_t size)
{
    return static_cast<Arena *>(userdata)->allocate(size);
}

void arenaFree(void *, void *) {}

} // namespace qgumbodocument_detail
using namespace qgumbodocument_detail;

struct QGumboDocument::Data
{
    QByteArray source;
    Arena arena;
    GumboOutput *output = nullptr;
};

QGumboDocument QGumboDocument::parse(const QString &html)
{
    QGumboDocument doc;
    doc.d = QSharedPointer<Data>::create();
    doc.d->source = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = arenaAllocate;
    options.deallocator = arenaFree;
    options.userdata = &doc.d->arena;
    options.max_errors = 0;
    doc.d->output =
        gumbo_parse_with_options(&options, doc.d->source.constData(), size_t(doc.d->source.size()));
    return doc;
}

QGumboNode QGumboDocument::document() const
{
    if (!d || !d->output)
        return {};
    return QGumboNode(d, d->output->document);
}

QGumboNode QGumboDocument::body() const
{
    for (const QGumboNode &n : document().elementsAndSelf()) {
        if (n.tag() == GUMBO_TAG_BODY && n.isHtml())
            return n;
    }
    return {};
}

bool QGumboNode::isElement() const
{
    return m_node && (m_node->type == GUMBO_NODE_ELEMENT || m_node->type == GUMBO_NODE_TEMPLATE);
}

bool QGumboNode::isText() const
{
    return m_node && (m_node->type == GUMBO_NODE_TEXT || m_node->type == GUMBO_NODE_WHITESPACE ||
                      m_node->type == GUMBO_NODE_CDATA);
}

GumboTag QGumboNode::tag() const
{
    return isElement() ? m_node->v.element.tag : GUMBO_TAG_UNKNOWN;
}

QString QGumboNode::tagName() const
{
    if (!isElement())
        return {};
    const GumboElement &e = m_node->v.element;
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(e.tag));
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, int(piece.length)).toLower();
}

bool QGumboNode::isHtml() const
{
    return isElement() && m_node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

QString QGumboNode::text() const
{
    return isText() ? QString::fromUtf8(m_node->v.text.text) : QString();
}

QList<QGumboNode> QGumboNode::childNodes() const
{
    QList<QGumboNode> list;
    if (!m_node)
        return list;
    const GumboVector *children = nullptr;
    if (m_node->type == GUMBO_NODE_DOCUMENT)
        children = &m_node->v.document.children;
    else if (m_node->type == GUMBO_NODE_ELEMENT || m_node->type == GUMBO_NODE_TEMPLATE)
        children = &m_node->v.element.children;
    if (!children)
        return list;
    list.reserve(int(children->length));
    for (unsigned i = 0; i < children->length; ++i)
        list.append(QGumboNode(m_doc, static_cast<GumboNode *>(children->data[i])));
    return list;
}

QList<QGumboNode> QGumboNode::childElements() const
{
    QList<QGumboNode> list;
    for (const QGumboNode &n : childNodes()) {
        if (n.isElement())
            list.append(n);
    }
    return list;
}

bool QGumboNode::hasAttribute(const char *name) const
{
    return isElement() && gumbo_get_attribute(&m_node->v.element.attributes, name);
}

QString QGumboNode::attribute(const char *name) const
{
    if (!isElement())
        return {};
    const GumboAttribute *a = gumbo_get_attribute(&m_node->v.element.attributes, name);
    return a ? QString::fromUtf8(a->value) : QString();
}

QList<QPair<QString, QString>> QGumboNode::attributes() const
{
    QList<QPair<QString, QString>> list;
    if (!isElement())
        return list;
    const GumboVector &attrs = m_node->v.element.attributes;
    for (unsigned i = 0; i < attrs.length; ++i) {
        const auto *a = static_cast<const GumboAttribute *>(attrs.data[i]);
        list.append({QString::fromUtf8(a->name), QString::fromUtf8(a->value)});
    }
    return list;
}

QStringList QGumboNode::classList() const
{
    QStringList names;
    const QString value = attribute("class");
    int start = -1;
    for (int i = 0; i <= value.size(); ++i) {
        const bool blank = i == value.size() || value.at(i) == ' ' || value.at(i) == '\t' ||
                           value.at(i) == '\n' || value.at(i) == '\f' || value.at(i) == '\r';
        if (blank && start >= 0) {
            names.append(value.mid(start, i - start));
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return names;
}

bool QGumboNode::listsClass(const QString &name) const
{
    for (const QString &c : classList()) {
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool QGumboNode::hasClass(const QString &name) const
{
    if (!isElement())
        return false;
    if (attribute("class") == name)
        return true;
    return !firstWithClass(name).isNull();
}

QList<QGumboNode> QGumboNode::elementsAndSelf() const
{
    QList<QGumboNode> list;
    if (!m_node)
        return list;
    // Iterative pre-order walk: deep documents must not exhaust the stack.
    std::vector<GumboNode *> stack{m_node};
    while (!stack.empty()) {
        GumboNode *n = stack.back();
        stack.pop_back();
        const GumboVector *children = nullptr;
        if (n->type == GUMBO_NODE_DOCUMENT) {
            children = &n->v.document.children;
        } else if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            list.append(QGumboNode(m_doc, n));
            children = &n->v.element.children;
        }
        if (!children)
            continue;
        for (unsigned i = children->length; i > 0; --i)
            stack.push_back(static_cast<GumboNode *>(children->data[i - 1]));
    }
    return list;
}

QGumboNode QGumboNode::firstWithClass(const QString &name) const
{
    for (const QGumboNode &n : elementsAndSelf()) {
        if (n.listsClass(name))
            return n;
    }
    return {};
}

QList<QGumboNode> QGumboNode::allWithClass(const QString &name) const
{
    QList<QGumboNode> list;
    for (const QGumboNode &n : elementsAndSelf()) {
        if (n.listsClass(name))
            list.append(n);
    }
    return list;
}

// Where the element's source text ends: after its own end tag, else where the parser
// closed it (the next tag, or the end of the input).
int QGumboNode::sourceEnd() const
{
    const GumboElement &e = m_node->v.element;
    const char *base = m_doc->source.constData();
    if (e.original_end_tag.length > 2 && e.original_end_tag.data >= base) {
        // "</name ...>": the element's own end tag, not one that closed it from outside.
        const QByteArray tag(e.original_end_tag.data, int(e.original_end_tag.length));
        int end = 2;
        while (end < tag.size() && !QChar::isSpace(uchar(tag.at(end))) && tag.at(end) != '/' &&
               tag.at(end) != '>')
            ++end;
        if (tag.startsWith("</") && tag.mid(2, end - 2).toLower() == tagName().toUtf8())
            return int(e.original_end_tag.data - base) + int(e.original_end_tag.length);
    }
    return int(e.end_pos.offset);
}

QString QGumboNode::outerHtml() const
{
    if (!isElement() || m_node->v.element.original_tag.length == 0)
        return {};
    const int start = int(m_node->v.element.start_pos.offset);
    const int end = qMin(sourceEnd(), m_doc->source.size());
    if (end <= start)
        return {};
    return QString::fromUtf8(m_doc->source.constData() + start, end - start);
}
