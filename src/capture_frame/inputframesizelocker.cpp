#include "capture_frame/inputframesizelocker.h"

#include "app/globals.h"
#include "app/screengeometry.h"
#include "app/uimetrics.h"
#include "ui_inputframesizelocker.h"

#include <QRegExpValidator>

namespace {

const QChar separatorGlyph(0xE874);
const QChar openLockGlyph(0xE950);
const QChar closedLockGlyph(0xE951);
const char *const iconFamily = "fontello";

} // namespace

InputFrameSizeLocker::InputFrameSizeLocker(QWidget *parent)
    : QWidget(parent), m_ui(new Ui::InputFrameSizeLocker)
{
    m_ui->setupUi(this);
    setFixedHeight(uiMetric(30));
    m_ui->FrameScaler->setStyleSheet(
        QStringLiteral("background-color: black; border: 0px solid transparent; "
                       "border-radius: %1px")
            .arg(uiMetric(3)));

    QFont lockFont = m_ui->lock->font();
    lockFont.setFamily(iconFamily);
    m_ui->lock->setFont(lockFont);
    m_ui->lock->setText(openLockGlyph);

    m_validator = new QRegExpValidator(QRegExp(QStringLiteral("^[1-9][0-9]{1,3}")), this);
    for (LineEditWithFocusGrab *field : {m_ui->width, m_ui->height}) {
        field->setValidator(m_validator);
        field->setText(QStringLiteral("0"));
    }
    // A click into one field ends the input of the other.
    connect(m_ui->width, &LineEditWithFocusGrab::mouseClicked, m_ui->height,
            &LineEditWithFocusGrab::editingFinished);
    connect(m_ui->height, &LineEditWithFocusGrab::mouseClicked, m_ui->width,
            &LineEditWithFocusGrab::editingFinished);

    m_ui->lock->setTextColor(Qt::white);
    m_ui->lock->setHoverTextColor(QColor(0xfc, 0x73, 0x00));
    m_ui->lock->setBorderRadius(uiMetric(3));
    showLock(false);
    m_ui->lock->adjustSize();
    connect(m_ui->lock, &ClickableLabel::clicked, this, &InputFrameSizeLocker::toggleLock);

    Globals *globals = Globals::instance();
    if (globals->isFrameSizeLocked()) {
        m_locked = true;
        setFrameSize(globals->lockedFrameSize());
        showLock(true);
    }

    for (LineEditWithFocusGrab *field : {m_ui->width, m_ui->height}) {
        connect(field, &LineEditWithFocusGrab::editingFinished, this, [this, field] {
            field->validateText();
            if (parentWidget())
                parentWidget()->setFocus(Qt::OtherFocusReason);
        });
    }

    adjustSize();
    m_ui->lock->setFixedWidth(height());
    QFont separatorFont = m_ui->asterisk->font();
    separatorFont.setFamily(iconFamily);
    separatorFont.setPixelSize(qMax(1, height() / 4));
    m_ui->asterisk->setFont(separatorFont);
    m_ui->asterisk->setText(separatorGlyph);

    for (LineEditWithFocusGrab *field : {m_ui->width, m_ui->height}) {
        connect(field, &LineEditWithFocusGrab::textEdited, this,
                [this, field](const QString &text) { sizeTyped(field, text); });
    }
}

InputFrameSizeLocker::~InputFrameSizeLocker()
{
    Globals *globals = Globals::instance();
    if (m_keepStoredLock) {
        m_keepStoredLock = false;
        globals->setFrameSizeLocked(true);
    } else {
        globals->setLockedFrameSize(frameSize());
        globals->setFrameSizeLocked(m_locked);
    }
    delete m_ui;
}

void InputFrameSizeLocker::setLocked(bool locked)
{
    m_locked = locked;
    showLock(locked);
}

QSize InputFrameSizeLocker::frameSize() const
{
    return QSize(m_ui->width->intValue(), m_ui->height->intValue());
}

void InputFrameSizeLocker::setFrameSize(const QSize &size)
{
    m_ui->width->setText(QString::number(size.width()));
    m_ui->height->setText(QString::number(size.height()));
}

void InputFrameSizeLocker::frameSizeChangedOutside(const QSize &size)
{
    if (m_locked) {
        m_locked = false;
        Globals::instance()->setFrameSizeLocked(false);
        if (!m_keepStoredLock)
            Globals::instance()->setLockedFrameSize(frameSize());
        m_keepStoredLock = true;
        showLock(false);
    }
    setFrameSize(size);
}

void InputFrameSizeLocker::finishEditingOutside(const QPoint &point)
{
    if (m_ui->width->geometry().contains(point) || m_ui->height->geometry().contains(point))
        return;
    for (LineEditWithFocusGrab *field : {m_ui->width, m_ui->height}) {
        if (field->isActive())
            emit field->editingFinished();
    }
}

void InputFrameSizeLocker::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void InputFrameSizeLocker::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
}

void InputFrameSizeLocker::toggleLock()
{
    m_locked = !m_locked;
    if (m_locked && !m_keepStoredLock)
        Globals::instance()->setLockedFrameSize(frameSize());
    showLock(m_locked);
    Globals::instance()->setFrameSizeLocked(m_locked);
}

void InputFrameSizeLocker::showLock(bool locked)
{
    const QColor background = locked ? QColor(Qt::red) : QColor(Qt::black);
    m_ui->lock->setText(locked ? closedLockGlyph : openLockGlyph);
    m_ui->lock->setBackgroundColor(background);
    m_ui->lock->setHoverBackgroundColor(background);
}

void InputFrameSizeLocker::sizeTyped(LineEditWithFocusGrab *field, const QString &text)
{
    if (!field->isActive() || text.isEmpty())
        return;
    const bool isWidth = field == m_ui->width;
    LineEditWithFocusGrab *other = isWidth ? m_ui->height : m_ui->width;
    const QSize available = availableDesktopGeometry().size();
    const int most = isWidth ? available.width() : available.height();
    int value = text.toInt();
    if (value > most) {
        value = most;
        field->setText(QString::number(most));
    } else if (value < LineEditWithFocusGrab::minimumValue()) {
        return; // still typing
    }
    const int otherValue = other->text().toInt();
    emit sizeEdited(isWidth ? QSize(value, otherValue) : QSize(otherValue, value));
}
