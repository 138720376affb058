#include "comments/commentdocumentlayouts.h"

#include "comments/commentselection.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QRunnable>
#include <QTextDocument>
#include <QThread>

#include <cmath>

namespace {
// Laid-out documents of long comments are large (tens of MB for 1 MiB of text): only
// the rows on screen keep theirs.
constexpr int keptDocuments = 2;
constexpr int keptHeights = 512;
} // namespace

CommentDocumentLayouts::CommentDocumentLayouts(QObject *parent) : QObject(parent)
{
    // One at a time, in order: the rows on screen were asked for first.
    m_pool.setMaxThreadCount(1);
    // A thread that stays keeps its font caches, which the documents handed over use.
    m_pool.setExpiryTimeout(-1);
}

CommentDocumentLayouts::~CommentDocumentLayouts()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void CommentDocumentLayouts::waitForDone()
{
    m_pool.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

CommentDocumentLayouts::Done *CommentDocumentLayouts::find(const Key &key)
{
    for (int i = m_done.size() - 1; i >= 0; --i) {
        if (m_done.at(i).key == key)
            return &m_done[i];
    }
    return nullptr;
}

CommentDocumentLayouts::Key CommentDocumentLayouts::keyOf(const QString &html, int width,
                                                          const QFont &font)
{
    return Key{qHash(html), html.size(), width, font.key()};
}

QTextDocument *CommentDocumentLayouts::document(const QString &html, int width, const QFont &font)
{
    const Key key = keyOf(html, width, font);
    for (int i = m_done.size() - 1; i >= 0; --i) {
        if (m_done.at(i).key == key && m_done.at(i).document) {
            m_done.move(i, m_done.size() - 1);
            return m_done.last().document.get();
        }
    }
    request(key, html, font);
    return nullptr;
}

int CommentDocumentLayouts::height(const QString &html, int width, const QFont &font)
{
    const Key key = keyOf(html, width, font);
    if (const Done *done = find(key))
        return done->height;
    request(key, html, font);
    return -1;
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

void CommentDocumentLayouts::request(const Key &key, const QString &html, const QFont &font)
{
    if (m_pending.contains(key))
        return;
    m_pending.append(key);
    QPointer<CommentDocumentLayouts> self(this);
    QThread *gui = thread();
    m_pool.start(QRunnable::create([self, key, html, font, gui] {
        QTextDocument *document = CommentSelection::rowDocument(html, key.width, font);
        const int h = int(document->size().height());
        document->moveToThread(gui);
        // The pool is waited for before this object goes: self is alive here.
        QMetaObject::invokeMethod(
            self.data(), [self, key, document, h] { self->finished(key, document, h); },
            Qt::QueuedConnection);
    }));
}

void CommentDocumentLayouts::finished(const Key &key, QTextDocument *document, int height)
{
    m_pending.removeAll(key);
    if (Done *done = find(key)) {
        done->height = height;
        done->document.reset(document);
    } else {
        m_done.append(Done{key, height, std::shared_ptr<QTextDocument>(document)});
    }
    // Documents of rows long gone are dropped first; their heights stay a while.
    int kept = 0;
    for (int i = m_done.size() - 1; i >= 0; --i) {
        if (m_done.at(i).document && ++kept > keptDocuments)
            m_done[i].document.reset();
    }
    while (m_done.size() > keptHeights)
        m_done.removeFirst();
    emit laidOut();
}
