#include "widgets/categorydialogconfirm.h"

#include "app/uimetrics.h"
#include "widgets/clickablelabel.h"
#include "widgets/eventfilters.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {
ClickableLabel *answerButton(const QString &text, QWidget *parent)
{
    auto *button = new ClickableLabel(parent);
    button->setText(text);
    const QColor blue(QStringLiteral("#2567c0"));
    button->setTextColor(blue);
    button->setHoverTextColor(blue);
    button->setBackgroundColor(Qt::white);
    button->setHoverBackgroundColor(Qt::white);
    QFont font = button->font();
    font.setWeight(75);
    button->setFont(font);
    return button;
}
} // namespace

CategoryDialogConfirm::CategoryDialogConfirm(int count, QWidget *parent, const QString &text)
    : CardOverlay(parent)
{
    m_frame->setObjectName(QStringLiteral("confirmFrame"));
    m_frame->setFixedWidth(uiMetric(400));
    m_frame->setStyleSheet(
        QStringLiteral("QFrame{ border-radius: %1px; padding: %1px; }"
                       "#confirmFrame{background: white; border: 1px solid gray;}")
            .arg(uiMetric(3)));
    auto *card = new QVBoxLayout(m_frame);
    card->setContentsMargins(uiMetric(20), uiMetric(25), uiMetric(20), uiMetric(20));
    card->setSpacing(uiMetric(25));

    QString message = text;
    if (message.isEmpty())
        message = count == 1 ? QStringLiteral("Delete a tag?")
                             : QStringLiteral("Delete %1 tags?").arg(count);
    m_message = new QLabel(m_frame);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setText(message);
    m_message->setWordWrap(true);
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral("background: white; border: 0px solid transparent;"));
    card->addWidget(m_message, 1, Qt::AlignCenter);

    auto *row = new QHBoxLayout;
    row->addStretch();
    m_no = answerButton(tr("NO"), m_frame);
    m_yes = answerButton(tr("YES"), m_frame);
    row->addWidget(m_no);
    row->addWidget(m_yes);
    card->addLayout(row);

    connect(m_yes, &ClickableLabel::clicked, this, &CategoryDialogConfirm::accepted);
    connect(m_no, &ClickableLabel::clicked, this, &QObject::deleteLater);
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
}
