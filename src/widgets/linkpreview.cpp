#include "widgets/linkpreview.h"

#include "app/uimetrics.h"
#include "widgets/linkpolicy.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QList>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QList<LinkPreview *> &livePreviews()
{
    static QList<LinkPreview *> previews;
    return previews;
}

const QKeySequence copyKeys(Qt::CTRL | Qt::Key_C);
const QKeySequence openKeys(Qt::CTRL | Qt::Key_V);

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

LinkPreview::LinkPreview(QWidget *parent) : QWidget(parent)
{
    livePreviews().append(this);
    setWindowTitle(tr("Your screenshot URL"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    m_copyButton = new QPushButton(tr("Copy"), this);
    m_openButton = new QPushButton(tr("Open"), this);
    for (QPushButton *button : {m_copyButton, m_openButton}) {
        button->setDefault(true);
        button->setAutoDefault(true);
        button->setFocusPolicy(Qt::TabFocus);
    }
    connect(m_copyButton, &QPushButton::clicked, this, &LinkPreview::copyLinkToBuffer);
    connect(m_openButton, &QPushButton::clicked, this, &LinkPreview::openLinkInBrowser);

    m_linkEdit.setParent(this);
    m_linkEdit.setReadOnly(true);
    m_linkEdit.setFocusPolicy(Qt::StrongFocus);
    // The field would take Ctrl+C for itself; the window's keys come first.
    m_linkEdit.installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    buttons->setAlignment(Qt::AlignRight);
    buttons->addWidget(m_openButton);
    buttons->addWidget(m_copyButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(&m_linkEdit);
    layout->addLayout(buttons);

    // Keys of this window only: typing in other programs never reaches the popup.
    auto *copy = new QShortcut(copyKeys, this);
    connect(copy, &QShortcut::activated, this, &LinkPreview::copyLinkToBuffer);
    auto *open = new QShortcut(openKeys, this);
    connect(open, &QShortcut::activated, this, &LinkPreview::openLinkInBrowser);
}

LinkPreview::~LinkPreview()
{
    livePreviews().removeAll(this);
}

void LinkPreview::deleteOpenPreviews()
{
    const QList<LinkPreview *> previews = livePreviews();
    for (LinkPreview *preview : previews) {
        // Only the ones nobody owns: they were made to go when closed.
        if (!preview->parent() && preview->testAttribute(Qt::WA_DeleteOnClose))
            delete preview;
    }
}

void LinkPreview::setLink(const QString &link)
{
    m_link = link;
    m_linkEdit.setText(link);
    m_linkEdit.setCursorPosition(0);
    setFixedSize(m_linkEdit.fontMetrics().horizontalAdvance(link) + uiMetric(50), uiMetric(110));
}

void LinkPreview::showWindow()
{
    show();
    m_copyButton->setFocus(Qt::OtherFocusReason);
    m_linkEdit.selectAll();
}

void LinkPreview::copyLinkToBuffer()
{
    QGuiApplication::clipboard()->setText(m_link, QClipboard::Clipboard);
    close();
}

void LinkPreview::openLinkInBrowser()
{
    const QUrl url(m_link);
    if (!isWebLink(url)) {
        // Only the scheme: the rest may carry anything.
        qWarning().noquote() << "shared link not opened, scheme:" << url.scheme().left(32);
        return;
    }
    LinkPolicy::openLink(url);
    close();
}

void LinkPreview::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit closed();
}

bool LinkPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_linkEdit && event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->modifiers() | key->key());
        if (pressed == copyKeys || pressed == openKeys) {
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
