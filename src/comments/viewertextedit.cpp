#include "comments/viewertextedit.h"

#include "app/uimetrics.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {
// A caption longer than this is cut when pasted.
constexpr int maxPastedCharacters = 100000;
} // namespace

ViewerTextEdit::ViewerTextEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    document()->setDocumentMargin(uiMetric(8));
    setPlainText(QStringLiteral("abs"));
    document()->setPageSize(QSizeF(-1, -1));
    m_startHeight = int(std::lround(document()->size().height())) + uiMetric(3);
    clear();
    setMinimumHeight(m_startHeight);
    setFixedHeight(m_startHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTextEdit::textChanged, this, &ViewerTextEdit::fitHeight);
    m_delayRunner = [](int ms, QObject *context, std::function<void()> fn) {
        QTimer::singleShot(ms, context, std::move(fn));
    };
}

void ViewerTextEdit::fitHeight()
{
    const int height = qMax(m_startHeight, int(document()->size().height()));
    if (height != this->height())
        setFixedHeight(height);
}

void ViewerTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        emit lostFocus();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ViewerTextEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    emit heightChanged();
}

void ViewerTextEdit::hideEvent(QHideEvent *event)
{
    QTextEdit::hideEvent(event);
    emit heightChanged();
}

void ViewerTextEdit::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    emit heightChanged();
    if (!m_firstShow)
        return;
    m_firstShow = false;
    setFocus(Qt::OtherFocusReason);
    if (m_pendingText.isEmpty())
        return;
    const QString text = m_pendingText;
    m_pendingText.clear();
    m_delayRunner(pendingTextDelayMs, this, [this, text] {
        setPlainText(text);
        moveCursor(QTextCursor::End);
    });
}

bool ViewerTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void ViewerTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    textCursor().insertText(source->text().left(maxPastedCharacters));
}

// Nothing a caption refers to is ever read or fetched. An empty answer, not a null one:
// on a null answer the document reads local files itself.
QVariant ViewerTextEdit::loadResource(int, const QUrl &)
{
    return QVariant(QByteArray(""));
}
