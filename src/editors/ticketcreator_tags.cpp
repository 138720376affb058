#include "editors/ticketcreator.h"

#include "api/enqueueapirequest.h"
#include "api/ticketcategorypostapi.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "editors/taglabel.h"
#include "editors/ticketnameeditcompleter.h"
#include "model/user.h"
#include "settings/options.h"
#include "widgets/clickablelabel.h"
#include "widgets/eventfilters.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

// The subject field as tag chooser: the completer's grid, the chip, and for owners the
// manage-tags and add-tag buttons.

namespace {

const QColor tagButtonColor(0x58, 0x58, 0x58);
constexpr ushort manageTagsGlyph = 0xE828;
constexpr ushort addTagGlyph = 0xE86F;

bool signedInOwner()
{
    const User *user = Globals::instance()->options()->user();
    return user && user->isOwner();
}

// The width of one column of the tag grid, once per process.
int tagColumnWidth()
{
    static const int width = (contentWidth - uiMetric(10)) / 3;
    return width;
}

// The main window's signals are reached by name: this library sits below the window's.
void emitMainWindowSignal(const char *name)
{
    if (QWidget *window = Globals::instance()->mainWindow())
        QMetaObject::invokeMethod(window, name);
}

} // namespace

void TicketCreator::setUpTagChooser()
{
    QFont tagFont = m_tagChip->font();
    tagFont.setFamily(QStringLiteral("Fontello"));
    for (ClickableLabel *button : {m_manageTagsButton, m_addTagButton}) {
        button->setFont(tagFont);
        button->setFixedSize(iconButtonSize, iconButtonSize);
        button->setAlignment(Qt::AlignCenter);
        button->setTextColor(tagButtonColor);
        button->setHoverTextColor(tagButtonColor);
        button->setBackgroundColor(Qt::transparent);
        button->setHoverBackgroundColor(Qt::transparent);
        button->setFocusProxy(m_subjectEdit);
    }
    m_manageTagsButton->setObjectName(QStringLiteral("ticketCreatorManageTags"));
    m_manageTagsButton->setEnabled(false);
    m_addTagButton->setObjectName(QStringLiteral("ticketCreatorAddTag"));
    m_addTagButton->setText(QString(QChar(addTagGlyph)));
    m_addTagButton->hide();
    m_logoLabel->setObjectName(QStringLiteral("ticketCreatorLogo"));
    m_logoLabel->setFixedSize(iconButtonSize, iconButtonSize);
    m_logoLabel->setAlignment(Qt::AlignCenter);
    m_tagChip->hide();

    m_subjectEdit->setObjectName(QStringLiteral("ticketCreatorSubject"));
    m_subjectEdit->setPlaceholderText(tr(" Subject (optional)"));
    m_subjectEdit->setMaxLength(64);
    m_subjectEdit->setStyleSheet(QStringLiteral("padding-left: 0px; border-color: transparent;"));

    for (QEvent::Type type : {QEvent::FocusIn, QEvent::FocusOut}) {
        m_subjectEdit->installEventFilter(
            new EventFilter(m_subjectEdit, type, [this, type](QEvent *) {
                onSubjectFocus(type == QEvent::FocusIn);
                return false;
            }));
    }
    connect(m_subjectEdit, &TicketNameEditCompleter::allComplitition, this, [this] {
        if (signedInOwner())
            showManageTags();
    });
    connect(m_subjectEdit, &TicketNameEditCompleter::addtag, this, &TicketCreator::onAddTag);
    if (QCompleter *completer = m_subjectEdit->completer()) {
        connect(completer, QOverload<const QString &>::of(&QCompleter::activated), this,
                &TicketCreator::onTagPicked);
        QAbstractItemView *popup = completer->popup();
        popup->installEventFilter(new EventFilter(popup, QEvent::Move, [this](QEvent *event) {
            event->ignore();
            placeTagPopup();
            return true;
        }));
        popup->installEventFilter(new EventFilter(popup, QEvent::Show, [this](QEvent *) {
            sizeTagPopup();
            return false;
        }));
    }
    m_tagChip->installEventFilter(new EventFilter(m_tagChip, QEvent::Hide, [this](QEvent *) {
        // Only a chip that was put away, not one hidden with the form.
        if (m_tagChip->isHidden())
            m_subjectEdit->blockCompletion(false);
        return false;
    }));
    connect(m_manageTagsButton, &ClickableLabel::clicked, this,
            [] { emitMainWindowSignal("manageCategory"); });
    connect(m_addTagButton, &ClickableLabel::clicked, this, &TicketCreator::onAddTagClicked);
}

void TicketCreator::onSubjectFocus(bool in)
{
    if (in) {
        if (signedInOwner())
            showManageTags();
        return;
    }
    m_manageTagsButton->setText(QString());
    m_manageTagsButton->setEnabled(false);
    showLogoInsteadOfAddTag();
}

void TicketCreator::showManageTags()
{
    m_manageTagsButton->setEnabled(true);
    m_manageTagsButton->setText(QString(QChar(manageTagsGlyph)));
}

void TicketCreator::showLogoInsteadOfAddTag()
{
    // A project the form does not know keeps its logo hidden.
    if (m_logoLabel->isEnabled())
        m_logoLabel->show();
    m_addTagButton->hide();
}

void TicketCreator::onAddTag(bool hide)
{
    if (!signedInOwner())
        return;
    if (hide) {
        showLogoInsteadOfAddTag();
        return;
    }
    m_logoLabel->hide();
    m_addTagButton->show();
}

void TicketCreator::onTagPicked(const QString &text)
{
    showTag(text);
}

void TicketCreator::showTag(const QString &name)
{
    m_tagChip->setText(name);
    m_tagChip->show();
    m_subjectEdit->blockCompletion(true);
}

void TicketCreator::clearTagChip()
{
    m_tagChip->setText(QString());
    m_tagChip->hide();
}

void TicketCreator::onAddTagClicked()
{
    if (!signedInOwner())
        return;
    const QString name = m_subjectEdit->text();
    if (m_projectId != -1 && !name.isEmpty()) {
        auto *request = new TicketCategoryPostAPI(this);
        connect(request, &BaseAPI::finished, this, [this, request] {
            emitMainWindowSignal("updateCategory");
            if (!request->name().isEmpty())
                showTag(request->name());
            request->deleteLater();
        });
        connect(request, &BaseAPI::error, request, &QObject::deleteLater);
        connect(request, &QObject::destroyed, this, [request] { request->disconnect(); });
        enqueueApiRequest<TicketCategoryPostAPI, int, QString>(request, m_projectId, name);
    }
    showLogoInsteadOfAddTag();
}

void TicketCreator::placeTagPopup()
{
    QCompleter *completer = m_subjectEdit->completer();
    if (!completer)
        return;
    const QPoint at =
        mapToGlobal(QPoint(m_headerRow->x(), m_headerRow->geometry().bottom() + uiMetric(22)));
    QWidget *popup = completer->popup();
    if (popup->pos() != at)
        popup->move(at);
}

void TicketCreator::sizeTagPopup()
{
    QCompleter *completer = m_subjectEdit->completer();
    if (!completer)
        return;
    if (auto *table = qobject_cast<QTableView *>(completer->popup())) {
        table->resizeColumnsToContents();
        table->resizeRowsToContents();
        const int columns = table->model() ? table->model()->columnCount() : 1;
        table->setFixedWidth(tagColumnWidth() * qMin(columns, 3));
    }
    if (m_addTagButton->isVisible())
        showLogoInsteadOfAddTag();
}

void TicketCreator::setCategories(const QStringList &names, const QList<int> &ids)
{
    showLogoInsteadOfAddTag();
    if (names != m_categoryNames)
        m_categoryNames = names;
    m_categoryIds = ids;
    if (!m_tagChip->isHidden()) {
        if (!m_categoryNames.contains(m_tagChip->text()))
            clearTagChip();
    } else {
        m_tagChip->setText(QString());
    }
    m_subjectEdit->setCompletions(names);
    showLogoInsteadOfAddTag();
    m_manageTagsButton->setText(QString());
    m_manageTagsButton->setEnabled(false);
}
