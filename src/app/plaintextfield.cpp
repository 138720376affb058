#include "app/plaintextfield.h"

#include <QMimeData>

PlainTextField::PlainTextField(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
}

bool PlainTextField::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void PlainTextField::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    textCursor().insertText(source->text());
}

// An empty answer, not a null one: on a null answer the document reads local files itself.
QVariant PlainTextField::loadResource(int, const QUrl &)
{
    return QVariant(QByteArray(""));
}
