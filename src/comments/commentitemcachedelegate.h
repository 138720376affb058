#pragma once

#include "comments/commentitem.h"
#include "comments/commentlink.h"
#include "comments/commentpicturecache.h"

#include <QElapsedTimer>
#include <QHash>
#include <QModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <memory>

class CommentAudioLabel;
class QTimer;
class CommentDocumentLayouts;
class CommentsView;
struct CardSlice;

// Measures and paints the rows of the comment list as slices of one card. Heights of text
// and media rows and the finished picture of each row are cached by row number, so
// scrolling only copies pictures. Video and voice rows get their player widgets the first
// time they are painted; the painter keeps one voice message playing at a time.
class CommentItemCacheDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CommentItemCacheDelegate(QObject *parent = nullptr);
    ~CommentItemCacheDelegate() override;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // Follows the pointer over the rows (hovered row, buttons, media, links) and turns a
    // left-button release into one of the signals below.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The last move found a reply or star button, a picture or video, or a link.
    bool hasHoverTarget() const;
    // Whether point lies on a link of links laid out in the text rectangle t of the row;
    // with emitLink, emits commentHyperlinkActivated with its address first. The
    // rectangles come from the row's kept ones, computed when missing.
    bool hitTestLinks(const QRect &t, const CommentRowLinks &links, const QPoint &point,
                      bool emitLink, const QStyleOptionViewItem &option, const CommentItem &item,
                      int row);

    void clearCaches();
    void deletePlayers();
    // Makes ahead (while a list is on its way) the card shadows that rows of a list in a
    // viewport this wide are likely to need first: of tall middle rows, or of the last row.
    void prepareCards(int viewportWidth, double ratio, bool lastRow) const;
    void invalidateComment(int row);

    // The player of a video or voice row, or null before the row is painted.
    QWidget *player(int row) const { return m_players.value(row); }
    int playerCount() const { return m_players.size(); }
    bool hasCachedPicture(int row) const { return m_pictures.contains(row); }
    bool hasCachedPicture(int row, int band) const { return m_pictures.contains(row, band); }
    CommentPictureCache &pictureCache() const { return m_pictures; }
    // Lays out the rows of long comments off the GUI thread.
    CommentDocumentLayouts *layouts() const { return m_layouts; }
    bool hasLinkRects(int row) const { return m_linkRects.contains(row); }
    bool hasCachedSize(int row) const { return m_sizeCache.contains(row); }
    // Whether the row's height is still an estimate.
    bool isEstimated(int row) const { return m_estimated.contains(row) || m_waiting.contains(row); }
    // The rows the view shows (it tells before each paint): rows near them are measured
    // whenever the list is laid out, the others get an estimate and are measured a few at
    // a time between events, the nearest first. Before the first paint after clearCaches
    // the rows at the list's end are the near ones.
    void setVisibleRows(int first, int last);
    // Rows from `first` on moved down by count: what is kept of them moves along.
    void shiftRows(int first, int count);
    // Rows first to first + count - 1 went: what was kept of them (players included) goes,
    // what is kept of the rows after them moves up.
    void removeRows(int first, int count);
    // Rows first to last show other content now: their pictures, sizes and players go.
    void remakeRows(int first, int last);
    // The hovered row, which shows the reply and star buttons.
    void setHoverIndex(const QModelIndex &index) { m_hoverIndex = index; }
    QModelIndex hoverIndex() const { return m_hoverIndex; }

    // Rows taller than this are painted in bands of bandHeight, only where they show, each
    // band a picture of its own: a row picture stays bounded whatever the comment's size.
    static constexpr int tallRowHeight = 1024;
    static constexpr int bandHeight = 512;
    // Rows this many above and below the shown ones are near; at the list's end twice as
    // many.
    static constexpr int nearRows = 24;
    // Near rows are measured for at most this long per turn of the event loop.
    static constexpr int nearMeasuringMs = 25;
    // Rows far from the view are measured for at most this long per turn of the event
    // loop.
    static constexpr int measuringMs = 6;
    // While far rows are measured, the list is laid out again at most this often.
    static constexpr int relayoutMs = 250;

    // The text width of a row at depth: the bubble's width, where rows are laid out.
    static int textWidth(int depth);

signals:
    void commentRead(CommentItem item);
    void commentReply(CommentItem item);
    void commentStar(CommentItem item);
    void commentItemContentActivate(CommentItem item);
    void commentHyperlinkActivated(QString url);

private:
    struct RowContext;
    struct Regions;
    // The links of one row with their rectangles, kept as long as the row's picture.
    struct LinkRects
    {
        QString html;
        int width = 0;
        QString fontKey;
        CommentRowLinks links;
    };

    CommentsView *view() const;
    // The row's picture and what was measured on it go together.
    void dropRowPicture(int row) const;
    void dropPlayer(int row);
    // The reply and star buttons show on the hovered row of another user's comment.
    static bool hasButtons(const CommentItem &item);
    Regions regions(const QStyleOptionViewItem &option, const CommentItem &item, int row,
                    int rowCount) const;
    void clearHover();
    int contentHeight(const CommentItem &item, int row, const QFont &font) const;
    int cachedTextHeight(int row, const QString &html, int width, const QFont &font) const;
    // The laid-out height of html; of long HTML an estimate (estimated set) until its
    // document is laid out.
    int textHeight(const QString &html, int width, const QFont &font, bool *estimated) const;
    int mediaHeight(const CommentItem &item, int row, int captionWidthFromBox,
                    const QFont &font) const;

    QPixmap newRowPicture(const RowContext &c, QPainter **rowPainter) const;
    void drawCached(const RowContext &c, const std::function<void(QPainter *)> &draw) const;
    // Paints the bands of a tall row that lie in the viewport; drawStrip draws the content
    // of one band (its rectangle given, the painter clipped to it) and answers whether it
    // is complete, so that the band's picture may be kept.
    void drawBands(const RowContext &c,
                   const std::function<bool(QPainter *, const QRect &)> &drawStrip) const;
    bool drawLongText(const RowContext &c, QPainter *p, const QRect &strip) const;
    void onLaidOut();
    // Whether the row being measured may be laid out now (else it gets an estimate).
    bool mayMeasure() const;
    bool isNear(int row) const;
    // Measures the rows that have an estimate again.
    void remeasure();
    // Measures far rows for one short turn, the nearest first.
    void measureSome();
    void scheduleMeasuring(const QStyleOptionViewItem &option) const;
    // The list is laid out again soon (a painted row's height was not the laid-out one).
    void scheduleRelayout() const;
    void watchModel(const QAbstractItemModel *model) const;
    void paintHeader(const RowContext &c) const;
    void paintText(const RowContext &c) const;
    void paintImage(const RowContext &c) const;
    void paintVideo(const RowContext &c) const;
    void paintVoice(const RowContext &c) const;
    void paintNotice(const RowContext &c, bool edited) const;
    void paintBottom(const RowContext &c) const;
    void paintTop(const RowContext &c) const;
    void paintSeparator(const RowContext &c) const;
    void paintCommon(const RowContext &c) const;
    void placeComposer(const RowContext &c) const;

    QWidget *ensureVideoPlayer(const RowContext &c, const QRect &box) const;
    QWidget *ensureVoicePlayer(const RowContext &c) const;
    void relayStartedPlaying(CommentAudioLabel *from) const;
    // The row's picture from the image cache: the file's preview, or one requested over
    // https (http to loopback); null while it is fetched.
    QPixmap requestPreview(CommentFile *file, const QSize &box, int corners, double ratio) const;

    // Persistent: a rebuild of the rows leaves no row hovered.
    QPersistentModelIndex m_hoverIndex;
    bool m_hoverReply = false;
    bool m_hoverStar = false;
    bool m_hoverContent = false;
    bool m_hoverLink = false;
    mutable QHash<int, QWidget *> m_players;
    mutable QHash<int, int> m_sizeCache;
    mutable CommentPictureCache m_pictures;
    CommentDocumentLayouts *m_layouts = nullptr;
    // Rows measured by an estimate, to be measured between events.
    mutable QSet<int> m_estimated;
    // Rows of long texts whose estimate stands until their document is laid out.
    mutable QSet<int> m_waiting;
    mutable bool m_estimating = false;
    // Whole size hints: of measured rows (not the first two and last two, whose spacing
    // depends on the row count) and estimates of the others.
    mutable QHash<int, int> m_hints;
    mutable QHash<int, int> m_estimateHints;
    // Every row measured is laid out (far rows between events, a row being painted).
    mutable bool m_measureAll = false;
    // The row sizeHint measures and the row count.
    mutable int m_measuring = -1;
    mutable int m_rowCount = 0;
    int m_visibleFirst = -1;
    int m_visibleLast = -1;
    mutable bool m_measureScheduled = false;
    mutable bool m_relayoutScheduled = false;
    mutable bool m_heightsChanged = false;
    mutable QElapsedTimer m_sinceRelayout;
    // Near rows were first measured in this turn of the event loop then.
    mutable QElapsedTimer m_nearTurn;
    mutable std::unique_ptr<QStyleOptionViewItem> m_measureOption;
    mutable QPointer<const QAbstractItemModel> m_model;
    mutable QMetaObject::Connection m_modelInserts;
    mutable QMetaObject::Connection m_modelRemovals;
    mutable QMetaObject::Connection m_modelRemakes;
    mutable QHash<int, LinkRects> m_linkRects;
    mutable std::unique_ptr<CommentAudioLabel> m_measureVoice;
    // Hands the memory of dropped pictures back to the system, at most every 400 ms while
    // pictures are dropped.
    QTimer *m_giveBack = nullptr;
};
