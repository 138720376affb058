#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class ClickableLabel;
class Company;
#include <QLabel>

// The dark translucent frameless window that shows one picture or video over the whole
// screen under the mouse cursor, with the author (avatar, name, date) at the top left, a
// close button and, for media kept on the service, a download button at the top right.
class FullScreenDisplayBase : public QWidget
{
    Q_OBJECT
public:
    FullScreenDisplayBase(int userId, const QDateTime &date, QWidget *parent, int showDownload,
                          bool fullScreen);
    ~FullScreenDisplayBase() override;

    // The date in the header: moved by the local offset less the company's (minutes),
    // or by the local offset alone without a company, in a zone of the local offset.
    static QDateTime headerDate(const QDateTime &date, int localOffsetSeconds,
                                const Company *company);
    // The local time zone's current offset from UTC in seconds.
    static int localOffsetSeconds();
    // A file name offered by a save dialog: path separators, wildcards, quotes, angle
    // brackets, bars and control characters (line breaks) become "_".
    static QString suggestedFileName(const QString &name);

    QLabel *avatarLabel() const { return m_avatarLabel; }
    QLabel *nameLabel() const { return m_nameLabel; }
    ClickableLabel *closeButton() const { return m_closeButton; }
    ClickableLabel *downloadButton() const { return m_downloadButton; }

signals:
    void clicked();
    void downloadSig();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void onDownloadClicked();
    void setAvatarOnline();

private:
    void buildHeader();
    ClickableLabel *makeHeaderButton(const QString &glyph);
    void raiseLater(QWidget *widget);

    int m_showDownload = 0;
    int m_userId = -1;
    QLabel *m_avatarLabel = nullptr;
    QPointer<QLabel> m_nameLabel;
    ClickableLabel *m_closeButton = nullptr;
    ClickableLabel *m_downloadButton = nullptr;
    QDateTime m_date;
    int m_avatarSide = 0;
};
