#include "comments/commentdocumentlayouts.h"

#include "comments/commenthtmlpieces.h"
#include "comments/commentselection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>

namespace {
// Laid-out pieces are large next to their text: few are kept, those of the rows on
// screen. Heights are kept for many texts.
constexpr int keptTexts = 2;
constexpr int keptPieces = 4;
constexpr int keptHeights = 512;
// Painted bands wait this many at most to be taken.
constexpr int keptBands = 24;
} // namespace

struct CommentDocumentLayouts::Pieces
{
    Key key;
    QFont font;
    QStringList html;
    QVector<qreal> heights; // -1 until laid out
    int measured = 0;
    std::vector<std::pair<int, std::unique_ptr<QTextDocument>>> laidOut; // latest last

    qreal total() const
    {
        qreal sum = 0;
        for (qreal h : heights)
            sum += h;
        return sum;
    }
};

CommentDocumentLayouts::CommentDocumentLayouts(QObject *parent) : QObject(parent) {}

CommentDocumentLayouts::~CommentDocumentLayouts() = default;

void CommentDocumentLayouts::waitForDone()
{
    while (!m_pending.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

CommentDocumentLayouts::Key CommentDocumentLayouts::keyOf(const QString &html, int width,
                                                          const QFont &font)
{
    return Key{qHash(html), html.size(), width, font.key()};
}

int CommentDocumentLayouts::knownHeight(const Key &key) const
{
    for (int i = m_heights.size() - 1; i >= 0; --i) {
        if (m_heights.at(i).first == key)
            return m_heights.at(i).second;
    }
    return -1;
}

int CommentDocumentLayouts::height(const QString &html, int width, const QFont &font)
{
    const Key key = keyOf(html, width, font);
    const int h = knownHeight(key);
    if (h < 0)
        request(Job{key}, html, font);
    return h;
}

QImage CommentDocumentLayouts::takeBand(const QString &html, int width, const QFont &font, int top,
                                        int h, double ratio)
{
    const Job job{keyOf(html, width, font), top, h, ratio};
    for (int i = 0; i < m_bands.size(); ++i) {
        if (m_bands.at(i).first == job)
            return m_bands.takeAt(i).second;
    }
    request(job, html, font);
    return QImage();
}

int CommentDocumentLayouts::estimatedHeight(const QString &html, int width, const QFont &font)
{
    const QFontMetrics metrics(font);
    const qint64 perLine = qMax(1, width / qMax(1, metrics.averageCharWidth()));
    // The characters outside tags, and a line per block the tags start.
    qint64 chars = 0;
    qint64 blocks = 0;
    bool inTag = false;
    for (const QChar c : html) {
        if (c == QLatin1Char('<')) {
            inTag = true;
            ++blocks;
        } else if (c == QLatin1Char('>')) {
            inTag = false;
        } else if (!inTag) {
            ++chars;
        }
    }
    const qint64 lines = qMax<qint64>(1, (chars + perLine - 1) / perLine + blocks / 8);
    return int(qMin<qint64>(lines * metrics.lineSpacing(), 1 << 24));
}

void CommentDocumentLayouts::request(const Job &job, const QString &html, const QFont &font)
{
    for (const Asked &asked : qAsConst(m_pending)) {
        if (asked.job == job)
            return;
    }
    m_pending.append(Asked{job, html, font});
    if (!m_scheduled) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &CommentDocumentLayouts::work);
    }
}

CommentDocumentLayouts::Pieces *CommentDocumentLayouts::piecesFor(const Asked &asked)
{
    for (auto it = m_pieces.begin(); it != m_pieces.end(); ++it) {
        if ((*it)->key == asked.job.key) {
            std::unique_ptr<Pieces> found = std::move(*it);
            m_pieces.erase(it);
            m_pieces.push_back(std::move(found));
            return m_pieces.back().get();
        }
    }
    auto pieces = std::make_unique<Pieces>();
    pieces->key = asked.job.key;
    pieces->font = asked.font;
    pieces->html = CommentHtmlPieces::split(asked.html, pieceChars);
    pieces->heights.fill(-1, pieces->html.size());
    m_pieces.push_back(std::move(pieces));
    while (m_pieces.size() > size_t(keptTexts))
        m_pieces.erase(m_pieces.begin());
    return m_pieces.back().get();
}

QTextDocument *CommentDocumentLayouts::pieceDocument(Pieces *pieces, int index)
{
    auto &kept = pieces->laidOut;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->first == index) {
            auto found = std::move(*it);
            kept.erase(it);
            kept.push_back(std::move(found));
            return kept.back().second.get();
        }
    }
    std::unique_ptr<QTextDocument> document(
        CommentSelection::rowDocument(pieces->html.at(index), pieces->key.width, pieces->font));
    // Laid out here, in this short step.
    document->size();
    kept.emplace_back(index, std::move(document));
    while (kept.size() > size_t(keptPieces))
        kept.erase(kept.begin());
    return kept.back().second.get();
}

bool CommentDocumentLayouts::measureNext(Pieces *pieces, const Asked &)
{
    if (pieces->measured >= pieces->html.size())
        return false;
    const int index = pieces->measured++;
    pieces->heights[index] = pieceDocument(pieces, index)->size().height();
    return true;
}

QImage CommentDocumentLayouts::paintBand(Pieces *pieces, const Job &job)
{
    QImage band((QSizeF(job.key.width, job.h) * job.ratio).toSize(),
                QImage::Format_ARGB32_Premultiplied);
    if (band.isNull())
        return band;
    band.setDevicePixelRatio(job.ratio);
    band.fill(Qt::transparent);
    QPainter p(&band);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    qreal top = 0;
    for (int i = 0; i < pieces->html.size(); ++i) {
        const qreal bottom = top + pieces->heights.at(i);
        if (bottom > job.top && top < job.top + job.h) {
            QTextDocument *document = pieceDocument(pieces, i);
            p.save();
            p.translate(0, top - job.top);
            document->drawContents(&p, QRectF(0, job.top - top, job.key.width, job.h));
            p.restore();
        }
        top = bottom;
        if (top >= job.top + job.h)
            break;
    }
    return band;
}

void CommentDocumentLayouts::work()
{
    m_scheduled = false;
    QElapsedTimer turn;
    turn.start();
    bool done = false;
    while (!m_pending.isEmpty() && turn.elapsed() < turnMs) {
        const Asked asked = m_pending.first();
        Pieces *pieces = piecesFor(asked);
        if (measureNext(pieces, asked))
            continue;
        QImage band;
        if (asked.job.top >= 0 && asked.job.h > 0)
            band = paintBand(pieces, asked.job);
        m_pending.removeFirst();
        finished(asked.job, int(pieces->total()), band);
        done = true;
    }
    if (!m_pending.isEmpty() && !m_scheduled) {
        m_scheduled = true;
        QTimer::singleShot(0, this, &CommentDocumentLayouts::work);
    }
    if (done)
        emit laidOut();
}

void CommentDocumentLayouts::finished(const Job &job, int height, const QImage &band)
{
    if (knownHeight(job.key) < 0)
        m_heights.append({job.key, height});
    while (m_heights.size() > keptHeights)
        m_heights.removeFirst();
    if (!band.isNull()) {
        m_bands.append({job, band});
        while (m_bands.size() > keptBands)
            m_bands.removeFirst();
    }
}
