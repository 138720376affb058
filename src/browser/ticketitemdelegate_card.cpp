// Rendering one ticket card into a picture.
#include "browser/ticketitemdelegate.h"

#include "app/globals.h"
#include "app/texthelpers.h"
#include "app/uimetrics.h"
#include "model/entitycollection.h"
#include "model/ticket.h"
#include "settings/settings.h"
#include "widgets/pixmaputils.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const QColor kBlue(0x34, 0x76, 0xd4);
const QColor kBadge(0xc4, 0x45, 0x12);
const QColor kHighlight(0xfe, 0xff, 0xb2);

int m(int n)
{
    return uiMetric(n);
}

QLabel *label(const QString &text, Qt::TextFormat format = Qt::RichText)
{
    auto *l = new QLabel;
    l->setTextFormat(format);
    l->setText(text);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return l;
}

QLabel *coloured(QLabel *l, const QColor &colour)
{
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, colour);
    l->setPalette(palette);
    return l;
}

QLabel *iconLabel(const QPixmap &icon)
{
    auto *l = new QLabel;
    l->setPixmap(icon);
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    l->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return l;
}

QString searchMarked(const QString &html, const QString &searchText)
{
    return searchText.isEmpty() ? html : highlightSearchWords(html, searchText, kHighlight, -1);
}

const QPixmap &bugMark()
{
    static const QPixmap bug = QPixmap(QStringLiteral(":/assets/images/bug90degreeV1.png"))
                                   .scaledToWidth(m(30), Qt::SmoothTransformation);
    return bug;
}
} // namespace

QPixmap TicketItemDelegate::thumbnailBox(Ticket *ticket, double ratio) const
{
    const QSize box(16 * m_descriptionHeightLimit / 9, m_descriptionHeightLimit);
    QSize size(qRound(ticket->thumbSize().width() / ratio),
               qRound(ticket->thumbSize().height() / ratio));
    if (box.width() < size.width() || box.height() < size.height()) {
        const QSize inside = size.scaled(box, Qt::KeepAspectRatio);
        const bool nearWidth = qAbs(inside.width() - box.width()) < box.width() / 10.0;
        const bool nearHeight = qAbs(inside.height() - box.height()) < box.height() / 10.0;
        size = inside != box && (nearWidth || nearHeight)
                   ? size.scaled(box, Qt::KeepAspectRatioByExpanding)
                   : inside;
    }
    QPixmap canvas(qRound(box.width() * ratio), qRound(box.height() * ratio));
    canvas.fill(Qt::black);
    {
        // The picture is scaled while drawn into the box, so an extreme shape never
        // allocates more than the box itself.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect target(
            QPoint(qRound(((box.width() - 1) / 2 - (size.width() - 1) / 2) * ratio),
                   qRound(((box.height() - 1) / 2 - (size.height() - 1) / 2) * ratio)),
            QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
        const QPixmap thumb = ticket->thumb();
        if (thumb.isNull())
            painter.fillRect(target, QColor(0xf4, 0xf4, 0xf4));
        else
            painter.drawPixmap(target, thumb);
    }
    canvas.setDevicePixelRatio(ratio);
    return PixmapUtils::roundedRectPixmap(canvas, box, m(1) + m(4), Qt::transparent, 1, ratio);
}

QPixmap TicketItemDelegate::renderCard(Ticket *ticket, const QString &searchText, int rowHeight,
                                       bool hover, double ratio) const
{
    ++m_renderCount;
    const int width = rowWidth();
    QImage image(qRound((width + m(100)) * ratio), qRound(rowHeight * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const CardRects rects = cardRects(QRect(m(100) / 2, 0, width, rowHeight));
    const QRect &card = rects.card;
    const int radius = m(4) - m(1);
    painter.setPen(QColor(0xce, 0xce, 0xce));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card, radius, radius);

    QColor fill = Qt::white;
    if (ticket->id() == Globals::instance()->tickets()->currentId())
        fill = QApplication::palette().color(QPalette::Current, QPalette::Highlight);
    else if (hover)
        fill = QColor(0xec, 0xec, 0xec);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(PixmapUtils::roundedPath(rects.upper, radius, 1 | 2));
    painter.drawPath(PixmapUtils::roundedPath(rects.lower, radius, 4 | 8));

    if (ticket->idAssignedUser() >= 0) {
        const int barWidth = m(3) + 1;
        painter.setBrush(kBlue);
        painter.drawRoundedRect(
            QRectF(card.left() + m(4), card.top() + m(3), barWidth, card.height() - 2 * m(3)),
            barWidth / 2.0, barWidth / 2.0);
    }

    // Every text from the service is escaped before it joins the markup.
    const QString name = ticket->name().toHtmlEscaped();
    const QString tag = ticket->tag1().toHtmlEscaped();
    QWidget content;
    content.setContentsMargins(0, 0, 0, 0);
    content.setFixedSize(card.width() - 2 * m(20), card.height());
    auto *column = new QVBoxLayout(&content);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto *title = new QHBoxLayout;
    title->setSpacing(m(6));
    title->setContentsMargins(0, 0, 0, 0);
    const QString dot = tag.isEmpty() && name.isEmpty() ? QString() : QStringLiteral(".");
    title->addWidget(label(searchMarked(
        QStringLiteral("<b>%1%2</b>").arg(QString::number(ticket->number()), dot), searchText)));
    if (!tag.isEmpty()) {
        title->addWidget(label(QStringLiteral("<b>%1</b>").arg(tag)));
        if (!name.isEmpty())
            title->addWidget(coloured(label(QStringLiteral(">"), Qt::PlainText), Qt::gray));
    }
    if (!name.isEmpty())
        title->addWidget(label(searchMarked(QStringLiteral("<b>%1</b>").arg(name), searchText)));
    title->addStretch();
    int priority = ticket->priorityIndex();
    if (priority < 1) {
        qWarning() << QStringLiteral("something is off with ticket %1 priority... %2")
                          .arg(ticket->number())
                          .arg(priority);
        priority = 1;
    }
    auto *priorityBox = new QVBoxLayout;
    priorityBox->setContentsMargins(0, 0, 0, 0);
    priorityBox->addSpacing(Settings::savedScaleFactor() == 125 ? m(2) : m(2) - 1);
    QLabel *priorityIcon = iconLabel(
        PixmapUtils::svgIcon(QStringLiteral(":/assets/images/priorities/%1.svg").arg(priority),
                             QSize(-1, m(12)), 0, ratio));
    priorityIcon->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    priorityBox->addWidget(priorityIcon);
    title->addLayout(priorityBox);
    title->addSpacing(m(3));

    auto *middle = new QHBoxLayout;
    middle->setSpacing(m(25));
    middle->setContentsMargins(0, 0, 0, 0);
    int textWidth = content.width();
    if (!ticket->thumbUrl().isEmpty()) {
        auto *thumb = new QLabel;
        const QPixmap box = thumbnailBox(ticket, ratio);
        thumb->setPixmap(box);
        thumb->setFixedSize(16 * m_descriptionHeightLimit / 9, m_descriptionHeightLimit);
        thumb->setAlignment(Qt::AlignCenter);
        thumb->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        middle->addWidget(thumb);
        textWidth -= thumb->width() + m(25);
    }
    auto *description = new QLabel;
    description->setTextFormat(Qt::RichText);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    description->setMaximumHeight(m_descriptionHeightLimit);
    int maxChars = -1;
    const QString text = ticket->description();
    if (!text.isEmpty()) {
        // Text without advance (zero-width characters) gives no estimate.
        const qint64 advance = description->fontMetrics().horizontalAdvance(text);
        if (advance > 0)
            maxChars = int(qMin<qint64>(qint64(textWidth) * 4 * text.size() / advance, INT_MAX));
    }
    description->setText(descriptionHtml(text, searchText, maxChars));
    middle->addWidget(description);

    auto *meta = new QHBoxLayout;
    meta->setSpacing(m(10));
    meta->setContentsMargins(0, 0, 0, 0);
    meta->addWidget(coloured(
        label(QStringLiteral("<i>%1 by %2</i>")
                  .arg(formatShortDate(ticket->dtaCreate()), ticket->authorName().toHtmlEscaped())),
        Qt::gray));
    meta->addStretch();
    if (!ticket->assigneeName().isEmpty()) {
        meta->addWidget(iconLabel(PixmapUtils::svgIcon(QStringLiteral(":/assets/images/tool.svg"),
                                                       QSize(m(12), m(12)), 0, ratio)),
                        0, Qt::AlignBottom);
        meta->addWidget(coloured(label(ticket->assigneeName(), Qt::PlainText), kBlue));
    }
    if (ticket->spentTime() > 0) {
        meta->addSpacing(m(40));
        meta->addWidget(iconLabel(PixmapUtils::svgIcon(
                            QStringLiteral(":/assets/images/clock-circular-outline.svg"),
                            QSize(m(12), m(12)), 0, ratio)),
                        0, Qt::AlignBottom);
        QLabel *spent = coloured(label(formatDuration(ticket->spentTime()), Qt::PlainText), kBlue);
        spent->setMinimumWidth(m_timeLabelSize.width());
        meta->addWidget(spent);
    }

    column->addSpacing(m(15));
    column->addLayout(title);
    column->addSpacing(m(15));
    column->addLayout(middle);
    column->addSpacing(m(15));
    column->addLayout(meta);
    column->addSpacing(m(15));
    column->activate();
    content.render(&painter, QPoint(card.left() + m(20), card.top()), QRegion(),
                   QWidget::DrawChildren);

    if (ticket->unreadEvents() > 0) {
        const QRect badge(card.topLeft(), QSize(m(24), m(18)));
        painter.setPen(kBadge);
        painter.setBrush(kBadge);
        painter.drawRoundedRect(badge, m(4), m(4));
        QFont font(QStringLiteral("Helvetica"));
        font.setPixelSize(m(11));
        font.setWeight(87);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, QString::number(ticket->unreadEvents()));
    }

    m_metaLineHeight = meta->sizeHint().height();

    if (ticket->isBug()) {
        const QPixmap &bug = bugMark();
        painter.drawPixmap(card.right() + 1 - bug.width(), card.top(), bug);
    }

    QLabel star(QString(QChar(ticket->isStarred() ? 0xE811 : 0xE814)));
    QFont starFont(QStringLiteral("fontello"));
    starFont.setPixelSize(m(20));
    starFont.setStyleStrategy(QFont::PreferAntialias);
    star.setFont(starFont);
    star.setStyleSheet(
        QStringLiteral("color: %1").arg(ticket->isStarred() ? "#c44512" : "#c8c9c9"));
    star.adjustSize();
    star.render(&painter, QPoint(card.right() + 1 + m(10), card.top() + m(3)), QRegion(),
                QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    return QPixmap::fromImage(image);
}
