#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// Lays out and paints long comment HTML outside measuring and painting: callers ask and
// get -1 (or a null picture) until the answer is ready; `laidOut` then says to ask
// again. The jobs run one per turn of the event loop; the laid-out documents of the rows
// on screen are kept, so a band of text costs one paint of it.
class CommentDocumentLayouts : public QObject
{
    Q_OBJECT
public:
    // HTML at least this long (characters) is laid out off the GUI thread.
    static constexpr int longHtml = 16 * 1024;

    explicit CommentDocumentLayouts(QObject *parent = nullptr);
    ~CommentDocumentLayouts() override;

    static bool isLong(const QString &html) { return html.size() >= longHtml; }

    // The height (truncated) of the row document of html at width in font, or -1 while
    // it is laid out.
    int height(const QString &html, int width, const QFont &font);
    // The text of that document from y = top, h high, painted on a transparent picture
    // at the pixel ratio; null while it is painted. The picture is handed over once.
    QImage takeBand(const QString &html, int width, const QFont &font, int top, int h,
                    double ratio);
    // A height to show until the real one is known.
    static int estimatedHeight(const QString &html, int width, const QFont &font);

    int pending() const { return m_pending.size(); }
    // Blocks until every job asked for has finished and its answer is in (tests).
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
    // One job: a height, or a band (top, h, ratio) as well.
    struct Job
    {
        Key key;
        int top = -1;
        int h = 0;
        double ratio = 1.0;
        bool operator==(const Job &o) const
        {
            return key == o.key && top == o.top && h == o.h && qFuzzyCompare(ratio, o.ratio);
        }
    };
    struct Worker;
    static Key keyOf(const QString &html, int width, const QFont &font);
    int knownHeight(const Key &key) const;
    void request(const Job &job, const QString &html, const QFont &font);
    void finished(const Job &job, int height, const QImage &band);

    std::shared_ptr<Worker> m_worker;
    QList<QPair<Key, int>> m_heights;
    QList<QPair<Job, QImage>> m_bands;
    QList<Job> m_pending;
};
