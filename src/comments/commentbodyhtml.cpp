#include "comments/commentbodyhtml.h"

#include "comments/commenthtmlsanitizer.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

namespace {

// Blanks as the pattern class \s reads them.
bool isSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

bool startsAt(const QString &s, int i, QLatin1String what)
{
    return i >= 0 && i + what.size() <= s.size() && QStringRef(&s, i, what.size()) == what;
}

int skipSpaces(const QString &s, int i)
{
    while (i < s.size() && isSpace(s.at(i)))
        ++i;
    return i;
}

// "<name" followed by at least one character other than < and >, then ">": the end, or -1.
int tagEndAt(const QString &s, int i, QLatin1String name)
{
    if (!startsAt(s, i, name))
        return -1;
    int k = i + name.size();
    const int first = k;
    while (k < s.size() && s.at(k) != '<' && s.at(k) != '>')
        ++k;
    if (k == first || k >= s.size() || s.at(k) != '>')
        return -1;
    return k + 1;
}

// Where a "<br\s*/>" ending right before `end` starts, or -1.
int brStartBefore(const QString &s, int end)
{
    if (end < 2 || s.at(end - 1) != '>' || s.at(end - 2) != '/')
        return -1;
    int k = end - 2;
    while (k > 0 && isSpace(s.at(k - 1)))
        --k;
    return startsAt(s, k - 3, QLatin1String("<br")) ? k - 3 : -1;
}

// One substitution pass: %1..%9 take their value, nothing brought in is read again.
QString fill(const QString &tmpl, const QVector<QString> &values)
{
    QString out;
    out.reserve(tmpl.size() + 256);
    for (int i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl.at(i);
        if (c == '%' && i + 1 < tmpl.size() && tmpl.at(i + 1) >= '1' && tmpl.at(i + 1) <= '9') {
            const int n = tmpl.at(i + 1).unicode() - '1';
            if (n < values.size()) {
                out += values.at(n);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString attr(const QString &v)
{
    return escapeHtmlAttribute(v);
}

QString num(int n)
{
    return QString::number(n);
}

QString captionPart(const QString &caption)
{
    if (caption.isEmpty())
        return QStringLiteral(" ");
    return QStringLiteral("<div class=\"bu-image-comment\">") + escapeHtmlText(caption)
           + QStringLiteral("</div>");
}

const QString pictureTemplate = QStringLiteral(
    "<div class=\"bu-image-wrapper\"><img class=\"bu-image\" data-id=\"%1\" src=\"%2\" width=\"%3\" "
    "height=\"%4\" alt=\"Screenshot-%1\" />%5</div>");
const QString videoTemplate = QStringLiteral(
    "<div class=\"bu-video-wrapper\"><video class=\"bu-video\" data-id=\"%1\" width=\"%2\" "
    "height=\"[%3]\"><source type=\"%4\" src=\"%5\" /><a class=\"bu-video-fallback-link\" "
    "href=\"%5\"><img class=\"bu-video-fallback-img\" src=\"%6\" width=\"%7\" height=\"%8\" "
    "alt=\"Poster-%1\" /></a></video></div>");
const QString captionedVideoTemplate = QStringLiteral(
    "<div class=\"bu-video-wrapper\"><div class=\"bu-video-buttons-wrapper\"> <video "
    "class=\"bu-video\" data-id=\"%1\" width=\"%2\" height=\"[%3]\"><source type=\"%4\"src=\"%5\" "
    "/><a class=\"bu-video-fallback-link\" href=\"%5\">  <img class=\"bu-video-fallback-img\" "
    "src=\"%6\" alt=\"Poster-%1\" width=\"%7\" height=\"%8\" /></a>  </video><div "
    "class=\"bu-video-comment\">%9</div></div></div>");
const QString fileTemplate =
    QStringLiteral("<div><a href=\"%2\" class=\"bu-file\" data-id=\"%1\">%3</a></div>");

QString picture(const AttachmentInfo &info, const QString &caption)
{
    return fill(pictureTemplate, {num(info.id), attr(info.mediumUrl), num(info.mediumWidth),
                                  num(info.mediumHeight), captionPart(caption)});
}

QString video(const AttachmentInfo &info, const QString &caption)
{
    const QVector<QString> values{num(info.id),        num(info.fileWidth),     num(info.fileHeight),
                                  attr(info.mimeType), attr(info.fileUrl),      attr(info.mediumUrl),
                                  num(info.mediumWidth), num(info.mediumHeight), escapeHtmlText(caption)};
    return fill(caption.isEmpty() ? videoTemplate : captionedVideoTemplate, values);
}

// A line without templates: empty, split at line-break tags, or one div.
QString textLineToDivs(const QString &line)
{
    if (line.isEmpty())
        return {};
    static const QRegularExpression br(QStringLiteral("<br\\s*\\/>"));
    if (line.contains(br)) {
        const QStringList parts = line.split(br);
        QString out = textLineToDivs(parts.first());
        for (int i = 1; i < parts.size(); ++i)
            out += QStringLiteral("<div><br /></div>") + textLineToDivs(parts.at(i));
        return out;
    }
    return QStringLiteral("<div>") + line + QStringLiteral("</div>");
}

bool isDivStart(const QString &s, int i)
{
    return startsAt(s, i, QLatin1String("<div"))
           && (i + 4 >= s.size() || s.at(i + 4) == '>' || isSpace(s.at(i + 4)));
}

// The end of the div starting at `i`, its nested divs included (the line's end when
// it is never closed).
int divEnd(const QString &s, int i)
{
    int depth = 0;
    int k = i;
    while (k < s.size()) {
        if (isDivStart(s, k)) {
            ++depth;
            k += 4;
        } else if (startsAt(s, k, QLatin1String("</div>"))) {
            k += 6;
            if (--depth == 0)
                return k;
        } else {
            ++k;
        }
    }
    return s.size();
}

} // namespace

QString CommentBodyHtml::plainTextToDivs(const QString &line)
{
    if (!line.contains(QLatin1String("<div")))
        return textLineToDivs(line);
    // Text before, between and after templates gets divs of its own.
    QString out;
    int pos = 0;
    while (pos < line.size()) {
        int start = pos;
        while (start < line.size() && !isDivStart(line, start))
            ++start;
        const QString text = line.mid(pos, start - pos);
        if (!text.trimmed().isEmpty())
            out += textLineToDivs(text);
        if (start >= line.size())
            break;
        const int end = divEnd(line, start);
        out += line.mid(start, end - start);
        pos = end;
    }
    return out;
}

QString CommentBodyHtml::removeLeadingEmptyLines(const QString &html)
{
    const QString &s = html;
    QString out;
    out.reserve(s.size());
    int pos = 0;
    while (true) {
        const int at = s.indexOf(QLatin1String("<body"), pos);
        if (at < 0) {
            out += QStringRef(&s, pos, s.size() - pos);
            break;
        }
        out += QStringRef(&s, pos, at - pos);
        const int bodyEnd = tagEndAt(s, at, QLatin1String("<body"));
        if (bodyEnd < 0) {
            out += QLatin1String("<body");
            pos = at + 5;
            continue;
        }
        out += QStringRef(&s, at, bodyEnd - at);
        int cur = bodyEnd;
        while (true) {
            const int pStart = skipSpaces(s, cur);
            const int pEnd = tagEndAt(s, pStart, QLatin1String("<p"));
            if (pEnd < 0)
                break;
            int m = pEnd;
            while (m < s.size()) {
                if (isSpace(s.at(m)))
                    ++m;
                else if (startsAt(s, m, QLatin1String("<br />")))
                    m += 6;
                else
                    break;
            }
            if (m == pEnd)
                break;
            const bool closed = startsAt(s, m, QLatin1String("</p>"));
            if (closed)
                m = skipSpaces(s, m + 4);
            cur = m;
            if (!closed) {
                // Blanks at the start of the first line: the paragraph stays.
                out += QStringRef(&s, pStart, pEnd - pStart);
                break;
            }
        }
        pos = cur;
    }
    return out;
}

QString CommentBodyHtml::removeTrailingEmptyLines(const QString &html)
{
    const QString &s = html;
    QString out;
    out.reserve(s.size());
    int pos = 0;
    while (true) {
        const int at = s.indexOf(QLatin1String("</body>"), pos);
        if (at < 0) {
            out += QStringRef(&s, pos, s.size() - pos);
            break;
        }
        out += QStringRef(&s, pos, at - pos);
        // Each round drops one empty last paragraph, or the blanks ending the last line.
        while (true) {
            int t = out.size();
            while (t > 0 && isSpace(out.at(t - 1)))
                --t;
            if (!startsAt(out, t - 4, QLatin1String("</p>")))
                break;
            const int close = t - 4;
            int run = close;
            while (run > 0) {
                if (isSpace(out.at(run - 1))) {
                    --run;
                    continue;
                }
                const int br = brStartBefore(out, run);
                if (br < 0)
                    break;
                run = br;
            }
            if (run == close)
                break;
            int start = run;
            bool paragraph = false;
            if (run > 0 && out.at(run - 1) == '>') {
                int l = run - 2;
                while (l >= 0 && out.at(l) != '<' && out.at(l) != '>')
                    --l;
                if (l >= 0 && tagEndAt(out, l, QLatin1String("<p")) == run) {
                    paragraph = true;
                    start = l;
                    while (start > 0 && isSpace(out.at(start - 1)))
                        --start;
                }
            }
            out.truncate(start);
            if (!paragraph)
                out += QLatin1String("</p>");
        }
        out += QLatin1String("</body>");
        pos = at + 7;
    }
    return out;
}

QString CommentBodyHtml::pipeline(const QString &exported, const QMap<QString, QString> &markers)
{
    QString result = exported;
    for (auto it = markers.constBegin(); it != markers.constEnd(); ++it)
        result.replace(it.key(), it.value());
    result = removeLeadingEmptyLines(result);
    result = removeTrailingEmptyLines(result);
    static const QRegularExpression paragraph(QStringLiteral("<p[^<>]+>(.*?)<\\/p>"));
    result.replace(paragraph, QStringLiteral("\\1"));
    static const QRegularExpression bodyBreaks(QStringLiteral("(<body[^>]*>)[\\r\\n]+"));
    result.replace(bodyBreaks, QStringLiteral("\\1"));

    // The body's content, line by line, into divs.
    const int body = result.indexOf(QLatin1String("<body"));
    const int bodyTagEnd = body < 0 ? -1 : result.indexOf('>', body + 5);
    const int bodyClose = result.lastIndexOf(QLatin1String("</body>"));
    if (bodyTagEnd >= 0 && bodyClose > bodyTagEnd) {
        const QStringList lines = result.mid(bodyTagEnd + 1, bodyClose - bodyTagEnd - 1).split('\n');
        QString divs;
        for (const QString &line : lines)
            divs += plainTextToDivs(line);
        result = result.left(bodyTagEnd + 1) + divs + result.mid(bodyClose);
    }
    return result;
}

QString CommentBodyHtml::imageAttachmentHtml(const AttachmentInfo &info)
{
    return picture(info, info.caption) + '\n';
}

QString CommentBodyHtml::videoAttachmentHtml(const AttachmentInfo &info)
{
    return info.caption.isEmpty() ? video(info, info.caption) + '\n' : video(info, info.caption);
}

QString CommentBodyHtml::fileAttachmentHtml(const AttachmentInfo &info)
{
    return fill(fileTemplate, {num(info.id), attr(info.fileUrl), escapeHtmlText(info.name)}) + '\n';
}

QString CommentBodyHtml::inlineImageHtml(const AttachmentInfo &info, const QString &caption)
{
    return picture(info, caption);
}

QString CommentBodyHtml::inlineVideoHtml(const AttachmentInfo &info, const QString &caption)
{
    return video(info, caption);
}

QString CommentBodyHtml::assembleForSending(const QString &body, const QString &plainText,
                                            const QList<AttachmentInfo> &attachments)
{
    QString extra;
    for (const AttachmentInfo &info : attachments) {
        if (info.isVideo)
            extra += videoAttachmentHtml(info);
        else if (info.isImage)
            extra += imageAttachmentHtml(info);
        else
            extra += fileAttachmentHtml(info);
    }
    if (plainText.isEmpty() && extra.isEmpty())
        return {};
    QString result = body;
    result.replace(QLatin1String("</body>"), extra + QLatin1String("</body>"));
    result.replace(QLatin1String("<div><hr /></div>"),
                   QLatin1String("<div contenteditable=\"false\"><hr /></div>"));
    return result;
}
