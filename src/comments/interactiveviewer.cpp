#include "comments/interactiveviewer.h"

#include "app/uimetrics.h"
#include "comments/commenteditorgraphics.h"
#include "comments/viewertextedit.h"
#include "widgets/eventfilters.h"
#include "widgets/fontellobutton.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

const QColor InteractiveViewer::hoverOutline(0xff, 0xd2, 0x5c);
const QColor InteractiveViewer::editingOutline(0x4d, 0x90, 0xfe);

InteractiveViewer::InteractiveViewer(QWidget *parent)
    : QFrame(parent), m_graphics(new CommentEditorGraphics(this)),
      m_captionEditor(new ViewerTextEdit(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_graphics);
    column->addWidget(m_captionEditor);
    setStyleSheet(QStringLiteral("InteractiveViewer {background-color: #fbfbfb; border-radius:  "
                                 "%1px;  border: 1px solid darkgray; margin:  %2px;  }")
                      .arg(uiMetric(3))
                      .arg(uiMetric(6)));
    m_captionEditor->setStyleSheet(
        QStringLiteral("QTextEdit {background-color: transparent; border: none;}"));
    m_captionEditor->hide();

    connect(m_captionEditor, &ViewerTextEdit::lostFocus, this, &InteractiveViewer::lostFocus);
    connect(m_captionEditor, &QTextEdit::textChanged, this,
            [this] { emit textChanged(captionText()); });
    connect(m_graphics, &CommentEditorGraphics::caption, this, &InteractiveViewer::toggleCaption);
    installFilters();
}

// The caption editor's focus-out filter reads the picture: it runs here, while both live,
// not when the editor gives up the focus among the children being deleted.
InteractiveViewer::~InteractiveViewer()
{
    m_captionEditor->clearFocus();
}

void InteractiveViewer::installFilters()
{
    m_graphics->installEventFilter(new ResizeEventFilter(this, [this](QResizeEvent *) {
        const int width = m_graphics->width();
        if (width != m_captionEditor->width()) {
            layout()->setSizeConstraint(QLayout::SetFixedSize);
            m_captionEditor->setMaximumWidth(width);
        }
        return false;
    }));
    m_captionEditor->installEventFilter(new EventFilter(this, QEvent::FocusIn, [this](QEvent *) {
        m_editing = true;
        update();
        return false;
    }));
    m_captionEditor->installEventFilter(new EventFilter(this, QEvent::FocusOut, [this](QEvent *) {
        if (m_graphics->captionButton()->hasFocus())
            return false;
        m_editing = false;
        if (m_captionEditor->isVisible() && m_captionEditor->document()->isEmpty())
            m_captionEditor->hide();
        update();
        return false;
    }));
}

QString InteractiveViewer::captionText() const
{
    return m_captionEditor->toPlainText();
}

void InteractiveViewer::setCaptionText(const QString &text)
{
    if (!text.isEmpty())
        m_captionEditor->setPendingText(text);
}

void InteractiveViewer::toggleCaption()
{
    if (m_captionEditor->isVisible() && !m_captionEditor->document()->isEmpty())
        m_captionEditor->setFocus(Qt::OtherFocusReason);
    else
        m_captionEditor->setVisible(!m_captionEditor->isVisible());
}

bool InteractiveViewer::event(QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        m_hovered = true;
        update();
    } else if (event->type() == QEvent::Leave) {
        m_hovered = false;
        if (m_captionEditor->isVisible() && m_captionEditor->document()->isEmpty() &&
            !m_captionEditor->hasFocus()) {
            m_editing = false;
            m_captionEditor->hide();
        }
        update();
    }
    return QFrame::event(event);
}

void InteractiveViewer::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_editing && !m_hovered)
        return;
    QPainter painter(this);
    const int inset = uiMetric(2);
    painter.setPen(QPen(m_editing ? editingOutline : hoverOutline, uiMetric(2), Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(inset, inset, -inset, -inset));
}
