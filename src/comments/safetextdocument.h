#pragma once

#include <QTextDocument>

// A text document for HTML written by others: it loads no resource at all (no local
// file, no style sheet, no picture); pictures come from the image cache instead.
class SafeTextDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit SafeTextDocument(QObject *parent = nullptr);
    explicit SafeTextDocument(const QString &html, QObject *parent = nullptr);

    // What such a document shows as plain text for the HTML.
    static QString visibleText(const QString &html);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
