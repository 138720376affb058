#include "gallery/fullscreendisplaybase.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "model/company.h"
#include "model/user.h"
#include "model/userscache.h"
#include "widgets/clickablelabel.h"
#include "widgets/pixmaputils.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStyleOption>
#include <QTimeZone>
#include <QTimer>

namespace {
const QColor timerColour(0x58, 0x9a, 0xe8);
const QColor onlineColour(0x23, 0x8e, 0x24);

// The user's circular avatar (initials without a picture) with the timer or online dot.
QPixmap avatarWithStatus(const User &user, const QSize &size)
{
    QPixmap picture =
        user.avatar().isNull()
            ? PixmapUtils::initialsLogo(user.name(), Qt::white, QColor(0xb2, 0x22, 0x22), size,
                                        false, 0, 0, QStringLiteral("Sans Serif"))
            : PixmapUtils::roundedLogo(user.avatar(), size, false);
    if (user.isTimerWorking())
        return PixmapUtils::onlineLogo(picture, size, timerColour);
    if (user.isOnline())
        return PixmapUtils::onlineLogo(picture, size, onlineColour);
    return picture;
}
} // namespace

FullScreenDisplayBase::FullScreenDisplayBase(int userId, const QDateTime &date, QWidget *parent,
                                             int showDownload, bool fullScreen)
    : QWidget(parent), m_showDownload(showDownload), m_userId(userId), m_date(date)
{
    setWindowFlag(Qt::Popup);
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("FullScreenDisplayBase { background-color: rgba(0, 0, 0, 220); "
                                 "border-radius: %1px }")
                      .arg(2 * uiMetric(3)));

    if (fullScreen) {
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            setGeometry(screen->geometry());
    }

    m_avatarSide = uiMetric(36);
    const int corner = qRound(m_avatarSide / 3.0);
    m_avatarLabel = new QLabel(this);
    m_avatarLabel->setFixedSize(m_avatarSide, m_avatarSide);
    m_avatarLabel->move(corner, corner);
    raiseLater(m_avatarLabel);

    buildHeader();

    m_closeButton = makeHeaderButton(QString(QChar(0xf00d)));
    connect(m_closeButton, &ClickableLabel::clicked, this, &QWidget::close);
    m_closeButton->move(width() - m_closeButton->width(), 0);
    if (m_showDownload) {
        m_downloadButton = makeHeaderButton(QString(QChar(0xf019)));
        connect(m_downloadButton, &ClickableLabel::clicked, this,
                &FullScreenDisplayBase::onDownloadClicked);
        m_downloadButton->move(width() - m_closeButton->width() - m_downloadButton->width(), 0);
    }

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    Globals::instance()->setFullScreenDisplay(this);
}

FullScreenDisplayBase::~FullScreenDisplayBase()
{
    if (Globals::instance()->fullScreenDisplay() == this)
        Globals::instance()->setFullScreenDisplay(nullptr);
}

ClickableLabel *FullScreenDisplayBase::makeHeaderButton(const QString &glyph)
{
    auto *button = new ClickableLabel(this);
    button->setText(glyph);
    button->setIconFontSize(uiMetric(20));
    button->setAlignment(Qt::AlignCenter);
    button->setFixedSize(uiMetric(50), uiMetric(50));
    button->setHoverBackgroundColor(QColor(100, 100, 100, 80));
    button->setHoverTextColor(Qt::white);
    button->setBackgroundColor(Qt::transparent);
    button->setTextColor(Qt::gray);
    raiseLater(button);
    return button;
}

void FullScreenDisplayBase::raiseLater(QWidget *widget)
{
    QTimer::singleShot(0, widget, &QWidget::raise);
}

void FullScreenDisplayBase::buildHeader()
{
    UsersCache *cache = Globals::instance()->usersCache();
    auto build = [this, cache] {
        User *user = cache->user(m_userId);
        if (!user || m_nameLabel)
            return;
        connect(user, &User::updated, this, &FullScreenDisplayBase::setAvatarOnline,
                Qt::UniqueConnection);
        setAvatarOnline();
        m_nameLabel = new QLabel(this);
        QFont font = m_nameLabel->font();
        font.setPixelSize(uiMetric(13));
        m_nameLabel->setFont(font);
        QString name = user->name();
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        const QDateTime shown =
            headerDate(m_date, localOffsetSeconds(), Globals::instance()->currentCompany());
        const QString when = QLocale(QLocale::English).toString(shown, "dd MMM yyyy H:mm");
        m_nameLabel->setTextFormat(Qt::RichText);
        m_nameLabel->setText(QStringLiteral("<html><b><font color=\"white\">%1</font></b><br>"
                                            "<font color=\"#cccccc\">%2</font></html>")
                                 .arg(name.toHtmlEscaped(), when.toHtmlEscaped()));
        m_nameLabel->adjustSize();
        const int corner = qRound(m_avatarSide / 3.0);
        m_nameLabel->move(corner + m_avatarSide - 1 + uiMetric(10), corner);
        m_nameLabel->show();
        raiseLater(m_nameLabel);
    };
    if (m_userId == -1)
        return;
    if (cache->contains(m_userId) && cache->user(m_userId)->isLoaded()) {
        build();
        return;
    }
    connect(cache, &UsersCache::cacheChanged, this, [this, cache, build](int id) {
        if (id == m_userId && cache->contains(id))
            build();
    });
    if (!cache->contains(m_userId))
        cache->addUser(m_userId);
}

void FullScreenDisplayBase::setAvatarOnline()
{
    UsersCache *cache = Globals::instance()->usersCache();
    if (m_userId == -1 || !cache->contains(m_userId))
        return;
    m_avatarLabel->setPixmap(
        avatarWithStatus(*cache->user(m_userId), QSize(m_avatarSide, m_avatarSide)));
}

QDateTime FullScreenDisplayBase::headerDate(const QDateTime &date, int localOffsetSeconds,
                                            const Company *company)
{
    const qint64 shift =
        company ? localOffsetSeconds - qint64(company->timezoneOffset()) * 60 : localOffsetSeconds;
    QDateTime shown = date.addSecs(shift);
    // Keep the clock time: only the zone's label changes.
    shown = QDateTime(shown.date(), shown.time(), QTimeZone(localOffsetSeconds));
    return shown;
}

int FullScreenDisplayBase::localOffsetSeconds()
{
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime asUtc = now;
    asUtc.setTimeSpec(Qt::UTC);
    return int(now.secsTo(asUtc));
}

QString FullScreenDisplayBase::suggestedFileName(const QString &name)
{
    static const QRegularExpression unsafe(QStringLiteral("[/:*?\"<>|\\x00-\\x1f\\x7f]"));
    QString out = name;
    return out.replace(unsafe, QStringLiteral("_"));
}

void FullScreenDisplayBase::onDownloadClicked()
{
    emit downloadSig();
}

void FullScreenDisplayBase::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void FullScreenDisplayBase::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit clicked();
    }
}
