#pragma once

#include <QHash>
#include <QObject>
#include <QTextObjectInterface>

class QAbstractScrollArea;
class QWidget;

// Lays out the attachment objects of the comment input: each takes its chip's size in
// the text, and at painting time the chip is moved onto its object. It also remembers
// where each chip's object stands in the text.
class AttachDocumentObject : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Marks a chip whose object the input saw deleted.
    static constexpr int removedPosition = -5;

    // The input is the parent; its scroll offset is taken off the object's place.
    explicit AttachDocumentObject(QAbstractScrollArea *input);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    // Chip to the document position of its object, as last laid out or drawn.
    QHash<QWidget *, int> &positions() { return m_positions; }
    const QHash<QWidget *, int> &positions() const { return m_positions; }
    // True when some chip's object was last seen at the position.
    bool isStoredPosition(int position) const;

private:
    QAbstractScrollArea *m_input;
    QHash<QWidget *, int> m_positions;
};
