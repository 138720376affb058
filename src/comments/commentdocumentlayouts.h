#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class QTextDocument;

#include <memory>

// Lays out and paints long comment HTML outside measuring and painting: callers ask and
// get -1 (or a null picture) until the answer is ready; `laidOut` then says to ask
// again. Text is shaped on the GUI thread only (beside it, the font engines crashed), so
// long HTML is cut into pieces (CommentHtmlPieces) that are laid out a few at a time per
// turn of the event loop, the turn kept short; the pieces stacked give the height, and a
// band of text is painted from the laid-out pieces it covers, the latest of which are
// kept.
class CommentDocumentLayouts : public QObject
{
    Q_OBJECT
public:
    // HTML at least this long (characters) is laid out here, in pieces.
    static constexpr int longHtml = 16 * 1024;
    // Characters of text per piece, and the time one turn of the event loop may take.
    static constexpr int pieceChars = 6 * 1024;
    static constexpr int turnMs = 25;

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
    struct Pieces;
    struct Asked
    {
        Job job;
        QString html;
        QFont font;
    };
    static Key keyOf(const QString &html, int width, const QFont &font);
    int knownHeight(const Key &key) const;
    void request(const Job &job, const QString &html, const QFont &font);
    void finished(const Job &job, int height, const QImage &band);
    // Works on the jobs for one short turn; true when the first job is done.
    void work();
    // Lays out the next piece of the job's text that has no height yet; false when all
    // have one.
    bool measureNext(Pieces *pieces, const Asked &asked);
    Pieces *piecesFor(const Asked &asked);
    QTextDocument *pieceDocument(Pieces *pieces, int index);
    QImage paintBand(Pieces *pieces, const Job &job);

    std::vector<std::unique_ptr<Pieces>> m_pieces; // most recently used last
    QList<QPair<Key, int>> m_heights;
    QList<QPair<Job, QImage>> m_bands;
    QList<Asked> m_pending;
    bool m_scheduled = false;
};
