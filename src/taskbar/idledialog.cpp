#include "taskbar/idledialog.h"

#include "app/constants.h"
#include "app/uimetrics.h"
#include "ui_idledialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

IdleDialog::IdleDialog(QWidget *parent, int tickMs)
    : QDialog(parent), m_ui(new Ui::IdleDialog), m_timer(new QTimer(this))
{
    m_ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);
    setStyleSheet(applicationStyleSheet);
    m_ui->yesButton->setCursor(Qt::PointingHandCursor);
    m_ui->noButton->setCursor(Qt::PointingHandCursor);
    m_ui->label->setAlignment(Qt::AlignCenter);

    QRoundProgressBar *bar = m_ui->roundBar;
    bar->setMinimum(0);
    bar->setMaximum(lastTick);
    bar->setValue(m_count);
    bar->setStyleSheet(QStringLiteral("background-color: white"));
    bar->setFixedSize(uiMetric(80), uiMetric(80));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Highlight, QColor(0x25, 0x67, 0xc0));
    bar->setPalette(pal);
    bar->setFormat(QStringLiteral("%v"));
    bar->setDecimals(0);
    bar->setBarStyle(QRoundProgressBar::StyleLine);
    bar->setOutlinePenWidth(uiMetric(10));
    bar->setDataPenWidth(uiMetric(10));

    m_ui->yesButton->setMinimumWidth(uiMetric(70));
    m_ui->noButton->setMinimumWidth(uiMetric(70));

    connect(m_timer, &QTimer::timeout, this, &IdleDialog::step);
    m_timer->start(tickMs);
}

IdleDialog::~IdleDialog()
{
    m_timer->stop();
    delete m_ui;
}

bool IdleDialog::isCounting() const
{
    return m_timer->isActive();
}

void IdleDialog::step()
{
    ++m_count;
    m_ui->roundBar->setValue(m_count);
    if (m_count >= lastTick)
        answer(false);
}

void IdleDialog::answer(bool yes)
{
    m_timer->stop();
    if (m_answered)
        return;
    m_answered = true;
    if (yes)
        accept();
    else
        reject();
}

void IdleDialog::on_yesButton_clicked()
{
    answer(true);
}

void IdleDialog::on_noButton_clicked()
{
    answer(false);
}

void IdleDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    answer(true);
}

void IdleDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        answer(true);
        return;
    }
    QDialog::keyPressEvent(event);
}

void IdleDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
    QDialog::changeEvent(event);
}
