#include "widgets/comboboxlook.h"

#include "app/uimetrics.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace ComboBoxLook {

void setUp(QFrame *box, QLabel *icon, QLabel *text, Qt::Alignment iconAlignment)
{
    icon->setStyleSheet(QStringLiteral("background: none;"));
    text->setStyleSheet(QStringLiteral("background: none;"));
    text->setTextFormat(Qt::PlainText);
    box->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    text->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    icon->setAlignment(iconAlignment);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    box->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->setContentsMargins(0, 0, 0, 0);
    box->setFrameStyle(QFrame::Box);
    box->setCursor(Qt::PointingHandCursor);
}

void fitLongest(QLabel *text, const QStringList &texts)
{
    QString longest;
    for (const QString &t : texts) {
        if (t.size() > longest.size())
            longest = t;
    }
    text->setMinimumWidth(text->fontMetrics().horizontalAdvance(longest) + uiMetric(4));
}

int textPixelSize(const QLabel *text)
{
    // The application font is set in pixels; a point-sized font still has a pixel size.
    const int set = text->font().pixelSize();
    return set > 0 ? set : QFontInfo(text->font()).pixelSize();
}

void setIcon(const QWidget *box, QLabel *icon, const QLabel *text, const QPixmap &pixmap)
{
    if (pixmap.isNull()) {
        icon->setPixmap(pixmap);
        icon->hide();
        return;
    }
    const qreal ratio = box->devicePixelRatioF();
    QPixmap scaled =
        pixmap.scaledToHeight(qMax(1, int(textPixelSize(text) * ratio)), Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    icon->setPixmap(scaled);
    icon->show();
}

void fitMargins(QFrame *box)
{
    const int side = box->height() / 2;
    box->setContentsMargins(side, uiMetric(3), side, uiMetric(3));
}

QPoint dropPoint(const QWidget *box)
{
    return box->mapToGlobal(QPoint(0, box->height() - 1)) + QPoint(0, uiMetric(1));
}

} // namespace ComboBoxLook
