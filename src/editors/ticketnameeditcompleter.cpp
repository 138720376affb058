#include "editors/ticketnameeditcompleter.h"

#include "app/globals.h"
#include "app/uimetrics.h"
#include "editors/customcompliter.h"
#include "editors/listproxymodel.h"
#include "widgets/eventfilters.h"
#include "widgets/ticketcategorycomboboxdelegate.h"
#include "widgets/ticketcategorytableview.h"

#include <QAbstractProxyModel>
#include <QCompleter>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStringListModel>

TicketNameEditCompleter::TicketNameEditCompleter(QWidget *parent)
    : QLineEdit(parent), m_names(new QStringListModel(this)),
      m_completer(new QCompleter(m_names, this))
{
    setMaxLength(maxNameLength);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_clearTimer.setSingleShot(true);
    m_clearTimer.setInterval(clearDelayMs);
    connect(&m_clearTimer, &QTimer::timeout, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textEdited, this, &TicketNameEditCompleter::onTextEdited,
            Qt::DirectConnection);
    initCompleter();
}

void TicketNameEditCompleter::initCompleter()
{
    m_popup = new TicketCategoryTableView(this);
    m_customCompleter = new CustomCompliter(this);
    m_grid = new ListProxyModel(this, gridRows);
    m_grid->setSourceModel(m_completer->completionModel());

    m_customCompleter->setModel(m_grid);
    m_customCompleter->setMaxVisibleItems(gridRows);
    m_customCompleter->setPopup(m_popup);
    m_customCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    setCompleter(m_customCompleter);
    m_customCompleter->setWrapAround(false);

    // The popup's delegate is set after the completer took the popup: it puts its own.
    auto *delegate = new TicketCategoryComboBoxDelegate(m_customCompleter,
                                                        Qt::AlignLeft | Qt::AlignVCenter, true);
    QFont font = m_popup->font();
    font.setPixelSize(int(uiMetric(41) / 2.2));
    m_popup->setFont(font);
    m_popup->setItemDelegate(delegate);
    // Cells as wide and high as the delegate draws them.
    m_popup->horizontalHeader()->setDefaultSectionSize(TicketCategoryComboBoxDelegate::cellWidth());
    m_popup->verticalHeader()->setDefaultSectionSize(TicketCategoryComboBoxDelegate::cellHeight());

    m_popup->horizontalHeader()->hide();
    m_popup->verticalHeader()->hide();
    m_popup->horizontalHeader()->setStretchLastSection(false);
    m_popup->verticalHeader()->setStretchLastSection(false);
    m_popup->setAutoScroll(false);

    m_popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    m_popup->setAttribute(Qt::WA_TranslucentBackground);

    TicketCategoryTableView *popup = m_popup;
    popup->installEventFilter(new PaintEventFilter(popup, [popup](QPaintEvent *) {
        QPainter painter(popup);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.setPen(QPen(QColor(0xde, 0xde, 0xde), 1));
        const qreal offset = 0.5 + uiMetric(1);
        const int radius = uiMetric(3);
        painter.drawRoundedRect(
            QRectF(offset, offset, popup->width() - uiMetric(2), popup->height() - uiMetric(2)),
            radius, radius);
        return true;
    }));
    popup->setStyleSheet(QStringLiteral("QTableView { color: black; background: transparent; } "
                                        "QAbstractScrollArea { border-radius: %1px; padding: 1px; "
                                        "border: 1px solid #dddddd; "
                                        "background-color: transparent; }")
                             .arg(uiMetric(3)));

    // Closing the main window hides an open popup; the close itself goes on to the
    // window's own handling (tray or quit).
    if (QWidget *window = Globals::instance()->mainWindow()) {
        window->installEventFilter(new EventFilter(this, QEvent::Close, [popup](QEvent *) {
            popup->hide();
            return false;
        }));
    }
}

void TicketNameEditCompleter::setCompletions(const QStringList &names)
{
    m_names->setStringList(names);
}

QStringList TicketNameEditCompleter::completions() const
{
    return m_names->stringList();
}

QString TicketNameEditCompleter::completionPrefix() const
{
    return m_completer->completionPrefix();
}

int TicketNameEditCompleter::currentCompletionPosition() const
{
    const auto *shown =
        qobject_cast<const QAbstractProxyModel *>(m_customCompleter->completionModel());
    const auto *matches = qobject_cast<const QAbstractProxyModel *>(m_completer->completionModel());
    const QModelIndex current = m_popup->currentIndex();
    if (!shown || !matches || !current.isValid() || current.model() != shown)
        return -1;
    const QModelIndex match = m_grid->mapToSource(shown->mapToSource(current));
    if (!match.isValid())
        return -1;
    const QModelIndex name = matches->mapToSource(match);
    return name.isValid() ? name.row() : -1;
}

void TicketNameEditCompleter::setInitialText(const QString &text)
{
    m_clearTimer.stop();
    m_initialText = text;
    setText(text);
    setCursorPosition(0);
}

bool TicketNameEditCompleter::isTextChanged() const
{
    return text().compare(m_initialText, Qt::CaseInsensitive) != 0;
}

void TicketNameEditCompleter::restoreText()
{
    setText(m_initialText);
}

bool TicketNameEditCompleter::isPopupVisible() const
{
    return m_popup->isVisible();
}

void TicketNameEditCompleter::blockCompletion(bool block)
{
    setCompletionBlocked(block);
    if (block)
        m_clearTimer.start();
}

void TicketNameEditCompleter::setCompletionBlocked(bool block)
{
    m_completionBlocked = block;
    m_customCompleter->setBlocked(block);
}

void TicketNameEditCompleter::showAllCompletions()
{
    m_completer->setCompletionPrefix(QString());
    m_customCompleter->setCompletionPrefix(QString());
    m_customCompleter->complete();
    emit allComplitition();
}

void TicketNameEditCompleter::onTextEdited(const QString &text)
{
    if (m_completionBlocked)
        return;
    const QString prefix = text.simplified();
    m_completer->setCompletionPrefix(prefix);
    emitAddTag(prefix);
}

void TicketNameEditCompleter::emitAddTag(const QString &prefix)
{
    if (prefix.size() < 2) {
        emit addtag(true);
        return;
    }
    // Only the first match counts.
    emit addtag(m_completer->currentCompletion().compare(prefix, Qt::CaseInsensitive) == 0);
}

void TicketNameEditCompleter::mousePressEvent(QMouseEvent *event)
{
    if (!isReadOnly() && event->button() == Qt::LeftButton) {
        if (text().isEmpty())
            showAllCompletions();
        else if (!m_completionBlocked)
            emitAddTag(text().simplified());
    }
    QLineEdit::mousePressEvent(event);
}
