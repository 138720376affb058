#include "widgets/messagewindow.h"

#include "app/uimetrics.h"
#include "widgets/clickablelabel.h"

#include <QHBoxLayout>
#include <QLabel>

MessageWindow::MessageWindow(const QString &message, QWidget *parent) : QFrame(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setFrameShape(QFrame::Box);
    setObjectName(QStringLiteral("MessageWindow"));
    setStyleSheet(QStringLiteral("#MessageWindow {background-color: white;\n"
                                 "                        border-radius: %1px;\n"
                                 "                    border: 1px solid #dddddd;}")
                      .arg(uiMetric(3)));

    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setText(message);
    m_message->setAlignment(Qt::AlignCenter);
    // Polished first: the window's style sheet would reset the margins when it polishes.
    m_message->ensurePolished();
    const int margin = uiMetric(200);
    m_message->setContentsMargins(margin, margin, margin, margin);

    m_close = new ClickableLabel(this);
    m_close->setIconFontSize(defaultIconFontSize);
    m_close->setFixedSize(iconButtonSize, iconButtonSize);
    m_close->setText(QString(QChar(0xF00D)));

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_close, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_message);

    connect(m_close, &ClickableLabel::clicked, this, &QWidget::close);
}
