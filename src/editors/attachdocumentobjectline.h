#pragma once

#include <QObject>
#include <QTextObjectInterface>

// Lays out and draws the separator line objects of the comment input: as wide as the
// document, twice the base font size high, a light grey line at half that height.
class AttachDocumentObjectLine : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit AttachDocumentObjectLine(QObject *parent = nullptr) : QObject(parent) {}

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;
};
