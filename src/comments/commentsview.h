#pragma once

#include "comments/commentselection.h"

#include <QListView>
#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QTimer;

// The list of a ticket's comments. Text selects across rows with the mouse as in one
// document (a quick second press selects everything) and copies with the Copy key or
// the menu entry "Copy selected text". While the wheel turns, the painter skips hover
// effects.
class CommentsView : public QListView
{
    Q_OBJECT
public:
    static constexpr int wheelQuietMs = 500;
    // A second press this soon after the first selects everything.
    static constexpr int quickPressMinMs = 6;
    static constexpr int quickPressMaxMs = 349;

    explicit CommentsView(QWidget *parent = nullptr);

    void resetSelection();

    bool isSelecting() const { return m_selecting; }
    bool isSelectionFinished() const { return m_selectionFinished; }
    QPoint selectionStart() const { return m_selectionStart; }
    QPoint selectionEnd() const { return m_selectionEnd; }
    int firstSelectedRow() const { return qMin(m_startRow, m_endRow); }
    int lastSelectedRow() const { return qMax(m_startRow, m_endRow); }
    CommentSelection::Texts &selectionTexts() { return m_selectionTexts; }
    bool isWheelScrolling() const { return m_wheelScrolling; }
    QString selectedText() const { return m_selectedText; }
    QAction *copyAction() const { return m_copyAction; }
    QTimer *wheelTimer() const { return m_wheelTimer; }
    // The comment column, in viewport coordinates.
    QRect commentColumn() const;

    // Milliseconds on a monotonic clock; tests replace it.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Collects the selected text of one row (laying it out when it was never painted);
    // by default a text row's bubble, as the row painter draws it.
    using RowCollector = std::function<void(int row, CommentSelection::Texts *texts)>;
    void setRowCollector(RowCollector collector) { m_rowCollector = std::move(collector); }

    void setModel(QAbstractItemModel *model) override;
    // Every layout keeps the rows on screen where they were (a list shown at its end
    // stays at its end), whatever rows above them grew, shrank or came in.
    void doItemsLayout() override;
    void relayoutKeepingPosition();

    // The text the copy puts on the clipboard: every row of the selection.
    QString textForCopy();
    // The texts of the rows in order, joined as one document. A row that carries on the
    // block of the row above (continues(row)) is joined to it with nothing added.
    static QString joined(const QStringList &texts,
                          const std::function<bool(int row)> &continues = {});

public slots:
    void copySelection();

signals:
    // The rows were laid out again (rows came, went or changed height) or the view was
    // resized: what floats over the rows is placed again.
    void laidOut();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

protected slots:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    // Where the list is scrolled: at its end, or the row at the top and its offset.
    struct Position
    {
        bool valid = false;
        bool atEnd = false;
        int row = -1;
        int top = 0;
    };
    Position position() const;
    void restorePosition(const Position &p);

    void collectTextRow(int row, CommentSelection::Texts *texts) const;
    // A pointing hand over the row painter's buttons, media and links.
    void updatePointerShape();
    void showMenu(const QPoint &pos);
    bool isReadRowAt(const QPoint &pos, bool *noRow) const;
    int rowAt(const QPoint &pos) const;
    int scroll() const;
    // Whether the row carries on the block of the row above.
    bool continuesAbove(int row) const;

    bool m_selecting = false;
    bool m_selectionFinished = true;
    QPoint m_selectionStart;
    QPoint m_selectionEnd;
    CommentSelection::Texts m_selectionTexts;
    QAction *m_copyAction = nullptr;
    QString m_selectedText;
    bool m_selectAll = false;
    bool m_wheelScrolling = false;
    QTimer *m_wheelTimer = nullptr;
    bool m_mouseDown = false;
    int m_startRow = -1;
    int m_endRow = -1;
    qint64 m_lastSinglePress = -1;
    Clock m_clock;
    RowCollector m_rowCollector;
    Position m_beforeInsert;
    bool m_restoring = false;
    QMetaObject::Connection m_aboutToInsert;
};
