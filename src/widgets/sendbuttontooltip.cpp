#include "widgets/sendbuttontooltip.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "settings/settings.h"
#include "widgets/clickablelabel.h"
#include "widgets/tooltipwidget.h"

#include <QCursor>
#include <QEvent>
#include <QFontInfo>
#include <QVBoxLayout>
#include <QtMath>

static const QKeySequence &enterSequence()
{
    static const QKeySequence seq = QKeySequence::fromString(QStringLiteral("Enter"));
    return seq;
}

static const QKeySequence &ctrlEnterSequence()
{
    static const QKeySequence seq = QKeySequence::fromString(QStringLiteral("Ctrl+Enter"));
    return seq;
}

QColor SendButtonToolTip::accentColor()
{
    return QColor(0xbc, 0x30, 0x28);
}

SendButtonToolTip::SendButtonToolTip(QWidget *page, QWidget *button, QObject *owner)
    : QObject(owner), m_page(page), m_button(button), m_card(new ToolTipWidget(button, page)),
      m_enter(new ClickableLabel), m_ctrlEnter(new ClickableLabel)
{
    m_card->hide();
    m_card->setObjectName(QStringLiteral("sendButtonToolTip"));

    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_enter);
    layout->addWidget(m_ctrlEnter);

    QFont font = m_enter->font();
    // A font given in points has no pixel size of its own.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    font.setPixelSize(qMax(1, qRound(0.8 * pixels)));

    const auto setUp = [&](ClickableLabel *label, const char *text,
                           void (SendButtonToolTip::*slot)()) {
        label->setFont(font);
        label->setText(tr(text));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setContentsMargins(uiMetric(16), uiMetric(9), uiMetric(16), uiMetric(9));
        label->setHoverTextColor(accentColor());
        connect(label, &ClickableLabel::clicked, this, slot);
    };
    setUp(m_enter, QT_TR_NOOP("SEND BY ENTER"), &SendButtonToolTip::onSendByEnterClicked);
    setUp(m_ctrlEnter, QT_TR_NOOP("SEND BY CTRL+ENTER"),
          &SendButtonToolTip::onSendByCtrlEnterClicked);

    m_keySequence = Globals::instance()->settings()->sendCommentKeySequence();
    updateActiveSelection();
}

SendButtonToolTip::~SendButtonToolTip()
{
    m_card->deleteLater();
}

void SendButtonToolTip::updateActiveSelection()
{
    m_enter->setTextColor(m_keySequence == enterSequence() ? accentColor() : QColor(Qt::black));
    m_ctrlEnter->setTextColor(m_keySequence == ctrlEnterSequence() ? accentColor()
                                                                   : QColor(Qt::black));
}

void SendButtonToolTip::onSendByEnterClicked()
{
    choose(enterSequence());
}

void SendButtonToolTip::onSendByCtrlEnterClicked()
{
    choose(ctrlEnterSequence());
}

void SendButtonToolTip::choose(const QKeySequence &sequence)
{
    m_keySequence = sequence;
    QObject *editor = Globals::instance()->commentEditor();
    // The editor stores the key itself; without one the choice still reaches the settings.
    if (!editor ||
        !QMetaObject::invokeMethod(editor, "setSendActionKeySequence", Qt::DirectConnection,
                                   Q_ARG(QKeySequence, sequence))) {
        Settings *settings = Globals::instance()->settings();
        settings->setSendCommentKeySequence(sequence);
        settings->save();
    }
    updateActiveSelection();
}

bool SendButtonToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Leave) {
        const QPoint inCard = m_card->mapFromGlobal(QCursor::pos());
        if (!QRect(0, 0, m_card->width(), m_card->height()).contains(inCard))
            m_card->hide();
        return false;
    }
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        m_enter->adjustSize();
        m_ctrlEnter->adjustSize();
        m_card->adjustSize();
        const QPoint topLeft(m_button->width() - m_card->width(),
                             uiMetric(5) - m_card->height() + 1);
        m_card->move(m_page->mapFromGlobal(m_button->mapToGlobal(topLeft)));
        m_card->show();
        m_card->raise();
        return true;
    }
    return false;
}
