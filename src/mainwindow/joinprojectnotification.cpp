#include "mainwindow/joinprojectnotification.h"

#include "app/uimetrics.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
QFrame *frame(const QString &name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::NoFrame);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

QString accessText()
{
    const QStringList items{"All tasks in the project",
                            "Chat",
                            "Tasks creation",
                            "Unlimited conversations",
                            "Push notifications",
                            "Instant messenger",
                            "Mouse and keyboard activity tracker"};
    QString html = QStringLiteral("<html><head><style> p.big {line-height: 0.8;} </style></head>"
                                  "<body><p class=big><b>You have access to:</b></p>");
    for (const QString &item : items)
        html += QStringLiteral("<p>&nbsp;&bull;&nbsp;%1</p>").arg(item);
    return html + QStringLiteral("</body></html>");
}
} // namespace

JoinProjectNotification::JoinProjectNotification(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("JoinProjectNotification"));
    setWindowTitle(QStringLiteral("Form"));
    resize(743, 622);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    QFrame *frame5 = frame(QStringLiteral("frame_5"), this);
    auto *horizontalLayout4 = new QHBoxLayout(frame5);
    horizontalLayout4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout4->setSpacing(0);
    horizontalLayout4->setContentsMargins(0, 0, 0, 10);
    m_label = new QLabel(frame5);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setTextFormat(Qt::RichText);
    m_label->setStyleSheet(QStringLiteral("color:  #C44512;"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMargin(0);
    horizontalLayout4->addWidget(m_label);
    verticalLayout->addWidget(frame5);

    QFrame *frame1 = frame(QStringLiteral("frame"), this);
    frame1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *horizontalLayout = new QHBoxLayout(frame1);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(40, 0, 0, 0);
    m_labelUse = new QLabel(frame1);
    m_labelUse->setObjectName(QStringLiteral("labelUse"));
    QFont useFont = m_labelUse->font();
    useFont.setPointSize(11);
    useFont.setKerning(false);
    m_labelUse->setFont(useFont);
    m_labelUse->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_labelUse->setMargin(0);
    m_labelUse->setIndent(-1);
    m_labelUse->setScaledContents(false);
    m_labelUse->setTextFormat(Qt::RichText);
    horizontalLayout->addWidget(m_labelUse);
    verticalLayout->addWidget(frame1);

    verticalLayout->addItem(
        new QSpacerItem(uiMetric(20), uiMetric(30), QSizePolicy::Fixed, QSizePolicy::Fixed));

    QFrame *frame2 = frame(QStringLiteral("frame_2"), this);
    frame2->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    auto *verticalLayout2 = new QVBoxLayout(frame2);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout2->setSpacing(0);
    verticalLayout2->setContentsMargins(40, 0, 0, 0);
    m_buttonOk = new QPushButton(QStringLiteral("Okay"), frame2);
    m_buttonOk->setObjectName(QStringLiteral("buttonOk"));
    m_buttonOk->setCursor(Qt::PointingHandCursor);
    m_buttonOk->setFixedSize(uiMetric(135), uiMetric(42));
    m_buttonOk->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #c44512; color: white; border-radius: %1px;"
                       " border-width: 0px; border-color: transparent; padding: %2px %3px; }"
                       " QPushButton:hover { background-color: #d57b57; }"
                       " QPushButton:disabled { background-color: darkgrey; }")
            .arg(uiMetric(3))
            .arg(uiMetric(8))
            .arg(uiMetric(26)));
    verticalLayout2->addWidget(m_buttonOk);
    verticalLayout->addWidget(frame2);

    verticalLayout->addItem(
        new QSpacerItem(uiMetric(20), uiMetric(45), QSizePolicy::Fixed, QSizePolicy::Fixed));

    QFrame *frame3 = frame(QStringLiteral("frame_3"), this);
    QFont frameFont = frame3->font();
    frameFont.setBold(true);
    frameFont.setPointSize(12);
    frame3->setFont(frameFont);
    auto *horizontalLayout2 = new QHBoxLayout(frame3);
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->setSpacing(0);
    horizontalLayout2->setContentsMargins(40, 0, 0, 0);
    m_labelAccess = new QLabel(frame3);
    m_labelAccess->setObjectName(QStringLiteral("labelAccess"));
    m_labelAccess->setTextFormat(Qt::RichText);
    m_labelAccess->setText(accessText());
    horizontalLayout2->addWidget(m_labelAccess);
    verticalLayout->addWidget(frame3);

    QFont accessFont = m_labelUse->font();
    accessFont.setStyleStrategy(QFont::PreferQuality);
    accessFont.setHintingPreference(QFont::PreferFullHinting);
    accessFont.setPixelSize(uiMetric(16));
    m_labelAccess->setFont(accessFont);
    QFont headlineFont = accessFont;
    headlineFont.setPixelSize(uiMetric(20));
    m_label->setFont(headlineFont);

    m_labelUse->setText(
        QStringLiteral("<html><head><style> p.big {line-height: 1.5;} </style></head><body>"
                       "<p class=big>Use left menu icons to switch between projects<br>"
                       "Use briefcase <span style=\"font-family:'fontello'; color:#595959;\">"
                       "&nbsp; %1 &nbsp;</span> icon at the bottom of leftside menu to switch "
                       "between companies</p></body></html>")
            .arg(QChar(0xE863)));

    connect(m_buttonOk, &QPushButton::clicked, this, &JoinProjectNotification::clicked);
}

QString JoinProjectNotification::headline(const QStringList &projectNames,
                                          const QString &companyName)
{
    QStringList names;
    for (const QString &name : projectNames)
        names << name.toHtmlEscaped();
    return QStringLiteral("<html><head> <style> p.big {line-height: 1.2;} </style></head><body><p "
                          "class=big >You got access to <b> %1 </b> project%2 <br> owned by %3 "
                          "company</p></body></html>")
        .arg(names.join(QStringLiteral(", ")),
             projectNames.size() >= 2 ? QStringLiteral("s") : QString(),
             companyName.toHtmlEscaped());
}

void JoinProjectNotification::setProjects(const QStringList &projectNames,
                                          const QString &companyName)
{
    m_label->setText(headline(projectNames, companyName));
}
