#pragma once

class ClickableLabel;
class ComboBox;
class CommentEditor;
class CommentsView;
class HintWidget;
class HoveringListView;
class InnerShadowWidget;
class JoinProjectNotification;
class ManageCategories;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class SyncButton;
class TagLabel;
class TicketNameEditCompleter;

// The main page's widget tree, built in code with the object names other parts look
// widgets up by. The page owns every widget; this only keeps the pointers.
class MainFormUi
{
public:
    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);

    QHBoxLayout *horizontalLayout_3 = nullptr;
    QVBoxLayout *leftPaneVerticalLayout = nullptr;
    HoveringListView *projectsListView = nullptr;
    ClickableLabel *companyChangeLabel = nullptr;
    ClickableLabel *avatarLabel = nullptr;
    QFrame *verticalLine = nullptr;
    QSplitter *splitter = nullptr;
    QWidget *layoutWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *taskbarContainerWidget = nullptr;
    QHBoxLayout *taskbarLayout = nullptr;
    QFrame *horizontalLine = nullptr;
    InnerShadowWidget *ticketsWidget = nullptr;
    QStackedWidget *ticketsStackedWidget = nullptr;

    // Ticket list page.
    QWidget *ticketsListPage = nullptr;
    HoveringListView *ticketsListView = nullptr;
    QWidget *controlBarWidget = nullptr;
    QVBoxLayout *controlLayout = nullptr;
    QHBoxLayout *controlRow = nullptr;
    SyncButton *syncLabel = nullptr;
    QStackedWidget *filtersStackedWidget = nullptr;
    QWidget *filtersPage = nullptr;
    ComboBox *ticketFilter = nullptr;
    ComboBox *assigneeFilter = nullptr;
    QWidget *keywordSearchPage = nullptr;
    QLineEdit *keywordLineEdit = nullptr;
    ClickableLabel *keywordSearchLabel = nullptr;
    QLabel *messageLabel = nullptr;
    HintWidget *hintWidget = nullptr;

    // Project access notice page.
    QWidget *joinProjectNotificationPage = nullptr;
    JoinProjectNotification *joinProject = nullptr;

    // Tag management page (its panel comes with the editors).
    QWidget *manageCategoriesPage = nullptr;
    ManageCategories *manageCategories = nullptr;
    QVBoxLayout *layoutCatetories = nullptr;

    // Comments page: the ticket header over the comment list.
    QWidget *ticketCommentsPage = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QWidget *commentsControlBarWidget = nullptr;
    QHBoxLayout *commentsControlLayout = nullptr;
    ClickableLabel *editTags = nullptr;
    ClickableLabel *projectLogo = nullptr;
    ClickableLabel *addTag = nullptr;
    ClickableLabel *number = nullptr;
    TagLabel *tag = nullptr;
    TicketNameEditCompleter *ticketNameLabel = nullptr;
    ClickableLabel *star = nullptr;
    ClickableLabel *bug = nullptr;
    ClickableLabel *priorityLabel = nullptr;
    CommentsView *commentsView = nullptr;
    CommentEditor *commentEditor = nullptr;
};
