#include "comments/commentlink.h"

#include "comments/safetextdocument.h"
#include "kits/qgumbodocument.h"

#include <QTextBlock>
#include <QTextFragment>

namespace {

struct Anchor
{
    int position;
    QString href;
    QString text;
};

QList<Anchor> documentAnchors(const QString &html)
{
    QList<Anchor> anchors;
    SafeTextDocument doc(html);
    bool open = false;
    int lastEnd = -1;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty()) {
                open = false;
                continue;
            }
            // A link whose text changes format comes in several fragments.
            if (open && lastEnd == fragment.position() && anchors.last().href == format.anchorHref()) {
                anchors.last().text += fragment.text();
            } else {
                anchors.append({fragment.position(), format.anchorHref(), fragment.text()});
            }
            open = true;
            lastEnd = fragment.position() + fragment.length();
        }
        open = false;
    }
    return anchors;
}

} // namespace

CommentRowLinks extractCommentLinks(const QString &html)
{
    CommentRowLinks links;
    const QList<Anchor> anchors = documentAnchors(html);
    if (anchors.isEmpty())
        return links;
    // The class comes from the parsed tree: the link elements, in order, matched by address.
    QList<QGumboNode> elements;
    const QGumboDocument doc = QGumboDocument::parse(html);
    for (const QGumboNode &n : doc.document().elementsAndSelf()) {
        if (n.tag() == GUMBO_TAG_A && n.hasAttribute("href"))
            elements.append(n);
    }
    int next = 0;
    for (const Anchor &a : anchors) {
        CommentLink link;
        link.url = a.href;
        link.text = a.text;
        for (int i = next; i < elements.size(); ++i) {
            if (elements.at(i).attribute("href") == a.href) {
                link.hasClass = elements.at(i).hasAttribute("class");
                next = i + 1;
                break;
            }
        }
        links.insert(a.position, link);
    }
    return links;
}
