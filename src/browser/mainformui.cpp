#include "browser/mainformui.h"
#include "comments/commentsview.h"
#include "editors/commenteditor.h"
#include "editors/taglabel.h"
#include "editors/ticketnameeditcompleter.h"

#include "editors/managecategories.h"
#include "mainwindow/joinprojectnotification.h"
#include "widgets/clickablelabel.h"
#include "widgets/combobox.h"
#include "widgets/hintwidget.h"
#include "widgets/hoveringlistview.h"
#include "widgets/innershadowwidget.h"
#include "widgets/syncbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

template <typename Layout> Layout *tightLayout(QWidget *owner, const char *name)
{
    auto *layout = new Layout(owner);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QFrame *plainLine(QWidget *parent, const char *name)
{
    auto *line = named(new QFrame(parent), name);
    line->setFrameShape(QFrame::Box);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    return line;
}

} // namespace

void MainFormUi::setupUi(QWidget *form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("MainForm"));
    horizontalLayout_3 = tightLayout<QHBoxLayout>(form, "horizontalLayout_3");

    // Left pane: projects, company switch, avatar.
    leftPaneVerticalLayout = new QVBoxLayout();
    leftPaneVerticalLayout->setObjectName(QStringLiteral("leftPaneVerticalLayout"));
    leftPaneVerticalLayout->setSpacing(0);
    projectsListView = named(new HoveringListView(form), "projectsListView");
    projectsListView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    leftPaneVerticalLayout->addWidget(projectsListView);
    companyChangeLabel = named(new ClickableLabel(form), "companyChangeLabel");
    leftPaneVerticalLayout->addWidget(companyChangeLabel, 0, Qt::AlignHCenter);
    avatarLabel = named(new ClickableLabel(form), "avatarLabel");
    leftPaneVerticalLayout->addWidget(avatarLabel, 0, Qt::AlignHCenter);
    horizontalLayout_3->addLayout(leftPaneVerticalLayout);

    verticalLine = plainLine(form, "verticalLine");
    verticalLine->setFixedWidth(1);
    horizontalLayout_3->addWidget(verticalLine);

    splitter = named(new QSplitter(Qt::Horizontal, form), "splitter");
    splitter->setChildrenCollapsible(false);
    layoutWidget = named(new QWidget(splitter), "layoutWidget");
    verticalLayout = tightLayout<QVBoxLayout>(layoutWidget, "verticalLayout");

    taskbarContainerWidget = named(new QWidget(layoutWidget), "taskbarContainerWidget");
    taskbarContainerWidget->setAutoFillBackground(true);
    taskbarLayout = tightLayout<QHBoxLayout>(taskbarContainerWidget, "taskbarLayout");
    verticalLayout->addWidget(taskbarContainerWidget);

    horizontalLine = plainLine(layoutWidget, "horizontalLine");
    horizontalLine->setFixedHeight(1);
    verticalLayout->addWidget(horizontalLine);

    ticketsWidget = named(new InnerShadowWidget(layoutWidget), "ticketsWidget");
    auto *ticketsRow = tightLayout<QHBoxLayout>(ticketsWidget, "ticketsHorizontalLayout");
    ticketsStackedWidget = named(new QStackedWidget(ticketsWidget), "ticketsStackedWidget");
    ticketsRow->addWidget(ticketsStackedWidget);
    verticalLayout->addWidget(ticketsWidget, 1);
    splitter->addWidget(layoutWidget);
    horizontalLayout_3->addWidget(splitter, 1);

    // Ticket list page with its floating tool bar and hint.
    ticketsListPage = named(new QWidget(), "ticketsListPage");
    auto *listColumn = tightLayout<QVBoxLayout>(ticketsListPage, "verticalLayout_2");
    ticketsListView = named(new HoveringListView(ticketsListPage), "ticketsListView");
    ticketsListView->setContextMenuPolicy(Qt::PreventContextMenu);
    ticketsListView->setLineWidth(0);
    listColumn->addWidget(ticketsListView);

    controlBarWidget = named(new QWidget(ticketsListPage), "controlBarWidget");
    controlLayout = new QVBoxLayout(controlBarWidget);
    controlLayout->setObjectName(QStringLiteral("controlLayout"));
    controlLayout->setSpacing(6);
    controlLayout->setContentsMargins(0, 0, 0, 6);
    controlLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    controlRow = new QHBoxLayout();
    controlRow->setObjectName(QStringLiteral("horizontalLayout"));
    controlRow->setSpacing(6);
    controlRow->setContentsMargins(0, 0, 0, 6);
    syncLabel = named(new SyncButton(controlBarWidget), "syncLabel");
    controlRow->addWidget(syncLabel);
    filtersStackedWidget = named(new QStackedWidget(controlBarWidget), "filtersStackedWidget");
    filtersPage = named(new QWidget(), "filtersPage");
    auto *filtersRow = tightLayout<QHBoxLayout>(filtersPage, "filtersLayout");
    filtersRow->setSpacing(6);
    ticketFilter = named(new ComboBox(filtersPage), "ticketFilter");
    assigneeFilter = named(new ComboBox(filtersPage), "assigneeFilter");
    filtersRow->addWidget(ticketFilter);
    filtersRow->addWidget(assigneeFilter);
    filtersRow->addStretch(1);
    filtersStackedWidget->addWidget(filtersPage);
    keywordSearchPage = named(new QWidget(), "keywordSearchPage");
    auto *keywordRow = tightLayout<QHBoxLayout>(keywordSearchPage, "keywordLayout");
    keywordLineEdit = named(new QLineEdit(keywordSearchPage), "keywordLineEdit");
    keywordRow->addWidget(keywordLineEdit);
    filtersStackedWidget->addWidget(keywordSearchPage);
    controlRow->addWidget(filtersStackedWidget, 1);
    keywordSearchLabel = named(new ClickableLabel(controlBarWidget), "keywordSearchLabel");
    controlRow->addWidget(keywordSearchLabel);
    controlLayout->addLayout(controlRow);
    messageLabel = named(new QLabel(controlBarWidget), "messageLabel");
    messageLabel->setAlignment(Qt::AlignCenter);
    controlLayout->addWidget(messageLabel);
    listColumn->addWidget(controlBarWidget);

    hintWidget = named(new HintWidget(ticketsListPage), "hintWidget");
    listColumn->addWidget(hintWidget);
    ticketsStackedWidget->addWidget(ticketsListPage);

    // Project access notice.
    joinProjectNotificationPage = named(new QWidget(), "joinProjectNotificationPage");
    auto *joinLayout = tightLayout<QVBoxLayout>(joinProjectNotificationPage, "layoutJoinProject");
    joinProject = named(new JoinProjectNotification(joinProjectNotificationPage), "joinProject");
    joinLayout->addWidget(joinProject, 0, Qt::AlignCenter);
    ticketsStackedWidget->addWidget(joinProjectNotificationPage);

    // Tag management.
    manageCategoriesPage = named(new QWidget(), "manageCategoriesPage");
    layoutCatetories = tightLayout<QVBoxLayout>(manageCategoriesPage, "layoutCatetories");
    manageCategories = named(new ManageCategories(manageCategoriesPage), "manageCategories");
    layoutCatetories->addWidget(manageCategories, 0, Qt::AlignHCenter);
    ticketsStackedWidget->addWidget(manageCategoriesPage);

    // Comments of one ticket: the header bar over the list.
    ticketCommentsPage = named(new QWidget(), "ticketCommentsPage");
    verticalLayout_3 = tightLayout<QVBoxLayout>(ticketCommentsPage, "verticalLayout_3");
    commentsControlBarWidget = named(new QWidget(ticketCommentsPage), "commentsControlBarWidget");
    commentsControlLayout =
        tightLayout<QHBoxLayout>(commentsControlBarWidget, "commentsControlLayout");
    commentsControlLayout->setSpacing(6);
    editTags = named(new ClickableLabel(commentsControlBarWidget), "editTags");
    projectLogo = named(new ClickableLabel(commentsControlBarWidget), "projectLogo");
    addTag = named(new ClickableLabel(commentsControlBarWidget), "addTag");
    number = named(new ClickableLabel(commentsControlBarWidget), "number");
    tag = named(new TagLabel(commentsControlBarWidget), "tag");
    ticketNameLabel =
        named(new TicketNameEditCompleter(commentsControlBarWidget), "ticketNameLabel");
    star = named(new ClickableLabel(commentsControlBarWidget), "star");
    bug = named(new ClickableLabel(commentsControlBarWidget), "bug");
    priorityLabel = named(new ClickableLabel(commentsControlBarWidget), "priorityLabel");
    for (QWidget *w : {static_cast<QWidget *>(editTags), static_cast<QWidget *>(projectLogo),
                       static_cast<QWidget *>(addTag), static_cast<QWidget *>(number),
                       static_cast<QWidget *>(tag)})
        commentsControlLayout->addWidget(w);
    commentsControlLayout->addWidget(ticketNameLabel, 1);
    commentsControlLayout->addWidget(star);
    commentsControlLayout->addWidget(bug);
    commentsControlLayout->addWidget(priorityLabel);
    verticalLayout_3->addWidget(commentsControlBarWidget);
    commentsView = named(new CommentsView(ticketCommentsPage), "commentsView");
    verticalLayout_3->addWidget(commentsView, 1);
    commentEditor = named(new CommentEditor(ticketCommentsPage), "commentEditor");
    verticalLayout_3->addWidget(commentEditor);
    ticketsStackedWidget->addWidget(ticketCommentsPage);

    retranslateUi(form);
    // As designed, the form starts on its last page; the page picks the list itself.
    ticketsStackedWidget->setCurrentIndex(ticketsStackedWidget->count() - 1);
}

void MainFormUi::retranslateUi(QWidget *form)
{
    form->setWindowTitle(QStringLiteral("Form"));
    messageLabel->setText(QString());
    keywordLineEdit->setPlaceholderText(QObject::tr("Search tickets"));
}
