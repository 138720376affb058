#include "recording/waitsaved.h"

#include "app/uimetrics.h"

#include <QLabel>
#include <QProgressBar>

WaitSaved::WaitSaved(const QString &text, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *background = new QWidget(this);
    background->setStyleSheet(
        QStringLiteral("background-color: #80000000;  border-radius: %1px;").arg(2 * uiMetric(3)));

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar {border: 2px solid white;  text-align: center; color: white;}"
                       "QProgressBar:horizontal {border: 1px solid gray;  background: "
                       "transparent; }"
                       "QProgressBar::chunk:horizontal {background: %1;}")
            .arg(QStringLiteral("#386ab3")));

    auto *label = new QLabel(this);
    // The text holds a file name: never rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #f0f0f0; background: transparent; font-size: %1px;")
                             .arg(uiMetric(15)));

    const int width = qMax(uiMetric(250), label->sizeHint().width() + uiMetric(50));
    const int height = uiMetric(100);
    background->setFixedSize(width, height);
    setFixedSize(width, height);
    m_progress->setFixedWidth(width - uiMetric(20));
    label->setFixedWidth(width);

    const int barHeight = m_progress->sizeHint().height();
    const int labelHeight = label->sizeHint().height();
    const int barTop = (height - barHeight) / 2;
    m_progress->move((width - m_progress->width()) / 2, barTop + labelHeight / 2);
    label->move(0, barTop + uiMetric(2) - labelHeight / 2);
    label->show();
    m_progress->show();
}

void WaitSaved::setValue(int value)
{
    m_progress->setValue(value);
}

int WaitSaved::value() const
{
    return m_progress->value();
}
