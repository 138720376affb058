#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

class QTextDocument;

// Lays out long comment HTML off the GUI thread: a row document of a large comment takes
// seconds to lay out, which would freeze typing in the composer. Callers ask for a
// document (or only its height) and get null (or -1) until it is ready; `laidOut` then
// says to ask again. Finished documents are kept for the few rows on screen; heights for
// more.
class CommentDocumentLayouts : public QObject
{
    Q_OBJECT
public:
    // HTML at least this long (characters) is laid out off the GUI thread.
    static constexpr int longHtml = 16 * 1024;

    explicit CommentDocumentLayouts(QObject *parent = nullptr);
    ~CommentDocumentLayouts() override;

    static bool isLong(const QString &html) { return html.size() >= longHtml; }

    // The row document of html at width in font, laid out; null while it is made. Owned
    // here: valid until the next call or event loop turn.
    QTextDocument *document(const QString &html, int width, const QFont &font);
    // Its height (truncated), or -1 while it is laid out.
    int height(const QString &html, int width, const QFont &font);
    // A height to show until the real one is known.
    static int estimatedHeight(const QString &html, int width, const QFont &font);

    int pending() const { return m_pending.size(); }
    // Blocks until every layout asked for has finished (tests and shutdown).
    void waitForDone();

signals:
    void laidOut();

private:
    // The HTML by its hash and length: kept heights must not keep large texts alive.
    struct Key
    {
        uint hash = 0;
        int size = 0;
        int width = 0;
        QString font;
        bool operator==(const Key &o) const
        {
            return hash == o.hash && size == o.size && width == o.width && font == o.font;
        }
    };
    static Key keyOf(const QString &html, int width, const QFont &font);
    struct Done
    {
        Key key;
        int height = 0;
        std::shared_ptr<QTextDocument> document;
    };
    Done *find(const Key &key);
    void request(const Key &key, const QString &html, const QFont &font);
    void finished(const Key &key, QTextDocument *document, int height);

    QThreadPool m_pool;
    // Most recently used last.
    QList<Done> m_done;
    QList<Key> m_pending;
};
