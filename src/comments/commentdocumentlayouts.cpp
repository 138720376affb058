#include "comments/commentdocumentlayouts.h"

#include "comments/commentselection.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

namespace {
// Laid-out documents of long comments are large (tens of MB for 1 MiB of text): the
// worker keeps those of the rows on screen only.
constexpr int keptDocuments = 2;
constexpr int keptHeights = 512;
// Painted bands wait this many at most to be taken.
constexpr int keptBands = 24;
} // namespace

struct CommentDocumentLayouts::Worker
{
    struct Kept
    {
        Key key;
        std::unique_ptr<QTextDocument> document;
    };
    std::vector<Kept> documents; // most recently used last

    QTextDocument *document(const Key &key, const QString &html, const QFont &font)
    {
        for (auto it = documents.begin(); it != documents.end(); ++it) {
            if (it->key == key) {
                Kept kept = std::move(*it);
                documents.erase(it);
                documents.push_back(std::move(kept));
                return documents.back().document.get();
            }
        }
        Kept kept{key, std::unique_ptr<QTextDocument>(
                           CommentSelection::rowDocument(html, key.width, font))};
        documents.push_back(std::move(kept));
        while (documents.size() > size_t(keptDocuments))
            documents.erase(documents.begin());
        return documents.back().document.get();
    }
};

CommentDocumentLayouts::CommentDocumentLayouts(QObject *parent)
    : QObject(parent), m_worker(std::make_shared<Worker>())
{
}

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
    if (m_pending.contains(job))
        return;
    m_pending.append(job);
    // Text shaping is not safe beside the GUI thread's painting (it crashed in the font
    // engines): the jobs run on the GUI thread, one per turn of the event loop, outside
    // painting and measuring.
    std::shared_ptr<Worker> worker = m_worker;
    QTimer::singleShot(0, this, [this, worker, job, html, font] {
        QTextDocument *document = worker->document(job.key, html, font);
        const int height = int(document->size().height());
        QImage band;
        if (job.top >= 0 && job.h > 0) {
            band = QImage((QSizeF(job.key.width, job.h) * job.ratio).toSize(),
                          QImage::Format_ARGB32_Premultiplied);
            band.setDevicePixelRatio(job.ratio);
            band.fill(Qt::transparent);
            QPainter p(&band);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.translate(0, -job.top);
            document->drawContents(&p, QRectF(0, job.top, job.key.width, job.h));
        }
        finished(job, height, band);
    });
}

void CommentDocumentLayouts::finished(const Job &job, int height, const QImage &band)
{
    m_pending.removeAll(job);
    if (knownHeight(job.key) < 0)
        m_heights.append({job.key, height});
    while (m_heights.size() > keptHeights)
        m_heights.removeFirst();
    if (!band.isNull()) {
        m_bands.append({job, band});
        while (m_bands.size() > keptBands)
            m_bands.removeFirst();
    }
    emit laidOut();
}
