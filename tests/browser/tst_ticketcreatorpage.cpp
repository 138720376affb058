// The new-ticket form on the ticket list of a real main page: the stand-in service over
// TLS and its socket.io server, under the test X server.
#include "commentspageworld.h"
#include "processrunner.h"
#include "testmain.h"

#include "app/uimetrics.h"
#include "browser/mainformui.h"
#include "browser/projectsmodel.h"
#include "browser/projectsmodelproxy.h"
#include "editors/commenttextedit.h"
#include "editors/taglabel.h"
#include "editors/ticketcreator.h"
#include "editors/ticketnameeditcompleter.h"
#include "model/entitycollection.h"
#include "model/project.h"
#include "widgets/clickablelabel.h"
#include "widgets/comboboxicon.h"
#include "widgets/hoveringlistview.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCompleter>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>

using Reply = StandInService::Reply;

// Named, not anonymous: the test class has a member of this type.
namespace ticketcreator_test {

// Stands in for the main window: the form reaches its tag signals by name.
class TagSignalsWindow : public QWidget
{
    Q_OBJECT
signals:
    void updateCategory();
    void manageCategory();
};

} // namespace ticketcreator_test
using ticketcreator_test::TagSignalsWindow;

namespace {

constexpr int ownId = 1;
constexpr int projectFive = 5;
constexpr int projectSix = 6;
constexpr int bugTagId = 41;

QJsonObject ticketJson(int id, int number, int project = projectFive)
{
    return QJsonObject{
        {"id", id},         {"id_project", project}, {"number", number},      {"name", "Ticket"},
        {"status", "open"}, {"is_open", true},       {"priority_weight", 24}, {"is_starred", false},
        {"is_bug", false},  {"unread_events", 0}};
}

QJsonArray categories(const QStringList &names, const QList<int> &ids)
{
    QJsonArray out;
    for (int i = 0; i < names.size(); ++i)
        out.append(QJsonObject{{"id", ids.value(i)}, {"name", names.at(i)}, {"cnt_use", 1}});
    return out;
}

QByteArray pngBytes()
{
    QImage image(QSize(64, 40), QImage::Format_RGB32);
    image.fill(QColor(20, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Reply created(int id, int number)
{
    QJsonObject issue = ticketJson(id, number);
    issue.insert("name", "Created");
    return Reply::withJson(200, QJsonObject{{"issue", issue}});
}

} // namespace

class TicketCreatorPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void formSitsInTheFirstRow();
    void ownerCreatesTicketAndTheListOpensItById();
    void priorityWeightAndTagChoice_data();
    void priorityWeightAndTagChoice();
    void fileAloneCreatesTicket();
    void failedCreationKeepsTheForm_data();
    void failedCreationKeepsTheForm();
    void pendingCreationTakesNoTypingAndOnePress();
    void pictureUploadHoldsCreate();
    void hostileSubjectAndTextGoOutAsTyped();
    void nonOwnerSeesNoTagButtonsAndFormHides();
    void projectChangeEmptiesTheFormAndLogoFollows();
    void unknownProjectShowsNoLogo();
    void bugToggleFlipsTheMark();
    void ownerAddsTagFromTheSubject();

private:
    MainFormUi *ui() const { return m_form->ui; }
    TicketCreator *creator() const { return m_form->ticketCreator(); }
    CommentTextEdit *input() const { return creator()->textEdit(); }
    TicketNameEditCompleter *subject() const { return creator()->subjectEdit(); }
    QList<StandInService::Received> creations() { return m_service.received("POST", "/issues"); }
    bool chooseProject(int id, const QStringList &tags, const QList<int> &ids);
    bool pickTag(const QString &prefix, const QString &name);
    bool choosePriority(int index);
    void setOwner(bool owner);
    QString messageLine() const { return ui()->messageLabel->text(); }

    CommentsPageWorld m_world;
    TagSignalsWindow m_window;
    StandInService &m_service = m_world.service;
    std::unique_ptr<MainForm> &m_form = m_world.form;
};

void TicketCreatorPageTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    const QString error = m_world.setUp(
        QJsonObject{{"id", ownId}, {"name", "Me"}, {"role", "owner"}}, QRect(0, 0, 1200, 1000));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Globals::instance()->projects()->setFromJson(
        QJsonArray{QJsonObject{{"id", projectFive}, {"name", "Five"}, {"is_active", true}},
                   QJsonObject{{"id", projectSix}, {"name", "Six"}, {"is_active", true}}});
    Globals::instance()->setMainWindow(&m_window);
    m_form->activateWindow();
    QVERIFY(creator());
}

void TicketCreatorPageTest::init()
{
    QVERIFY(m_service.reset());
    setOwner(true);
    QVERIFY(m_service.script(
        "GET", "/issues",
        Reply::withJson(200, QJsonObject{{"issues", QJsonArray{ticketJson(12, 3)}}})));
    QVERIFY(m_world.connectSocket());
    QVERIFY(chooseProject(projectFive, {"bug", "feature", "docs"}, {bugTagId, 42, 43}));
    MessageCapture::clear();
}

void TicketCreatorPageTest::cleanup()
{
    if (m_form->m_openedTicketId != -1)
        m_form->onLeaveTicketComments();
    QTRY_VERIFY_WITH_TIMEOUT(!creator()->isSending(), scaledMs(5000));
    if (!creator()->tagChip()->isHidden())
        QTest::mouseClick(creator()->tagChip(), Qt::LeftButton);
    creator()->clearData();
    if (!m_form->isVisible()) {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    if (!m_form->isActiveWindow()) {
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
}

void TicketCreatorPageTest::cleanupTestCase()
{
    Globals::instance()->setMainWindow(nullptr);
    m_world.tearDown();
}

void TicketCreatorPageTest::setOwner(bool owner)
{
    Globals::instance()->options()->user()->fromJson(
        QJsonObject{{"id", ownId}, {"name", "Me"}, {"role", owner ? "owner" : "member"}});
}

bool TicketCreatorPageTest::chooseProject(int id, const QStringList &tags, const QList<int> &ids)
{
    if (!m_service.script("GET", "/categories",
                          Reply::withJson(200, QJsonObject{{"categories", categories(tags, ids)}})))
        return false;
    const int asked = m_service.received("GET", "/categories").size();
    QAbstractItemModel *model = ui()->projectsListView->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        auto *project = index.data(ProjectsModel::ProjectRole).value<Project *>();
        if (!project || project->id() != id)
            continue;
        const bool again = m_form->m_currentProjectId == id;
        emit ui()->projectsListView->pressed(index);
        // The same project keeps its tags; a reload brings this case's.
        if (again)
            m_form->onUpdateCategory(0);
        const bool answered = QTest::qWaitFor(
            [&] {
                return m_service.received("GET", "/categories").size() > asked &&
                       creator()->categoryNames() == tags;
            },
            scaledMs(5000));
        return answered && creator()->projectId() == id;
    }
    return false;
}

bool TicketCreatorPageTest::pickTag(const QString &prefix, const QString &name)
{
    subject()->setFocus();
    QTest::keyClicks(subject(), prefix);
    QAbstractItemView *popup = subject()->completer()->popup();
    if (!QTest::qWaitFor([&] { return popup->isVisible(); }, scaledMs(3000)))
        return false;
    QAbstractItemModel *model = popup->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(row, column);
            if (cell.data().toString() != name)
                continue;
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                              popup->visualRect(cell).center());
            return QTest::qWaitFor(
                [&] { return !creator()->tagChip()->isHidden() && subject()->text().isEmpty(); },
                scaledMs(3000));
        }
    }
    return false;
}

bool TicketCreatorPageTest::choosePriority(int index)
{
    ComboBoxIcon *chooser = creator()->priorityChooser();
    QTest::mouseClick(chooser, Qt::LeftButton);
    QListView *list = chooser->drop()->listView();
    if (!QTest::qWaitFor([&] { return list->isVisible(); }, scaledMs(3000)))
        return false;
    const QRect cell = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    return QTest::qWaitFor([&] { return chooser->currentIndex() == index; }, scaledMs(3000));
}

void TicketCreatorPageTest::formSitsInTheFirstRow()
{
    QCOMPARE(Globals::instance()->ticketCreator(), static_cast<QWidget *>(creator()));
    QCOMPARE(creator()->parentWidget(), ui()->ticketsListView->viewport());
    QVERIFY(creator()->isVisible());
    QCOMPARE(creator()->width(), contentWidth);
    QCOMPARE(creator()->height(), creator()->minimumFormHeight());
    // Row 0 keeps the form's room, and the form stands in it.
    const QModelIndex first = ui()->ticketsListView->model()->index(0, 0);
    QTRY_COMPARE(ui()->ticketsListView->visualRect(first).height(), creator()->height());
    QTRY_COMPARE(creator()->y(), ui()->ticketsListView->visualRect(first).top());
    QCOMPARE(subject()->placeholderText(), QStringLiteral(" Subject (optional)"));
    QCOMPARE(creator()->sendButton()->text(), QStringLiteral("Create"));
    QCOMPARE(creator()->priorityChooser()->currentIndex(), 4);

    // A taller text makes the form and its row grow.
    QTest::keyClicks(input(), "1");
    for (int line = 2; line <= 9; ++line) {
        QTest::keyClick(input(), Qt::Key_Return);
        QTest::keyClicks(input(), QString::number(line));
    }
    QTRY_VERIFY(creator()->height() > creator()->minimumFormHeight());
    QTRY_COMPARE(ui()->ticketsListView->visualRect(first).height(), creator()->height());
    creator()->clearData();
    QTRY_COMPARE(creator()->height(), creator()->minimumFormHeight());
}

void TicketCreatorPageTest::ownerCreatesTicketAndTheListOpensItById()
{
    Reply reply = created(777, 12);
    reply.delayMs = scaledMs(300);
    QVERIFY(m_service.script("POST", "/issues", reply));
    QVERIFY(m_service.script(
        "GET", "/issues",
        Reply::withJson(
            200, QJsonObject{{"issues", QJsonArray{ticketJson(777, 12), ticketJson(12, 3)}}})));
    QVERIFY(m_service.script("GET", "/comments/index",
                             Reply::withJson(200, QJsonObject{{"comments", QJsonArray{}}})));

    QVERIFY(pickTag("bu", "bug"));
    QCOMPARE(creator()->tagChip()->text(), QStringLiteral("bug"));
    QTest::keyClicks(subject(), "Crash");
    QVERIFY(choosePriority(0));
    QTest::mouseClick(creator()->bugToggle(), Qt::LeftButton);
    QVERIFY(creator()->isBug());
    QTest::keyClicks(input(), "Steps");
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    QVERIFY(creator()->isSending());

    QTRY_COMPARE_WITH_TIMEOUT(creations().size(), 1, scaledMs(5000));
    const QJsonObject body = creations().first().json();
    QCOMPARE(body.value("name").toString(), QStringLiteral("Crash"));
    QCOMPARE(body.value("id_project").toInt(), projectFive);
    QCOMPARE(body.value("priority_weight").toInt(), 29);
    QCOMPARE(body.value("is_bug"), QJsonValue(true));
    QCOMPARE(body.value("id_category").toInt(), bugTagId);
    const QString text = body.value("comment").toObject().value("text").toString();
    QVERIFY2(text.contains("<div>Steps</div>") && text.contains("</body>"), qPrintable(text));

    // The list opens the created ticket by its id (777), not by its number (12).
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_openedTicketId, 777, scaledMs(5000));
    QTRY_COMPARE_WITH_TIMEOUT(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketCommentsPage,
                              scaledMs(5000));
    // The form is empty again, the chip cleared after the success.
    QVERIFY(subject()->text().isEmpty());
    QVERIFY(input()->toPlainText().isEmpty());
    QVERIFY(!creator()->isBug());
    QCOMPARE(creator()->bugColor(), QColor(0x66, 0x65, 0x76));
    QCOMPARE(creator()->priorityChooser()->currentIndex(), 4);
    QVERIFY(creator()->tagChip()->isHidden());
    QVERIFY(creator()->tagChip()->text().isEmpty());
    QVERIFY(!subject()->isReadOnly());
    QVERIFY(!input()->isReadOnly());
}

void TicketCreatorPageTest::priorityWeightAndTagChoice_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("category"); // -1: absent
    const QStringList names{"bug", "feature", "docs"};
    QTest::newRow("default index, no chip")
        << 4 << names << QList<int>{41, 42, 43} << QString() << 25 << -1;
    QTest::newRow("index 7, feature")
        << 7 << names << QList<int>{41, 42, 43} << "feature" << 22 << 42;
    QTest::newRow("index 0, docs") << 0 << names << QList<int>{41, 42, 43} << "docs" << 29 << 43;
    // Names and ids of unequal lengths: no tag is sent.
    QTest::newRow("lists of unequal lengths")
        << 4 << names << QList<int>{41, 42} << "feature" << 25 << -1;
}

void TicketCreatorPageTest::priorityWeightAndTagChoice()
{
    QFETCH(int, index);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, ids);
    QFETCH(QString, tag);
    QFETCH(int, weight);
    QFETCH(int, category);
    QVERIFY(m_service.script("POST", "/issues", created(800, 20)));
    QVERIFY(chooseProject(projectSix, names, ids.mid(0, names.size())));
    if (!tag.isEmpty())
        QVERIFY(pickTag(tag.left(2), tag));
    // The service always answers lists of one length; unequal ones come only from a caller.
    if (ids.size() != names.size()) {
        QTest::qWait(scaledMs(300));
        creator()->setCategories(names, ids);
        QCOMPARE(creator()->tagChip()->text(), tag);
    }
    if (index != creator()->priorityChooser()->currentIndex())
        QVERIFY(choosePriority(index));
    QTest::keyClicks(input(), "Body");
    QTest::keyClick(input(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(creations().size(), 1, scaledMs(5000));
    const QJsonObject body = creations().first().json();
    QCOMPARE(body.value("id_project").toInt(), projectSix);
    QCOMPARE(body.value("priority_weight").toInt(), weight);
    QCOMPARE(body.value("is_bug"), QJsonValue(false));
    QCOMPARE(body.value("name").toString(), QString());
    if (category == -1)
        QVERIFY(!body.contains("id_category"));
    else
        QCOMPARE(body.value("id_category").toInt(), category);
    QTRY_VERIFY_WITH_TIMEOUT(!creator()->isSending(), scaledMs(5000));
}

void TicketCreatorPageTest::fileAloneCreatesTicket()
{
    const QJsonObject file{
        {"id", 61},
        {"is_image", false},
        {"is_video", false},
        {"mime_type", "application/pdf"},
        {"file_name", "report.pdf"},
        {"info", QJsonObject{{"file", QJsonObject{{"url", "https://f/report.pdf"}}}}}};
    QVERIFY(
        m_service.script("POST", "/comments/create-attachments",
                         Reply::withJson(200, QJsonObject{{"comment_files", QJsonArray{file}}})));
    QVERIFY(m_service.script("POST", "/issues", created(801, 21)));
    QTemporaryDir dir;
    QFile pdf(dir.filePath("report.pdf"));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    // Nothing typed, nothing attached: Create sends nothing.
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    creator()->attachFiles({pdf.fileName()}, false);
    QTRY_VERIFY_WITH_TIMEOUT(creator()->uploadsRunning() == 0 &&
                                 !creator()->attachments().isEmpty() &&
                                 creator()->attachments().first().id == 61,
                             scaledMs(5000));
    QCOMPARE(creations().size(), 0);
    QTRY_VERIFY(creator()->sendButton()->isEnabled());
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(creations().size(), 1, scaledMs(5000));
    const QString text =
        creations().first().json().value("comment").toObject().value("text").toString();
    const int block = text.indexOf("https://f/report.pdf");
    QVERIFY2(block > 0 && block < text.indexOf("</body>"), qPrintable(text));
    QTRY_VERIFY_WITH_TIMEOUT(creator()->attachments().isEmpty(), scaledMs(5000));
}

void TicketCreatorPageTest::failedCreationKeepsTheForm_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("reply");
    QTest::newRow("500") << 500 << QJsonObject{{"message", "boom"}};
    QTest::newRow("no issue") << 200 << QJsonObject{{"ok", true}};
    QTest::newRow("id -1") << 200 << QJsonObject{{"issue", QJsonObject{{"id", -1}}}};
}

void TicketCreatorPageTest::failedCreationKeepsTheForm()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, reply);
    QVERIFY(m_service.script("POST", "/issues", Reply::withJson(status, reply)));
    QVERIFY(pickTag("fe", "feature"));
    QTest::keyClicks(subject(), "Keep me");
    QVERIFY(choosePriority(6));
    QTest::mouseClick(creator()->bugToggle(), Qt::LeftButton);
    QTest::keyClicks(input(), "Still here");
    const int listQueries = m_service.received("GET", "/issues").size();
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(messageLine(),
                              QStringLiteral("Network connection failed. Try again later."),
                              scaledMs(5000));
    QVERIFY(!creator()->isSending());
    QCOMPARE(subject()->text(), QStringLiteral("Keep me"));
    QCOMPARE(input()->toPlainText(), QStringLiteral("Still here"));
    QCOMPARE(creator()->priorityChooser()->currentIndex(), 6);
    QVERIFY(creator()->isBug());
    QVERIFY(!creator()->tagChip()->isHidden());
    QCOMPARE(creator()->tagChip()->text(), QStringLiteral("feature"));
    QCOMPARE(m_form->m_ticketToOpen, -1);
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketsListPage);
    QCOMPARE(m_service.received("GET", "/issues").size(), listQueries);
    // The message goes after four seconds.
    QTest::qWait(3000);
    QCOMPARE(messageLine(), QStringLiteral("Network connection failed. Try again later."));
    QTRY_VERIFY_WITH_TIMEOUT(messageLine().isEmpty(), scaledMs(3000));

    // The same form goes out again, with its tag.
    QVERIFY(m_service.script("POST", "/issues", created(802, 22)));
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(creations().size(), 2, scaledMs(5000));
    const QJsonObject again = creations().last().json();
    QCOMPARE(again.value("name").toString(), QStringLiteral("Keep me"));
    QCOMPARE(again.value("id_category").toInt(), 42);
    QCOMPARE(again.value("priority_weight").toInt(), 23);
}

void TicketCreatorPageTest::pendingCreationTakesNoTypingAndOnePress()
{
    Reply slow = created(803, 23);
    slow.delayMs = scaledMs(1500);
    QVERIFY(m_service.script("POST", "/issues", slow));
    QVERIFY(m_service.script("GET", "/comments/index",
                             Reply::withJson(200, QJsonObject{{"comments", QJsonArray{}}})));
    QTest::keyClicks(subject(), "Once");
    QTest::keyClicks(input(), "Only once");
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    QVERIFY(creator()->isSending());
    // Typing goes nowhere and further presses send nothing while the answer is due.
    QTest::keyClicks(subject(), " more");
    QTest::keyClicks(input(), " more");
    QCOMPARE(subject()->text(), QStringLiteral("Once"));
    QCOMPARE(input()->toPlainText(), QStringLiteral("Only once"));
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    QTest::keyClick(input(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!creator()->isSending(), scaledMs(5000));
    QTest::qWait(scaledMs(300));
    QCOMPARE(creations().size(), 1);
    QVERIFY(!subject()->isReadOnly());
    QVERIFY(!input()->isReadOnly());
}

void TicketCreatorPageTest::pictureUploadHoldsCreate()
{
    QVERIFY(m_service.script("GET", "/files/shot.png",
                             Reply::withBody(200, pngBytes(), {{"Content-Type", "image/png"}})));
    const QString url = m_service.apiBaseUrl() + "/files/shot.png";
    const QJsonObject sizes{{"w", 64}, {"h", 40}};
    const QJsonObject picture{
        {"id", 71},
        {"is_image", true},
        {"is_video", false},
        {"mime_type", "image/png"},
        {"info", QJsonObject{{"file", QJsonObject{{"url", url}, {"sizes", sizes}}},
                             {"medium", QJsonObject{{"url", url}, {"sizes", sizes}}}}}};
    Reply upload = Reply::withJson(200, QJsonObject{{"comment_files", QJsonArray{picture}}});
    upload.delayMs = scaledMs(1200);
    QVERIFY(m_service.script("POST", "/comments/create-attachments", upload));
    QVERIFY(m_service.script("POST", "/issues", created(804, 24)));

    QTest::keyClicks(input(), "Look");
    QMimeData mime;
    mime.setImageData(QImage::fromData(pngBytes()));
    input()->insertFromMimeData(&mime);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/comments/create-attachments").size(), 1,
                              scaledMs(5000));
    // Still uploading: Create sends nothing.
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    QTest::keyClick(input(), Qt::Key_Return, Qt::ControlModifier);
    QTest::qWait(scaledMs(200));
    QCOMPARE(creations().size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(input()->runningUploads() == 0 && creator()->uploadsRunning() == 0,
                             scaledMs(5000));
    QTRY_VERIFY(creator()->sendButton()->isEnabled());
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(creations().size(), 1, scaledMs(5000));
    const QString text =
        creations().first().json().value("comment").toObject().value("text").toString();
    QVERIFY2(text.contains("data-id=\"71\"") && text.contains("<div>Look</div>"), qPrintable(text));
}

void TicketCreatorPageTest::hostileSubjectAndTextGoOutAsTyped()
{
    QVERIFY(m_service.script("POST", "/issues", created(805, 25)));
    // Longer than 64 characters: the rest is refused.
    QTest::keyClicks(subject(), QString(70, QLatin1Char('x')));
    QCOMPARE(subject()->text(), QString(64, QLatin1Char('x')));
    subject()->clear();
    const QString typed = QStringLiteral("<b>\"quoted\"</b> & 'x'");
    QTest::keyClicks(subject(), typed);
    // Control characters come in by pasting.
    subject()->insert(QStringLiteral("\x01\x7f|"));
    const QString hostile = typed + QStringLiteral("\x01\x7f|");
    QCOMPARE(subject()->text(), hostile);
    QTest::keyClicks(input(), "<script>alert(1)</script>");
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(creations().size(), 1, scaledMs(5000));
    const QJsonObject body = creations().first().json();
    QCOMPARE(body.value("name").toString(), hostile);
    const QString text = body.value("comment").toObject().value("text").toString();
    QVERIFY2(!text.contains("<script>") && text.contains("&lt;script&gt;alert(1)&lt;/script&gt;"),
             qPrintable(text));
}

void TicketCreatorPageTest::nonOwnerSeesNoTagButtonsAndFormHides()
{
    setOwner(false);
    subject()->setFocus();
    QTRY_VERIFY(subject()->hasFocus());
    for (const QString &typed : {QStringLiteral("bu"), QStringLiteral("no such tag")}) {
        subject()->clear();
        QTest::keyClicks(subject(), typed);
        QTest::qWait(scaledMs(100));
        QVERIFY2(creator()->manageTagsButton()->text().isEmpty(), qPrintable(typed));
        QVERIFY(!creator()->manageTagsButton()->isEnabled());
        QVERIFY2(!creator()->addTagButton()->isVisible(), qPrintable(typed));
    }
    subject()->clear();
    // The form goes with the main page for a member, and stays hidden after it.
    m_form->hide();
    QVERIFY(creator()->isHidden());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(creator()->isHidden());
    const QModelIndex first = ui()->ticketsListView->model()->index(0, 0);
    QTRY_COMPARE(ui()->ticketsListView->visualRect(first).height(), 0);
    // Choosing the project again brings it back.
    QVERIFY(chooseProject(projectSix, {"bug"}, {41}));
    QVERIFY(chooseProject(projectFive, {"bug"}, {41}));
    QVERIFY(creator()->isVisible());

    // An owner keeps it through the same.
    setOwner(true);
    m_form->hide();
    QVERIFY(!creator()->isHidden());
}

void TicketCreatorPageTest::ownerAddsTagFromTheSubject()
{
    QVERIFY(m_service.script(
        "POST", "/categories",
        Reply::withJson(200,
                        QJsonObject{{"category", QJsonObject{{"id", 90}, {"name", "Urgent"}}}})));
    // Focus goes only to a widget of the active window.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get(), scaledMs(5000)));
    input()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(input()->hasFocus(), scaledMs(5000));
    QVERIFY(creator()->manageTagsButton()->text().isEmpty());
    subject()->setFocus();
    QTRY_VERIFY(subject()->hasFocus());
    QCOMPARE(creator()->manageTagsButton()->text(), QString(QChar(0xE828)));
    QVERIFY(creator()->manageTagsButton()->isEnabled());
    QTest::keyClicks(subject(), "Urgent");
    QTRY_VERIFY(creator()->addTagButton()->isVisible());
    QVERIFY(!creator()->logoLabel()->isVisible());
    QSignalSpy reload(&m_window, &TagSignalsWindow::updateCategory);
    QSignalSpy manage(&m_window, &TagSignalsWindow::manageCategory);
    QTest::mouseClick(creator()->addTagButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/categories").size(), 1, scaledMs(5000));
    QCOMPARE(m_service.received("POST", "/categories").first().json(),
             (QJsonObject{{"id_project", projectFive}, {"name", "Urgent"}, {"cnt_use", 0}}));
    QTRY_VERIFY_WITH_TIMEOUT(!creator()->tagChip()->isHidden(), scaledMs(5000));
    QCOMPARE(creator()->tagChip()->text(), QStringLiteral("Urgent"));
    // The name typed goes from the field once it is the chip.
    QTRY_VERIFY_WITH_TIMEOUT(subject()->text().isEmpty(), scaledMs(2000));
    QVERIFY(creator()->logoLabel()->isVisible());
    QVERIFY(!creator()->addTagButton()->isVisible());
    // The main window reloads the tags; the manage-tags glyph opens their page.
    QCOMPARE(reload.count(), 1);
    // Back into the subject field from the text, as a user would.
    input()->setFocus();
    QTRY_VERIFY(input()->hasFocus());
    QTRY_VERIFY(creator()->manageTagsButton()->text().isEmpty());
    subject()->setFocus();
    QTRY_VERIFY(subject()->hasFocus());
    QTRY_COMPARE(creator()->manageTagsButton()->text(), QString(QChar(0xE828)));
    QTest::mouseClick(creator()->manageTagsButton(), Qt::LeftButton);
    QCOMPARE(manage.count(), 1);
}

void TicketCreatorPageTest::projectChangeEmptiesTheFormAndLogoFollows()
{
    QTest::keyClicks(subject(), "Draft");
    QTest::keyClicks(input(), "Draft text");
    QCOMPARE(subject()->text(), QStringLiteral("Draft"));
    QVERIFY(choosePriority(2));
    QCOMPARE(subject()->text(), QStringLiteral("Draft"));
    QTest::mouseClick(creator()->bugToggle(), Qt::LeftButton);
    QCOMPARE(subject()->text(), QStringLiteral("Draft"));
    // The same project again keeps what was typed.
    QVERIFY(chooseProject(projectFive, {"bug"}, {41}));
    QCOMPARE(subject()->text(), QStringLiteral("Draft"));
    QCOMPARE(input()->toPlainText(), QStringLiteral("Draft text"));
    QCOMPARE(creator()->priorityChooser()->currentIndex(), 2);
    // Another empties it.
    QVERIFY(chooseProject(projectSix, {"bug"}, {41}));
    QVERIFY(subject()->text().isEmpty());
    QVERIFY(input()->toPlainText().isEmpty());
    QCOMPARE(creator()->priorityChooser()->currentIndex(), 4);
    QVERIFY(!creator()->isBug());

    // The logo follows the project's picture.
    QVERIFY(creator()->logoLabel()->isVisible());
    const QImage before = creator()->logoLabel()->pixmap(Qt::ReturnByValue).toImage();
    auto *project = Globals::instance()->projectById(projectSix);
    QVariantMap map = project->toVariantMap().toMap();
    QPixmap red(64, 64);
    red.fill(Qt::red);
    // The picture as the cache stores it (the one entry holding a pixmap).
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->userType() == QMetaType::QPixmap)
            *it = red;
    project->fromVariantMap(map);
    emit project->dataUpdated();
    const QImage after = creator()->logoLabel()->pixmap(Qt::ReturnByValue).toImage();
    QVERIFY(before != after);
    const QPoint centre(after.width() / 2, after.height() / 2);
    QCOMPARE(after.pixelColor(centre), QColor(Qt::red));
    // Leaving the project lets its updates go.
    QVERIFY(chooseProject(projectFive, {"bug"}, {41}));
    const QImage five = creator()->logoLabel()->pixmap(Qt::ReturnByValue).toImage();
    emit project->dataUpdated();
    QCOMPARE(creator()->logoLabel()->pixmap(Qt::ReturnByValue).toImage(), five);
}

void TicketCreatorPageTest::unknownProjectShowsNoLogo()
{
    QVERIFY(m_service.script("POST", "/issues", created(806, 26)));
    creator()->setProjectId(4711);
    QVERIFY(!creator()->logoLabel()->isVisible());
    QVERIFY(!creator()->logoLabel()->isEnabled());
    creator()->setCategories({"bug"}, {41});
    QVERIFY(!creator()->logoLabel()->isVisible());
    // The form writes into the id it was given; the service decides.
    QTest::keyClicks(input(), "Where");
    QTest::mouseClick(creator()->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(creations().size(), 1, scaledMs(5000));
    QCOMPARE(creations().first().json().value("id_project").toInt(), 4711);
    QTRY_VERIFY_WITH_TIMEOUT(!creator()->isSending(), scaledMs(5000));
    QVERIFY(chooseProject(projectFive, {"bug"}, {41}));
    QVERIFY(creator()->logoLabel()->isVisible());
}

void TicketCreatorPageTest::bugToggleFlipsTheMark()
{
    QCOMPARE(creator()->bugColor(), QColor(0x66, 0x65, 0x76));
    const QImage off = creator()->bugToggle()->normalPixmap().toImage();
    QTest::mouseClick(creator()->bugToggle(), Qt::LeftButton);
    QVERIFY(creator()->isBug());
    QCOMPARE(creator()->bugColor(), QColor(0xc4, 0x45, 0x12));
    QVERIFY(creator()->bugToggle()->normalPixmap().toImage() != off);
    QTest::mouseClick(creator()->bugToggle(), Qt::LeftButton);
    QVERIFY(!creator()->isBug());
    QCOMPARE(creator()->bugToggle()->normalPixmap().toImage(), off);
}

TAVO_TEST_MAIN(TicketCreatorPageTest)
#include "tst_ticketcreatorpage.moc"
