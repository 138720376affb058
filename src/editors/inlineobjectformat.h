#pragma once

#include <QList>
#include <QPointer>
#include <QTextFormat>
#include <QWidget>

class QTextDocument;

// The custom objects of the comment input's text: an attachment object (the place of
// an inline picture or video, shown by its chip widget) and a separator line. Each is
// an object replacement character whose character format names its type.
namespace InlineObjectFormat {

constexpr int AttachmentObjectType = QTextFormat::UserObject + 3999;
constexpr int LineObjectType = QTextFormat::UserObject + 4999;
// On an attachment object: a guarded pointer to the chip ("QPointer<QWidget>").
constexpr int ObjectWidgetProperty = 1;
// On a separator line object: lineMark.
constexpr int LineMarkProperty = 2;
constexpr int lineMark = 95;

QTextCharFormat attachmentObjectFormat(QWidget *widget);
QTextCharFormat lineObjectFormat();
// The chip named by a format; null when the format holds none or it is gone.
QPointer<QWidget> objectWidget(const QTextFormat &format);
bool isLineObject(const QTextFormat &format);

struct Placed
{
    int position;
    QPointer<QWidget> widget;
};
// Every attachment object of the document in text order, with its chip (null when the
// format names none or the chip is gone).
QList<Placed> attachmentObjects(const QTextDocument *document);
// The position of the widget's object, or -1 when it is not in the text.
int positionOf(const QTextDocument *document, const QWidget *widget);

} // namespace InlineObjectFormat
