#include "comments/commenthtmlpieces.h"

#include <QVector>

namespace CommentHtmlPieces {

namespace {

struct Open
{
    QString name;
    QString tag;
};

bool isVoid(const QString &name)
{
    static const QStringList voids{"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                   "input", "link", "meta", "param", "source", "track", "wbr"};
    return voids.contains(name);
}

// Elements whose halves would not read as one (a list item numbered twice, a broken
// table): cut inside them only when there is no other way.
bool keepsWhole(const QVector<Open> &open)
{
    for (const Open &o : open) {
        if (o.name == QLatin1String("table") || o.name == QLatin1String("ul") ||
            o.name == QLatin1String("ol") || o.name == QLatin1String("pre"))
            return true;
    }
    return false;
}

QString tagName(const QString &html, int from, int end)
{
    int i = from;
    while (i < end && (html.at(i).isLetterOrNumber() || html.at(i) == QLatin1Char('-')))
        ++i;
    return html.mid(from, i - from).toLower();
}

} // namespace

QStringList split(const QString &html, int chars)
{
    chars = qMax(1, chars);
    QStringList pieces;
    QVector<Open> open;
    QString reopen; // the start tags the current piece begins with
    int pieceStart = 0;
    int text = 0; // characters of text in the current piece
    bool inEntity = false;
    const int n = html.size();
    auto cut = [&](int end) {
        QString piece = reopen + html.mid(pieceStart, end - pieceStart);
        for (int k = open.size() - 1; k >= 0; --k)
            piece += QLatin1String("</") + open.at(k).name + QLatin1Char('>');
        pieces.append(piece);
        reopen.clear();
        for (const Open &o : open)
            reopen += o.tag;
        pieceStart = end;
        text = 0;
    };
    int i = 0;
    while (i < n) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            const int close = html.indexOf(QLatin1Char('>'), i);
            const int end = close < 0 ? n : close + 1;
            if (i + 1 < n && html.at(i + 1) == QLatin1Char('/')) {
                const QString name = tagName(html, i + 2, end);
                for (int k = open.size() - 1; k >= 0; --k) {
                    if (open.at(k).name == name) {
                        open.resize(k);
                        break;
                    }
                }
            } else if (i + 1 < n && html.at(i + 1).isLetter()) {
                const QString name = tagName(html, i + 1, end);
                const bool selfClosed = end >= 2 && html.at(end - 2) == QLatin1Char('/');
                if (!isVoid(name) && !selfClosed)
                    open.append(Open{name, html.mid(i, end - i)});
            }
            i = end;
            inEntity = false;
            continue;
        }
        if (c == QLatin1Char('&'))
            inEntity = true;
        else if (inEntity && (c == QLatin1Char(';') || c.isSpace()))
            inEntity = false;
        ++text;
        ++i;
        if (text < chars || inEntity || i >= n)
            continue;
        const bool blank = c.isSpace();
        const bool whole = keepsWhole(open);
        // At a blank; anywhere after four pieces' worth without one (a long word).
        if ((blank && !whole) || text >= 4 * chars)
            cut(i);
    }
    if (pieceStart < n || pieces.isEmpty())
        pieces.append(reopen + html.mid(pieceStart));
    return pieces;
}

} // namespace CommentHtmlPieces
