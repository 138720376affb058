#include "comments/commentrowbuilder.h"

#include "comments/commenthtmlpieces.h"
#include "comments/commenthtmlsanitizer.h"
#include "comments/commentlimits.h"
#include "comments/safetextdocument.h"
#include "kits/qgumbodocument.h"
#include "model/comment.h"
#include "model/commentfile.h"

#include <QCoreApplication>

namespace {

bool isBlankVisibleText(const QString &html)
{
    const QString text = SafeTextDocument::visibleText(html);
    return text.isEmpty() || text == QLatin1String("\n");
}

bool isBlankText(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Elements that stand inside a line of text (a link the link finder put around an
// address, emphasis): they belong to the text around them.
bool isInline(const QGumboNode &node)
{
    if (!node.isHtml())
        return false;
    switch (node.tag()) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_B:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_I:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_U:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_IMG:
        return true;
    default:
        return false;
    }
}

} // namespace

CommentRowBuilder::CommentRowBuilder(Linkify linkify, LinkSink links)
    : m_linkify(std::move(linkify)), m_links(std::move(links))
{
}

QString CommentRowBuilder::noticeHtml(const QString &html)
{
    return QStringLiteral("<div style='color:green;font-style: italic;'>%1</div>").arg(html);
}

QString CommentRowBuilder::editedHtml()
{
    return QStringLiteral("<div style='color:gray;'>edited</div>");
}

bool CommentRowBuilder::hasClass(const QGumboNode &element, const QString &name)
{
    return element.hasClass(name);
}

CommentFile *CommentRowBuilder::fileByDataId(Comment *comment, const QGumboNode &element,
                                             const QString &name)
{
    if (!comment)
        return nullptr;
    const QGumboNode holder = element.firstWithClass(name);
    if (holder.isNull())
        return nullptr;
    bool ok = false;
    const int id = holder.attribute("data-id").toInt(&ok, 10);
    // Files have positive ids; -1 is "no id" for entities and must never match one.
    if (!ok || id <= 0)
        return nullptr;
    return qobject_cast<CommentFile *>(comment->commentFiles()->entityById(id));
}

void CommentRowBuilder::fillText(CommentItem &row, const QString &html, int rowNumber) const
{
    row.html = sanitizeCommentHtml(html);
    if (isBlankVisibleText(row.html)) {
        row.html.clear();
        return;
    }
    if (m_links)
        m_links(row, rowNumber);
}

QVector<CommentItem> CommentRowBuilder::textRows(const CommentItem &row, const QString &html,
                                                 int rowNumber) const
{
    CommentItem first = row;
    const QString clean = sanitizeCommentHtml(html);
    if (clean.size() <= CommentLimits::rowTextChars) {
        fillText(first, html, rowNumber);
        return {first};
    }
    if (isBlankVisibleText(clean))
        return {first};
    // Rows one below the other, each with its own links.
    QVector<CommentItem> rows;
    for (const QString &piece : CommentHtmlPieces::split(clean, CommentLimits::pieceTextChars)) {
        CommentItem part = row;
        part.html = piece;
        part.continued = !rows.isEmpty();
        if (m_links)
            m_links(part, rowNumber + rows.size());
        rows.append(part);
    }
    return rows;
}

void CommentRowBuilder::fillCaption(CommentItem &row, const QGumboNode &div,
                                    const QString &captionClass, int rowNumber) const
{
    const QList<QGumboNode> captions = div.allWithClass(captionClass);
    if (captions.isEmpty())
        return;
    QString html;
    for (const QGumboNode &c : captions)
        html += c.outerHtml();
    row.hasCaption = true;
    row.html = sanitizeCommentHtml(html);
    if (isBlankVisibleText(row.html)) {
        row.html.clear();
        row.hasCaption = false;
        return;
    }
    if (m_links)
        m_links(row, rowNumber);
}

QVector<CommentItem> CommentRowBuilder::rows(Comment *comment, int firstRow) const
{
    QVector<CommentItem> rows;
    if (!comment)
        return rows;
    const bool active = comment->isActive();
    QString html =
        active ? comment->text() : QCoreApplication::translate("CommentsModel", "Comment deleted");

    // Too large for the parser: the start of it, as text.
    if (exceedsHtmlLimits(html)) {
        CommentItem row(comment, CommentItem::Text);
        fillText(row,
                 QLatin1String("<div>") + escapeHtmlText(cutForPlainText(html)) +
                     QLatin1String("</div>"),
                 firstRow);
        row.lastOfComment = true;
        rows.append(row);
        return rows;
    }
    if (m_linkify)
        html = m_linkify(html);

    const QGumboDocument doc = QGumboDocument::parse(html);
    const QGumboNode body = doc.body();
    const QList<QGumboNode> children = body.childNodes();
    bool hasElements = false;
    for (const QGumboNode &n : children)
        hasElements = hasElements || n.isElement();

    if (!hasElements) {
        CommentItem row(comment, CommentItem::Text);
        row.html = sanitizeCommentHtml(html);
        if (comment->type() == Comment::System || !active) {
            row.type = CommentItem::Notice;
            row.html = noticeHtml(row.html);
        } else if (row.html.size() > CommentLimits::rowTextChars) {
            // Cut as a div's text is; these rows record no links, as the single row.
            for (const QString &piece :
                 CommentHtmlPieces::split(row.html, CommentLimits::pieceTextChars)) {
                CommentItem part = row;
                part.html = piece;
                part.continued = !rows.isEmpty();
                rows.append(part);
            }
            rows.last().lastOfComment = true;
            return rows;
        }
        row.lastOfComment = true;
        rows.append(row);
        return rows;
    }

    auto append = [&rows](CommentItem row) {
        if (!rows.isEmpty() && rows.last().type == CommentItem::Text &&
            row.type != CommentItem::Text)
            rows.last().lastOfComment = true;
        rows.append(row);
    };

    // Text standing in the body, with the inline elements among it, makes a text row.
    QString bareText;
    bool bareElements = false;
    auto flushText = [&]() {
        if (bareElements || !isBlankText(bareText)) {
            const auto made = textRows(CommentItem(comment, CommentItem::Text),
                                       QLatin1String("<div>") + bareText + QLatin1String("</div>"),
                                       firstRow + rows.size());
            for (const CommentItem &row : made)
                append(row);
        }
        bareText.clear();
        bareElements = false;
    };

    for (const QGumboNode &child : children) {
        if (child.isText()) {
            bareText += escapeHtmlText(child.text());
            continue;
        }
        if (isInline(child)) {
            bareText += child.outerHtml();
            bareElements = true;
            continue;
        }
        if (!child.isElement())
            continue;
        flushText();
        if (child.tag() != GUMBO_TAG_DIV || !child.isHtml())
            continue;
        const int rowNumber = firstRow + rows.size();
        CommentItem row(comment, CommentItem::Text);
        row.dataUid = child.attribute("data-uid");
        CommentFile *voiceFile = nullptr;
        if (hasClass(child, QStringLiteral("bu-image-wrapper"))) {
            row.type = CommentItem::Image;
        } else if (hasClass(child, QStringLiteral("bu-video-wrapper"))) {
            row.type = CommentItem::Video;
        } else if (hasClass(child, QStringLiteral("bu-file"))) {
            voiceFile = fileByDataId(comment, child, QStringLiteral("bu-file"));
            if (voiceFile && voiceFile->isAudio())
                row.type = CommentItem::Voice;
        }
        const QString outer = child.outerHtml();
        if (!child.attribute("contenteditable").isEmpty() &&
            outer.contains(QLatin1String("<hr />")) &&
            SafeTextDocument::visibleText(sanitizeCommentHtml(outer)).isEmpty())
            row.type = CommentItem::Separator;

        if (row.type == CommentItem::Text) {
            const auto made = textRows(row, outer, rowNumber);
            for (const CommentItem &part : made)
                append(part);
            continue;
        }
        switch (row.type) {
        case CommentItem::Image:
            row.attachment = fileByDataId(comment, child, QStringLiteral("bu-image"));
            fillCaption(row, child, QStringLiteral("bu-image-comment"), rowNumber);
            break;
        case CommentItem::Video:
            row.attachment = fileByDataId(comment, child, QStringLiteral("bu-video"));
            fillCaption(row, child, QStringLiteral("bu-video-comment"), rowNumber);
            break;
        case CommentItem::Voice:
            row.attachment = voiceFile;
            break;
        default:
            break;
        }
        append(row);
    }
    flushText();

    if (comment->isEdited()) {
        CommentItem row(comment, CommentItem::Edited);
        row.html = editedHtml();
        rows.append(row);
    }
    if (!rows.isEmpty())
        rows.last().lastOfComment = true;
    return rows;
}
