#include "comments/safetextdocument.h"

SafeTextDocument::SafeTextDocument(QObject *parent) : QTextDocument(parent) {}

SafeTextDocument::SafeTextDocument(const QString &html, QObject *parent) : QTextDocument(parent)
{
    setHtml(html);
}

QString SafeTextDocument::visibleText(const QString &html)
{
    return SafeTextDocument(html).toPlainText();
}

QVariant SafeTextDocument::loadResource(int, const QUrl &)
{
    return {};
}
