#include "app/texthelpers.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

const QRegularExpression::PatternOptions kOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression &wordSplitter()
{
    static const QRegularExpression re(QStringLiteral("\\W+"), kOptions);
    return re;
}

const QRegularExpression &wordBoundary()
{
    static const QRegularExpression re(QStringLiteral("\\b"), kOptions);
    return re;
}

// The markup pieces of escaped text: entities ("&amp;") and tags ("<b>"). Their ranges
// are [start, end).
QVector<QPair<int, int>> markupRanges(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("&#?\\w+;|<[^<>]*>"));
    QVector<QPair<int, int>> ranges;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        ranges.append({m.capturedStart(), m.capturedEnd()});
    }
    return ranges;
}

// Moves an excerpt's ends out of any entity or tag they fall into.
void avoidSplittingMarkup(const QString &text, int &start, int &end)
{
    for (const auto &r : markupRanges(text)) {
        if (start > r.first && start < r.second)
            start = r.second;
        if (end > r.first && end < r.second)
            end = r.first;
    }
    if (end < start)
        end = start;
}

QString excerpt(const QString &text, const QStringList &words, int maxLength)
{
    const QString joined = words.join(QLatin1Char('|'));
    const QString pattern =
        words.size() == 1
            ? QStringLiteral("\\b(%1)\\b").arg(joined)
            : QStringLiteral("\\b(%1)(?:\\W+\\w+){0,7}\\W+(%1)\\b").arg(joined, joined);
    const QRegularExpressionMatch m = QRegularExpression(pattern, kOptions).match(text);
    const int matchStart = m.hasMatch() ? m.capturedStart() : -1;
    const int matchEnd = m.hasMatch() ? m.capturedEnd() : -1;

    int start = (matchStart + matchEnd) / 2 - maxLength / 2 - 1;
    if (start < 0)
        start = 0;
    else if (start + maxLength > text.length())
        start = text.length() - maxLength;
    if (start > 0) {
        const QRegularExpressionMatch b = wordBoundary().match(text, start);
        start = b.hasMatch() ? b.capturedStart() : -1;
    }
    int end;
    if (start < 0) {
        start = 0;
        end = maxLength - 1;
    } else {
        end = qMin(text.length(), start + maxLength);
    }
    avoidSplittingMarkup(text, start, end);
    return text.mid(start, end - start);
}

} // namespace

QString formatDuration(int seconds)
{
    if (seconds < 0)
        return QString();
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatShortDate(const QDateTime &dateTime, const QDate &today)
{
    QString format = QStringLiteral("d MMM");
    if (dateTime.date().year() != today.year())
        format += QStringLiteral(" yyyy");
    return QLocale::c().toString(dateTime.date(), format);
}

QString formatIsoDateTime(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString elideText(const QString &text, int width, const QFontMetrics &metrics)
{
    const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 100), 0, text);
    if (width < bounds.width())
        return metrics.elidedText(text, Qt::ElideRight, width, 0);
    return text;
}

QString capitalizeFirst(QString text)
{
    if (!text.isEmpty()) {
        const QChar upper = text.at(0).toUpper();
        // Writing an unchanged letter would still copy a shared string.
        if (upper != text.at(0))
            text[0] = upper;
    }
    return text;
}

QString highlightSearchWords(const QString &text, const QString &searchText, const QColor &color,
                             int maxLength)
{
    QStringList words = searchText.split(wordSplitter(), Qt::SkipEmptyParts);
    for (QString &w : words)
        w = QRegularExpression::escape(w);

    QString result = text;
    if (words.isEmpty())
        return result;
    if (maxLength > 0 && maxLength < text.length())
        result = excerpt(text, words, maxLength);

    // One pass over the text between entities and tags, so that a marked word is never
    // marked again and no markup is touched.
    words.removeDuplicates();
    const QRegularExpression word(QStringLiteral("\\b(%1)\\b").arg(words.join(QLatin1Char('|'))),
                                  kOptions);
    const QString open =
        QStringLiteral("<span style=\"background-color: %1\">").arg(color.name(QColor::HexArgb));
    const QString close = QStringLiteral("</span>");

    QString out;
    int pos = 0;
    auto markPlain = [&](int from, int to) {
        const QString plain = result.mid(from, to - from);
        int last = 0;
        auto it = word.globalMatch(plain);
        while (it.hasNext()) {
            const auto m = it.next();
            out += plain.midRef(last, m.capturedStart() - last);
            out += open + m.captured() + close;
            last = m.capturedEnd();
        }
        out += plain.midRef(last);
    };
    for (const auto &r : markupRanges(result)) {
        markPlain(pos, r.first);
        out += result.midRef(r.first, r.second - r.first);
        pos = r.second;
    }
    markPlain(pos, result.length());
    return out;
}
