#include "editors/commenttextedit.h"

#include "api/commentcreateattachmentapi.h"
#include "app/screengeometry.h"
#include "comments/attachwidget.h"
#include "comments/commentbodyhtml.h"
#include "editors/attachdocumentobject.h"
#include "editors/attachdocumentobjectline.h"
#include "editors/inlineobjectformat.h"
#include "editors/repaintpause.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QWindow>

using namespace InlineObjectFormat;

CommentTextEdit::CommentTextEdit(QWidget *parent)
    : QTextEdit(parent), m_attachObject(new AttachDocumentObject(this)),
      m_lineObject(new AttachDocumentObjectLine(this))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    connect(this, &QTextEdit::textChanged, this, &CommentTextEdit::adjustSize);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &CommentTextEdit::watchWindowScreen);
    document()->documentLayout()->registerHandler(AttachmentObjectType, m_attachObject);
    connect(document(), &QTextDocument::contentsChange, this, &CommentTextEdit::onContentsChange);
    document()->documentLayout()->registerHandler(LineObjectType, m_lineObject);
}

// The chips and their uploads go with the input, without calling back into it.
CommentTextEdit::~CommentTextEdit()
{
    const auto uploads = m_uploads;
    for (const Upload &upload : uploads) {
        if (upload.request) {
            upload.request->disconnect(this);
            upload.request->deleteLater();
        }
        if (upload.chip) {
            upload.chip->disconnect(this);
            delete upload.chip.data();
        }
    }
}

void CommentTextEdit::setMaximumTextHeight(int height)
{
    m_maxHeight = qMin(height, noHeightBound);
}

void CommentTextEdit::setMinimumTextHeight(int height)
{
    m_minHeight = qMin(height, noHeightBound);
}

void CommentTextEdit::setHint(const QString &text, int fontStyle, const QColor &color)
{
    m_hint = text;
    m_hintStyle = fontStyle;
    m_hintColor = color;
}

QString CommentTextEdit::plainTextToDivs(const QString &line)
{
    return CommentBodyHtml::plainTextToDivs(line);
}

AttachWidget *CommentTextEdit::chip(int key) const
{
    return m_uploads.value(key).chip.data();
}

void CommentTextEdit::adjustSize()
{
    int h = int(document()->size().height());
    h = qMin(h, m_maxHeight);
    h = qMax(h, m_minHeight);
    h = qMin(h, int(noHeightBound));
    setFixedHeight(h);
    emit heightChanged(h);
}

void CommentTextEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    adjustSize();
}

// Chips are children of the input, not of its viewport: they follow the scroll here,
// also those whose objects are out of sight and so not drawn.
void CommentTextEdit::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    for (const Upload &upload : qAsConst(m_uploads)) {
        if (upload.chip && m_attachObject->positions().value(upload.chip, -1) >= 0)
            upload.chip->move(upload.chip->pos() + QPoint(dx, dy));
    }
}

QVariant CommentTextEdit::loadResource(int, const QUrl &)
{
    return QVariant();
}

void CommentTextEdit::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    if (!toPlainText().isEmpty() || !placeholderText().isEmpty() || !document()->isEmpty() ||
        m_hint.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(m_hintColor);
    QFont font = painter.font();
    font.setStyle(QFont::Style(m_hintStyle));
    font.setFamily(QStringLiteral("Arial"));
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    const int margin = int(document()->documentMargin());
    const QRect area = viewport()->rect().adjusted(margin, margin, -margin, -margin);
    painter.drawText(area, Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, m_hint);
}

void CommentTextEdit::watchWindowScreen(QWindow *window)
{
    if (window)
        connect(window, &QWindow::screenChanged, this, &CommentTextEdit::logScreenChange,
                Qt::UniqueConnection);
}

void CommentTextEdit::logScreenChange(QScreen *screen)
{
    if (!screen)
        return;
    const double scale = screenAndScaleAt(screen->geometry().topLeft()).second;
    qInfo() << "screen changed dpr" << screen->devicePixelRatio() << "log dpi"
            << screen->logicalDotsPerInchX() << "ui scaling" << scale;
}

void CommentTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (handleSendKeys(event) || handleObjectKeys(event))
        return;
    QTextEdit::keyPressEvent(event);
}

bool CommentTextEdit::handleSendKeys(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Backtab && modifiers == Qt::ShiftModifier) {
        event->accept();
        emit backTabPressed();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const bool sendsOnEnter =
        m_sendKey == QKeySequence(Qt::Key_Enter) || m_sendKey == QKeySequence(Qt::Key_Return);
    const bool sendsOnCtrlEnter = m_sendKey == QKeySequence(Qt::CTRL | Qt::Key_Enter);
    if ((modifiers == Qt::NoModifier && sendsOnEnter) ||
        (modifiers == Qt::ControlModifier && sendsOnCtrlEnter)) {
        event->accept();
        emit editFinished();
        return true;
    }
    // Shift+Enter starts a new paragraph, never a line break inside one.
    if (modifiers == Qt::ShiftModifier)
        event->setModifiers(Qt::NoModifier);
    return false;
}

// The cursor passes over an object instead of stopping beside it, and Delete before an
// object removes the object's line.
bool CommentTextEdit::handleObjectKeys(QKeyEvent *event)
{
    if (m_attachObject->positions().isEmpty())
        return false;
    QTextCursor::MoveOperation move = QTextCursor::NoMove;
    switch (event->key()) {
    case Qt::Key_Down:
        move = QTextCursor::Down;
        break;
    case Qt::Key_Up:
        move = QTextCursor::Up;
        break;
    case Qt::Key_Right:
        move = QTextCursor::Right;
        break;
    case Qt::Key_Left:
        move = QTextCursor::Left;
        break;
    case Qt::Key_Delete: {
        QTextCursor copy = textCursor();
        if (copy.hasSelection())
            return false;
        copy.movePosition(QTextCursor::Right);
        if (!m_attachObject->isStoredPosition(copy.position()))
            return false;
        RepaintPause pause(this);
        QTextCursor at(document());
        if (!removeObjectAt(&at, copy.position()))
            return false;
        event->accept();
        return true;
    }
    default:
        return false;
    }
    QTextCursor copy = textCursor();
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    copy.movePosition(move, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    if (m_attachObject->isStoredPosition(copy.position()))
        setTextCursor(copy);
    return false;
}

bool CommentTextEdit::removeObjectAt(QTextCursor *cursor, int position, bool *wholeLine)
{
    if (wholeLine)
        *wholeLine = false;
    if (position < 0 || position >= document()->characterCount() - 1)
        return false;
    QTextCursor probe(document());
    probe.setPosition(position);
    probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    if (probe.selectedText() != QString(QChar::ObjectReplacementCharacter) ||
        probe.charFormat().objectType() != AttachmentObjectType)
        return false;
    cursor->setPosition(position);
    if (cursor->block().text() != QString(QChar::ObjectReplacementCharacter)) {
        // Text typed beside the object stays.
        cursor->movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        cursor->removeSelectedText();
        return true;
    }
    cursor->select(QTextCursor::BlockUnderCursor);
    if (cursor->hasSelection())
        cursor->removeSelectedText();
    else
        cursor->deleteChar();
    if (wholeLine)
        *wholeLine = true;
    return true;
}

// A chip whose object left the text hides; drawing the object again shows it.
void CommentTextEdit::onContentsChange(int, int charsRemoved, int)
{
    if (charsRemoved <= 0 || m_uploads.isEmpty())
        return;
    QSet<QWidget *> live;
    for (const Placed &placed : attachmentObjects(document())) {
        if (placed.widget)
            live.insert(placed.widget.data());
    }
    for (const Upload &upload : qAsConst(m_uploads)) {
        QWidget *chip = upload.chip.data();
        if (!chip || live.contains(chip))
            continue;
        chip->hide();
        m_attachObject->positions().insert(chip, AttachDocumentObject::removedPosition);
    }
}

void CommentTextEdit::clearAll()
{
    RepaintPause pause(this);
    clear();
    const auto uploads = m_uploads;
    for (const Upload &upload : uploads)
        delete upload.chip.data();
    m_attachObject->positions().clear();
    m_attachments.clear();
}
