// The bar's form set-up on top of the Designer form: sizes, fonts, colours, shadow.
#include "taskbar/currenttaskbar.h"
#include "ui_currenttaskbar.h"

#include "app/constants.h"
#include "app/globals.h"
#include "app/texthelpers.h"
#include "app/uimetrics.h"
#include "model/project.h"
#include "tracking/task.h"
#include "widgets/cacheddropshadoweffect.h"
#include "widgets/fontello.h"
#include "widgets/pixmaputils.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <cmath>

namespace {

QString bugGlyph()
{
    return QString(QChar(ushort(Fontello::bugs & 0xFFFF)));
}

QString argb(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

} // namespace

void CurrentTaskBar::setUpAppearance()
{
    QFont numFont = ui->taskNumLabel->font();
    numFont.setFamily(QStringLiteral("Open Sans"));
    ui->taskNumLabel->setFont(numFont);
    ui->taskLabel->setFont(numFont);
    ui->taskLabel->adjustSize();
    ui->taskLabel->setElide(true);
    ui->taskLabel->setTextFormat(Qt::PlainText);

    ui->stackedWidget->setFixedWidth(contentWidth);
    ui->stackedWidget->setContentsMargins(0, 0, 0, 0);
    ui->projectLogoLabel->setFixedSize(uiMetric(32), uiMetric(32));
    ui->projectLogoLabel->setAlignment(Qt::AlignCenter);
    ui->pageTaskLayout->setContentsMargins(0, 0, 0, 0);
    ui->taskNumLabel->setMinimumWidth(uiMetric(80));
    ui->taskNumLabel->setContentsMargins(0, 0, 0, 0);
    ui->bugLabel->setMinimumWidth(uiMetric(80));
    ui->gridLayout->setContentsMargins(0, 9, 0, 9);

    const int s2 = QFontMetrics(ui->taskLabel->font()).horizontalAdvance(QStringLiteral("  "));
    ui->taskLabel->setContentsMargins(s2, 0, 0, 0);
    ui->noPageTimeToday->setContentsMargins(s2, 0, 0, 0);
    ui->taskTimeNameLabel->setContentsMargins(s2, 0, 0, 0);
    ui->timesHorizontalLayout->setContentsMargins(s2 + uiMetric(32), 0, 0, 0);

    ui->taskLabel->setBackgroundColor(Qt::transparent);
    ui->taskLabel->setClickable(true);
    ui->taskLabel->setHoverBackgroundColor(Qt::transparent);
    ui->taskLabel->setHoverTextColor(Qt::darkGray);
    ui->editNoteButton->setFixedWidth(uiMetric(40));
    ui->gridLayout->setHorizontalSpacing(uiMetric(10));
    ui->gridLayout->setVerticalSpacing(uiMetric(1));

    m_startButton->setCursor(Qt::PointingHandCursor);
    m_startButton->setStyleSheet(applicationStyleSheet);
    m_startButton->setText(QStringLiteral("Start working"));
    m_startButton->setFixedWidth(m_startButton->sizeHint().width());
    ui->notActiveButton->setStyleSheet(
        applicationStyleSheet +
        QStringLiteral("QPushButton:disabled { background: #d2e0ef; color: #f9f9f9;}"));
    ui->notActiveButton->setFixedWidth(m_startButton->sizeHint().width());

    ui->bugLabel->setClickable(true);
    QFont glyphFont = ui->bugLabel->font();
    glyphFont.setFamily(QStringLiteral("Fontello"));
    glyphFont.setPixelSize(int(std::lround(0.9 * QFontInfo(glyphFont).pixelSize())));
    ui->bugLabel->setFont(glyphFont);
    ui->bugLabel->setText(bugGlyph());
    ui->bugLabel->setContentsMargins(0, 0, 0, 0);
    ui->bugLabel->setCursor(Qt::PointingHandCursor);
    ui->bugLabel->setBackgroundColor(Qt::transparent);
    ui->bugLabel->setHoverBackgroundColor(Qt::transparent);
    ui->bugLabel->setToolTip(QStringLiteral("Click to track time as bug time"));

    ui->startButtonLayout->setSpacing(uiMetric(5));
    ui->startButtonLayout->addWidget(m_startButton);

    const int s1 = QFontMetrics(ui->taskNumLabel->font()).horizontalAdvance(QLatin1Char(' '));
    ui->horizontalLayout->setSpacing(s1);
    ui->timesHorizontalLayout->setSpacing(s1);

    QFont noteFont = ui->taskEdit->font();
    noteFont.setPixelSize(uiMetric(14));
    const int noteHeight = int(QFontMetrics(noteFont).height() * 1.3);
    ui->taskEdit->setFixedHeight(noteHeight);
    ui->taskEdit->setFont(noteFont);
    ui->editNoteButton->setFixedHeight(noteHeight);
    ui->editNoteButton->setFont(noteFont);
    ui->editNoteButton->setCursor(Qt::PointingHandCursor);

    ui->noTasksLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->noTasksLabel->setText(tr("Select a ticket to start the work"));
    ui->taskTimeNameLabel->setText(tr("Task time:"));
    ui->taskNumLabel->clear();
    ui->taskNumLabel->setBackgroundColor(Qt::transparent);
    ui->taskNumLabel->setHoverBackgroundColor(Qt::transparent);
    ui->taskTimeLabel->setText(formatDuration(0));
    ui->bugTimeLabel->setText(formatDuration(0));

    initFonts();
    createShadow();
}

void CurrentTaskBar::initFonts()
{
    ui->timesHorizontalLayout->setSpacing(uiMetric(6));
    QFont small = font();
    small.setPixelSize(int(std::lround(0.9 * QFontInfo(small).pixelSize())));
    QFont strong = small;
    strong.setWeight(60);
    ui->taskTimeNameLabel->setFont(small);
    for (QLabel *label :
         {ui->taskTimeLabel, ui->bugTimeLabel, ui->slashLabel, ui->noPageTimeTodayLabel,
          ui->noPageTimeToday, ui->noPageSlash2Label, ui->noPageBugToday})
        label->setFont(strong);
}

void CurrentTaskBar::createShadow()
{
    m_shadow = new QFrame(this);
    m_shadow->setFrameShape(QFrame::VLine);
    m_shadow->setFixedWidth(uiMetric(5));
    // Taken once: a bar that grows later keeps the shorter shadow.
    m_shadow->setFixedHeight(height() + uiMetric(50));
    m_shadow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    m_shadow->setLineWidth(uiMetric(5));
    // Kept: the list scrolling beside the bar repaints it at every step.
    auto *effect = new CachedDropShadowEffect(this);
    effect->setOffset(0, 0);
    effect->setColor(QColor(0, 0, 0, 80));
    effect->setBlurRadius(uiMetric(7));
    m_shadow->setGraphicsEffect(effect);
    m_shadow->move(-(m_shadow->width() - 1) - uiMetric(2), 0);
}

void CurrentTaskBar::updateColors()
{
    const bool tracking = m_isTracking;
    const QColor background = tracking ? QColor(0x16, 0x60, 0xa1) : QColor(Qt::white);
    const QColor text = tracking ? QColor(Qt::white) : QColor(Qt::black);
    // A style sheet set again, even unchanged, styles the widget and all inside it anew:
    // only a changed one is set.
    const auto sheet = [](QWidget *widget, const QString &wanted) {
        if (widget->styleSheet() != wanted)
            widget->setStyleSheet(wanted);
    };
    sheet(
        this,
        QStringLiteral("QWidget { background: %1; color: %2; }").arg(argb(background), argb(text)));

    sheet(ui->editNoteButton,
          QStringLiteral("QPushButton { padding: 0px; background-color: white; color: black; "
                         "border-color: %2; border-width: %1px; border-style: solid; }"
                         "QPushButton::hover { background-color: white; color: black; "
                         "border-color: %2; border-width: %1px; }")
              .arg(uiMetric(1))
              .arg(QColor(0xde, 0xde, 0xde).name()));
    const QString editSheet =
        QStringLiteral("QuickLineEdit { color: black; background-color: white; }") +
        applicationStyleSheet;
    if (ui->taskEdit->styleSheet() != editSheet)
        ui->taskEdit->applyStyleSheet(editSheet);
    ui->gridWidget->setBackgroundColor(Qt::transparent);
    ui->gridWidget->setClickable(false);
    ui->taskLabel->setTextColor(tracking ? Qt::white : Qt::black);

    QColor bugColor;
    if (m_task && m_task->isBug())
        bugColor = tracking ? QColor(Qt::white) : QColor(0xc4, 0x45, 0x12);
    else
        bugColor = tracking ? QColor(0x63, 0x9b, 0xd1) : QColor(Qt::lightGray);
    ui->bugLabel->setTextColor(bugColor);
    ui->bugLabel->setHoverTextColor(tracking ? Qt::white : Qt::black);

    const QString times =
        tracking ? QStringLiteral("color: #a0d0fd") : QStringLiteral("color: #808080");
    sheet(ui->noPageBugToday, QStringLiteral("color: #d99f8f;"));
    sheet(ui->bugTimeLabel,
          tracking ? QStringLiteral("color: #a0d0fd") : QStringLiteral("color: #d99f8f"));
    sheet(ui->taskTimeLabel, times);
    sheet(ui->taskTimeNameLabel, times);
    sheet(ui->slashLabel, times);
    for (QLabel *label : {ui->noPageTimeTodayLabel, ui->noPageTimeToday, ui->noPageSlash2Label})
        sheet(label, QStringLiteral("color: #808080;"));
    sheet(ui->noTasksLabel, QStringLiteral("color: #565656;"));

    if (tracking) {
        const QColor red(0xda, 0x00, 0x00);
        sheet(m_startButton, QStringLiteral("QPushButton {background-color: %1} "
                                            "QPushButton::hover {background-color: %2}")
                                 .arg(red.name(), red.lighter(115).name()));
    } else {
        sheet(m_startButton, applicationStyleSheet);
    }
}

void CurrentTaskBar::updateBugGlyph()
{
    const QString number = ui->taskNumLabel->text();
    const QFontMetrics numMetrics(ui->taskNumLabel->font());
    const QFontMetrics bugMetrics(ui->bugLabel->font());
    const int wNum = numMetrics.horizontalAdvance(number);
    const int wSpace = bugMetrics.horizontalAdvance(QLatin1Char(' '));
    const int wGlyph = bugMetrics.horizontalAdvance(bugGlyph() + QLatin1Char('.')) + 4;
    const int n = wSpace > 0 ? (wNum - wGlyph) / wSpace : 0;
    if (n >= 0)
        ui->bugLabel->setText(QString(n, QLatin1Char(' ')) + bugGlyph());
    else
        ui->bugLabel->setText(bugGlyph() + QString(-n, QLatin1Char(' ')));
    ui->bugLabel->setFixedWidth(ui->taskNumLabel->width());
}

QPixmap CurrentTaskBar::projectLogo(int projectId) const
{
    const Project *project = Globals::instance()->projectById(projectId);
    if (!project)
        return QPixmap();
    const qreal ratio = devicePixelRatioF();
    const int side = int(std::lround(uiMetric(22) * ratio));
    const QSize size(side, side);
    // A project without a logo of its own shows its initials.
    QPixmap picture =
        project->logo().isNull()
            ? PixmapUtils::initialsLogo(project->name(), Qt::white, QColor(0xed, 0x87, 0x4f), size,
                                        true, 0, 0, QStringLiteral("Sans Serif"))
            : PixmapUtils::roundedLogo(project->logo(), size, true);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

void CurrentTaskBar::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CurrentTaskBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void CurrentTaskBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The form's texts are placeholders: put the bar's own back at once.
        ui->noTasksLabel->setText(tr("Select a ticket to start the work"));
        ui->taskTimeNameLabel->setText(tr("Task time:"));
        ui->taskNumLabel->clear();
        ui->bugLabel->setText(bugGlyph());
        ui->editNoteButton->setText(QStringLiteral("..."));
        ui->taskTimeLabel->setText(formatDuration(0));
        ui->bugTimeLabel->setText(formatDuration(0));
        updateUi();
        updateSpentTimes();
    }
}

QSize CurrentTaskBar::sizeHint() const
{
    return QWidget::sizeHint();
}
