#pragma once

#include <QPixmap>
#include <QTextBrowser>

#include <functional>

// A read-only rich-text view without scroll bars whose height follows its document.
// Links never navigate inside it: openable ones go to the desktop. Its document reads
// no local file; remote pictures, when turned on, come through the picture cache.
class TextBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit TextBrowser(QWidget *parent = nullptr);

    void setLoadRemoteImages();
    bool loadsRemoteImages() const { return m_loadRemoteImages; }
    int documentHeight();
    QSize sizeHint() const override;
    QVariant loadResource(int type, const QUrl &url) override;

signals:
    void blockHeightChanged(int blockNumber, int newHeight);

protected:
    void timerEvent(QTimerEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QVariant refused(int type);
    void onPictureReady(const QUrl &url, const QPixmap &pixmap);
    // The picture cache's answer for url: the cached picture, or a null one while it is
    // fetched; ready then runs on this browser's behalf only while it lives.
    QPixmap requestPicture(const QString &url, std::function<void(const QPixmap &)> ready);
    bool isPictureQueued(const QString &url) const;

    bool m_loadRemoteImages = false;
};
