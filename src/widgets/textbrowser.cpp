#include "widgets/textbrowser.h"

#include "widgets/linkpolicy.h"

#include <QImage>
#include <QScrollBar>
#include <QTextDocument>
#include <QtMath>

TextBrowser::TextBrowser(QWidget *parent) : QTextBrowser(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setEnabled(false);
    verticalScrollBar()->setEnabled(false);
    setWordWrapMode(QTextOption::WordWrap);
    // Links leave for the desktop browser, and only the allowed kinds.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this,
            [](const QUrl &url) { LinkPolicy::openLink(url); });
    document()->setDocumentMargin(0);
}

void TextBrowser::setLoadRemoteImages()
{
    m_loadRemoteImages = true;
}

int TextBrowser::documentHeight()
{
    document()->setPageSize(QSizeF(width(), -1));
    const QMargins margins = contentsMargins();
    // An empty document still lays out one empty line; it takes no room here.
    const int content = document()->isEmpty() ? 0 : qCeil(document()->size().height());
    return content + margins.top() + margins.bottom();
}

QSize TextBrowser::sizeHint() const
{
    return QSize(QTextBrowser::sizeHint().width(),
                 const_cast<TextBrowser *>(this)->documentHeight());
}

void TextBrowser::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    setFixedHeight(documentHeight());
}

void TextBrowser::timerEvent(QTimerEvent *) {}

QVariant TextBrowser::loadResource(int type, const QUrl &url)
{
    // Program resources are ours; nothing else of the disk is read for a document.
    if (url.scheme() == QLatin1String("qrc"))
        return QTextBrowser::loadResource(type, url);
    if (!m_loadRemoteImages || type != QTextDocument::ImageResource ||
        !LinkPolicy::isFetchablePicture(url))
        return refused(type);

    // A null answer is safe from here on: the document reads no file for these schemes.
    const QString key = url.toString();
    if (isPictureQueued(key))
        return QVariant();
    const QPixmap cached =
        requestPicture(key, [this, url](const QPixmap &pixmap) { onPictureReady(url, pixmap); });
    if (cached.isNull())
        return QVariant();
    return cached;
}

QVariant TextBrowser::refused(int type)
{
    // Not null: for a null answer the document would open the address as a local file.
    if (type == QTextDocument::ImageResource) {
        QImage nothing(1, 1, QImage::Format_ARGB32);
        nothing.fill(Qt::transparent);
        return nothing;
    }
    return QByteArray("");
}

void TextBrowser::onPictureReady(const QUrl &url, const QPixmap &pixmap)
{
    document()->addResource(QTextDocument::ImageResource, url, pixmap);
    // The image's size is known only now.
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}
