#include "capture_frame/recordintervalbutton.h"

#include "app/globals.h"
#include "capture_frame/recordbutton.h"
#include "settings/settings.h"

#include <QPainter>

namespace {

const QStringList &choices()
{
    static const QStringList texts{QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("3")};
    return texts;
}

const char *const roundStyle =
    " QPushButton {background-color: %1; color: %2; border-radius: %5px; border-width: 0px; "
    "border-color: transparent; padding-top: 0px; padding-bottom: 0px ; padding-left: 0px; "
    "padding-right: 0px; } :hover {background-color: %3; color: %4; border-radius: %5px;} "
    ":checked { background-color: %3; color: %4; border-radius: %5px;} ";

} // namespace

RecordIntervalButton::RecordIntervalButton(QWidget *parent)
    : QPushButton(parent), m_hint(QStringLiteral("Set Countdown"))
{
    applyRoundLook(this);
    connect(this, &QPushButton::clicked, this, &RecordIntervalButton::onClicked);
}

void RecordIntervalButton::applyRoundLook(QPushButton *button)
{
    RecordButton::applyLook(button, QString::fromLatin1(roundStyle));
    QFont f = button->font();
    f.setFamily(QStringLiteral("Arial"));
    f.setWeight(QFont::Bold);
    f.setPixelSize(qMax(1, int(button->height() * 0.265)));
    button->setFont(f);
}

QRect RecordIntervalButton::paintedSquare(const QSize &size)
{
    const int side = int(size.height() * 0.7);
    return QRect((size.width() - 1) / 2 - (side - 1) / 2, (size.height() - 1) / 2 - (side - 1) / 2,
                 side, side);
}

QString RecordIntervalButton::currentText() const
{
    return choices().value(m_index);
}

void RecordIntervalButton::onClicked()
{
    m_index = (m_index + 1) % choices().size();
    emit interval(currentText().toDouble());
    Settings *settings = Globals::instance()->settings();
    settings->setSkipVideoTimer(m_index);
    settings->save();
    update();
}

void RecordIntervalButton::loadSavedInterval()
{
    Settings *settings = Globals::instance()->settings();
    int v = settings->skipVideoTimer();
    if (v == 0)
        return;
    // A stored index out of the choices, negative or too large, starts over at 0.
    if (v < 0 || v >= choices().size()) {
        settings->setSkipVideoTimer(0);
        settings->save();
        v = 0;
    }
    m_index = v;
    emit interval(currentText().toDouble());
    update();
}

void RecordIntervalButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect square = paintedSquare(size());
    painter.setPen(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(square);
    painter.setFont(font());
    painter.drawText(square, Qt::AlignCenter, currentText());
}
