// The tag management page of a real main page under a private X server: real clicks and
// keys (xdotool), the stand-in service over TLS answering the tag requests.
#include "commentspageworld.h"
#include "mainformtestsupport.h"
#include "messagecapture.h"
#include "standinservice.h"

#include "api/ticketsapi.h"
#include "browser/mainform.h"
#include "browser/mainformui.h"
#include "editors/managecategories.h"
#include "editors/managecategoriesmodel.h"
#include "editors/managecategoriesview.h"
#include "editors/ticketcreator.h"
#include "editors/ticketnameeditcompleter.h"
#include "widgets/categorydialog.h"
#include "widgets/categorydialogconfirm.h"
#include "widgets/checkboxlabel.h"
#include "widgets/clickablelabel.h"

#include "testmain.h"
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QtTest>

using Reply = StandInService::Reply;

namespace {

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

class PressLog : public QObject
{
public:
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            ++presses;
        return false;
    }
};

QJsonObject tag(int id, const QString &name, const QJsonValue &useCount = 0)
{
    QJsonObject object{{"id", id}, {"name", name}};
    if (!useCount.isUndefined())
        object.insert("cnt_use", useCount);
    return object;
}

Reply tagsReply(const QJsonArray &tags, int delayMs = 0)
{
    Reply reply = Reply::withJson(200, QJsonObject{{"categories", tags}});
    reply.times = 1;
    reply.delayMs = delayMs;
    return reply;
}

const QJsonArray ownTags{tag(21, "bug", 4), tag(22, "ui", 9), tag(23, "docs", 0),
                         tag(24, "api", 12), tag(25, "build", 3)};
const QJsonArray suggestedTags{tag(31, "auto-a", 1), tag(32, "auto-b", 2), tag(33, "auto-c", 5)};

QStringList namesOf(const QJsonArray &tags)
{
    QStringList names;
    for (const QJsonValue &t : tags)
        names.append(t.toObject().value("name").toString());
    return names;
}

QSet<QString> asSet(const QJsonValue &array)
{
    QSet<QString> set;
    for (const QJsonValue &v : array.toArray())
        set.insert(v.isString() ? v.toString() : QStringLiteral("not a string"));
    return set;
}

} // namespace

class ManageCategoriesPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void opensOnTheUsersTags();
    void editRenamesTheClickedTag();
    void createAddsToTheProject();
    void deleteSendsTheCheckedIds();
    void suggestedModeAndMove();
    void repliesInReverseOrder_data();
    void repliesInReverseOrder();
    void olderOwnReplyIsDropped();
    void serviceWeights();
    void editedWeightsAsTheFieldAllows_data();
    void editedWeightsAsTheFieldAllows();
    void doubleEsc_data();
    void doubleEsc();
    void projectPressLeavesThePage();
    void signOutOnUnauthorized();

private:
    // A part of the panel's form, by its object name.
    template <typename T> T *part(const char *name) const
    {
        return panel()->findChild<T *>(QLatin1String(name));
    }
    MainFormUi *ui() const { return m_form->ui; }
    ManageCategories *panel() const { return ui()->manageCategories; }
    bool loadOwnTags(const QJsonArray &tags);
    bool openPage(const QJsonArray &tags);
    bool click(QWidget *widget, const QPoint &local);
    bool clickCell(int position, bool checkSquare);
    int requestCount(const QByteArray &method, const QString &path)
    {
        return m_service.received(method, path).size();
    }

    CommentsPageWorld m_world;
    StandInService &m_service = m_world.service;
    std::unique_ptr<MainForm> &m_form = m_world.form;
    static bool offered(MainForm *form, const QStringList &names);
};

// The names the header's completer and the new-ticket form offer.
bool ManageCategoriesPageTest::offered(MainForm *form, const QStringList &names)
{
    TicketCreator *creator = form->ticketCreator();
    return form->ui->ticketNameLabel->completions() == names && creator &&
           creator->categoryNames() == names;
}

void ManageCategoriesPageTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display");
    const QString error = m_world.setUp(CommentsPageWorld::owner(), QRect(20, 20, 1200, 960));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void ManageCategoriesPageTest::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(m_service.script("GET", "/issues",
                             Reply::withJson(200, QJsonObject{{"issues", QJsonArray{}}})));
    m_form->m_currentProjectId = 1;
    MessageCapture::clear();
}

void ManageCategoriesPageTest::cleanup()
{
    if (!m_form)
        return;
    if (ui()->ticketsStackedWidget->currentWidget() == ui()->manageCategoriesPage)
        m_form->onReturnFromManageCategories(1);
    // The reset's reload answers before the next case.
    QTest::qWait(300);
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_ticketsApi->isBusy(), 5000);
}

void ManageCategoriesPageTest::cleanupTestCase()
{
    m_world.tearDown();
}

bool ManageCategoriesPageTest::loadOwnTags(const QJsonArray &tags)
{
    if (!m_service.script("GET", "/categories", tagsReply(tags)))
        return false;
    m_form->onUpdateCategory(0);
    return QTest::qWaitFor([&] { return m_form->m_categoryNames == namesOf(tags); }, 5000);
}

bool ManageCategoriesPageTest::openPage(const QJsonArray &tags)
{
    if (!loadOwnTags(tags))
        return false;
    m_form->onManageCategories();
    if (ui()->ticketsStackedWidget->currentWidget() != ui()->manageCategoriesPage ||
        !QTest::qWaitForWindowExposed(panel()))
        return false;
    // The table has grown to its rows.
    const int rows = panel()->model()->rowCount();
    return QTest::qWaitFor(
        [&] { return panel()->view()->viewport()->height() >= rows * uiMetric(41); }, 3000);
}

bool ManageCategoriesPageTest::click(QWidget *widget, const QPoint &local)
{
    // The main page holds native child windows whose X positions trail Qt's layout, so
    // the page's own clicks go in as Qt events (the panel's test clicks for real).
    QWidget *target = widget->childAt(local) ? widget->childAt(local) : widget;
    const QPoint at = target->mapFrom(widget, local);
    PressLog log;
    target->installEventFilter(&log);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QTest::qWait(20);
    return log.presses > 0;
}

bool ManageCategoriesPageTest::clickCell(int position, bool checkSquare)
{
    ManageCategoriesView *view = panel()->view();
    const int rows = view->model()->rowCount();
    const QRect cell = view->visualRect(view->model()->index(position % rows, position / rows));
    const int x = checkSquare ? uiMetric(20) : cell.width() / 2;
    return click(view->viewport(), QPoint(cell.left() + x, cell.center().y()));
}

void ManageCategoriesPageTest::opensOnTheUsersTags()
{
    QVERIFY(openPage(ownTags));
    QCOMPARE(panel()->categoryIds(), QList<int>({21, 22, 23, 24, 25}));
    QCOMPARE(panel()->model()->rowCount(), 3);
    QCOMPARE(panel()->model()->index(0, 1).data().toString(), QString("api"));
    QCOMPARE(panel()->view()->parentWidget(), panel());
    QVERIFY(panel()->isVisible());
}

void ManageCategoriesPageTest::editRenamesTheClickedTag()
{
    QVERIFY(openPage(ownTags));
    QJsonArray renamed = ownTags;
    renamed[0] = tag(21, "defect", 7);
    QVERIFY(m_service.script("GET", "/categories", tagsReply(renamed)));
    QVERIFY(m_service.script("PUT", "/categories/21", Reply::withJson(200, QJsonObject{})));
    QVERIFY(clickCell(0, false));
    QTRY_VERIFY(panel()->openCategoryDialog());
    QPointer<CategoryDialog> dialog = panel()->openCategoryDialog();
    QCOMPARE(dialog->nameEdit()->text(), QString("bug"));
    dialog->nameEdit()->clear();
    QTest::keyClicks(dialog->nameEdit(), "defect");
    dialog->weightEdit()->clear();
    QTest::keyClicks(dialog->weightEdit(), "7x");
    QTRY_COMPARE(dialog->weightEdit()->text(), QString("7"));
    QVERIFY(click(dialog->saveButton(), dialog->saveButton()->rect().center()));
    QTRY_VERIFY(!dialog);

    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/categories/21"), 1, 5000);
    QCOMPARE(m_service.received("PUT", "/categories/21").first().json(),
             QJsonObject({{"name", "defect"}, {"cnt_use", 7}}));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("GET", "/categories"), 2, 5000);
    QCOMPARE(
        m_service.received("GET", "/categories").last().query.queryItemValue("filters[is_auto]"),
        QString("0"));
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_categoryNames.first(), QString("defect"), 5000);
    QVERIFY(offered(m_form.get(), m_form->m_categoryNames));
    QCOMPARE(panel()->model()->index(0, 0).data().toString(), QString("defect"));
    QCOMPARE(requestCount("PUT", "/categories/22"), 0);
}

void ManageCategoriesPageTest::createAddsToTheProject()
{
    QVERIFY(openPage(ownTags));
    Reply created = Reply::withJson(200, QJsonObject{{"category", tag(26, "new")}});
    QVERIFY(m_service.script("POST", "/categories", created));
    QVERIFY(m_service.script("GET", "/categories", tagsReply(ownTags)));
    QVERIFY(click(part<QPushButton>("addnew"), part<QPushButton>("addnew")->rect().center()));
    QTRY_VERIFY(panel()->openCategoryDialog());
    QPointer<CategoryDialog> dialog = panel()->openCategoryDialog();
    QTest::keyClicks(dialog->nameEdit(), "new");
    QVERIFY(click(dialog->saveButton(), dialog->saveButton()->rect().center()));
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("POST", "/categories"), 1, 5000);
    const QJsonObject body = m_service.received("POST", "/categories").first().json();
    QCOMPARE(body.value("name").toString(), QString("new"));
    QCOMPARE(body.value("cnt_use").toInt(-1), 0);
    QCOMPARE(body.value("id_project").toInt(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("GET", "/categories"), 2, 5000);
}

void ManageCategoriesPageTest::deleteSendsTheCheckedIds()
{
    QVERIFY(openPage(ownTags));
    for (int position : {1, 3, 4})
        QVERIFY(clickCell(position, true));
    ClickableLabel *deleteIcon = part<ClickableLabel>("removeselected");
    // "NO" first: nothing goes out.
    QVERIFY(click(deleteIcon, deleteIcon->rect().center()));
    QTRY_VERIFY(panel()->openConfirmation());
    QPointer<CategoryDialogConfirm> confirm = panel()->openConfirmation();
    QVERIFY(click(confirm->noButton(), confirm->noButton()->rect().center()));
    QTRY_VERIFY(!confirm);

    QVERIFY(m_service.script("GET", "/categories", tagsReply(QJsonArray{ownTags[0], ownTags[2]})));
    QVERIFY(m_service.script("PUT", "/categories/delete", Reply::withJson(200, QJsonObject{})));
    QVERIFY(click(deleteIcon, deleteIcon->rect().center()));
    QTRY_VERIFY(panel()->openConfirmation());
    confirm = panel()->openConfirmation();
    QCOMPARE(confirm->messageLabel()->text(), QString("Delete 3 tags?"));
    QVERIFY(click(confirm->yesButton(), confirm->yesButton()->rect().center()));
    QTRY_VERIFY(!confirm);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/categories/delete"), 1, 5000);
    const QJsonObject body = m_service.received("PUT", "/categories/delete").first().json();
    QJsonValue ids;
    for (const QString &key : body.keys())
        if (body.value(key).isArray())
            ids = body.value(key);
    QCOMPARE(asSet(ids), QSet<QString>({"22", "24", "25"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_categoryIds, QList<int>({21, 23}), 5000);
    QCOMPARE(panel()->categoryIds(), QList<int>({21, 23}));
}

void ManageCategoriesPageTest::suggestedModeAndMove()
{
    QVERIFY(openPage(ownTags));
    QVERIFY(m_service.script("GET", "/categories", tagsReply(suggestedTags)));
    CheckBoxLabel *suggested = part<CheckBoxLabel>("suggested");
    QVERIFY(click(suggested, suggested->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(panel()->categoryIds(), QList<int>({31, 32, 33}), 5000);
    QCOMPARE(
        m_service.received("GET", "/categories").last().query.queryItemValue("filters[is_auto]"),
        QString("1"));
    QVERIFY(!part<QPushButton>("addnew")->isEnabled());
    // The page's own lists keep the user's tags.
    QCOMPARE(m_form->m_categoryNames, namesOf(ownTags));
    QVERIFY(offered(m_form.get(), namesOf(ownTags)));
    QCOMPARE(m_form->m_categoryIds, QList<int>({21, 22, 23, 24, 25}));

    ClickableLabel *move = part<ClickableLabel>("move");
    QVERIFY(!move->isEnabled());
    QVERIFY(clickCell(0, true));
    QVERIFY(move->isEnabled());
    QVERIFY(clickCell(2, true));
    QJsonArray grown = ownTags;
    grown.append(tag(31, "auto-a", 1));
    grown.append(tag(33, "auto-c", 5));
    QVERIFY(m_service.script("GET", "/categories", tagsReply(grown)));
    QVERIFY(m_service.script("PUT", "/categories/liven-up", Reply::withJson(200, QJsonObject{})));
    QVERIFY(click(move, move->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/categories/liven-up"), 1, 5000);
    const QJsonObject body = m_service.received("PUT", "/categories/liven-up").first().json();
    QJsonValue ids;
    for (const QString &key : body.keys())
        if (body.value(key).isArray())
            ids = body.value(key);
    QCOMPARE(asSet(ids), QSet<QString>({"31", "33"}));
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_categoryNames, namesOf(grown), 5000);
    QCOMPARE(
        m_service.received("GET", "/categories").last().query.queryItemValue("filters[is_auto]"),
        QString("0"));
    QVERIFY(!panel()->m_showSuggested);
    QVERIFY(!suggested->isChecked());
    QTRY_COMPARE(panel()->categoryIds().size(), 7);
    QVERIFY(part<QPushButton>("addnew")->isEnabled());
}

void ManageCategoriesPageTest::repliesInReverseOrder_data()
{
    QTest::addColumn<bool>("suggestedLast");
    QTest::newRow("suggested asked last") << true;
    QTest::newRow("own asked last") << false;
}

void ManageCategoriesPageTest::repliesInReverseOrder()
{
    QFETCH(bool, suggestedLast);
    QVERIFY(openPage(ownTags));
    const QJsonArray first = suggestedLast ? ownTags : suggestedTags;
    const QJsonArray second = suggestedLast ? suggestedTags : ownTags;
    // The first request answers last.
    QVERIFY(m_service.script("GET", "/categories", tagsReply(first, 600)));
    QVERIFY(m_service.script("GET", "/categories", tagsReply(second)));
    if (suggestedLast) {
        panel()->reset();
        part<CheckBoxLabel>("suggested")->setChecked(true);
        panel()->m_showSuggested = true;
        m_form->onUpdateCategory(1);
    } else {
        part<CheckBoxLabel>("suggested")->setChecked(true);
        panel()->m_showSuggested = true;
        m_form->onUpdateCategory(1);
        panel()->reset();
    }
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("GET", "/categories"), 3, 5000);
    QTest::qWait(1000);
    QCOMPARE(panel()->model()->index(0, 0).data().toString(), namesOf(second).first());
    QCOMPARE(m_form->m_categoryNames, namesOf(ownTags));
    QVERIFY(offered(m_form.get(), namesOf(ownTags)));
    QCOMPARE(m_form->m_categoryIds, QList<int>({21, 22, 23, 24, 25}));
}

void ManageCategoriesPageTest::olderOwnReplyIsDropped()
{
    QVERIFY(openPage(ownTags));
    QVERIFY(m_service.script("GET", "/categories", tagsReply(QJsonArray{tag(40, "old")}, 600)));
    QVERIFY(m_service.script("GET", "/categories", tagsReply(QJsonArray{tag(41, "new")})));
    m_form->onUpdateCategory(0);
    m_form->onUpdateCategory(0);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->m_categoryIds, QList<int>({41}), 5000);
    QTest::qWait(900);
    QCOMPARE(m_form->m_categoryIds, QList<int>({41}));
    QCOMPARE(panel()->categoryIds(), QList<int>({41}));
}

void ManageCategoriesPageTest::serviceWeights()
{
    const QJsonArray odd{tag(51, "missing", QJsonValue::Undefined),
                         tag(52, "text", "12"),
                         tag(53, "<b>html</b>", 999999),
                         tag(54, "", 2),
                         tag(55, "bug", 1),
                         tag(56, "bug", 1)};
    QVERIFY(openPage(odd));
    ManageCategoriesModel *model = panel()->model();
    auto weightAt = [&](int position) {
        return model->index(position % 3, position / 3)
            .data(ManageCategoriesModel::WeightRole)
            .toString();
    };
    QCOMPARE(weightAt(0), QString("0"));
    QCOMPARE(weightAt(1), QString("0"));
    QCOMPARE(weightAt(2), QString("999999"));
    // A repeated name maps to its own id.
    QVERIFY(clickCell(5, false));
    QTRY_VERIFY(panel()->openCategoryDialog());
    QPointer<CategoryDialog> dialog = panel()->openCategoryDialog();
    dialog->setValues("bug2", "1");
    QVERIFY(m_service.script("GET", "/categories", tagsReply(odd)));
    QVERIFY(m_service.script("PUT", "/categories/56", Reply::withJson(200, QJsonObject{})));
    QVERIFY(click(dialog->saveButton(), dialog->saveButton()->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/categories/56"), 1, 5000);
    QCOMPARE(requestCount("PUT", "/categories/55"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("GET", "/categories"), 2, 5000);
    // Markup in a name stays text in the edit dialog.
    QVERIFY(clickCell(2, false));
    QTRY_VERIFY(panel()->openCategoryDialog());
    QCOMPARE(panel()->openCategoryDialog()->nameEdit()->text(), QString("<b>html</b>"));
    panel()->openCategoryDialog()->close();
}

void ManageCategoriesPageTest::editedWeightsAsTheFieldAllows_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("sent");
    QTest::newRow("in range") << 12 << "12" << 12;
    QTest::newRow("zero") << 0 << "0" << 0;
    QTest::newRow("the largest") << 999999 << "999999" << 999999;
    QTest::newRow("negative") << -5 << "0" << 0;
    QTest::newRow("seven digits") << 1234567 << "999999" << 999999;
    QTest::newRow("the largest integer") << 2147483647 << "999999" << 999999;
}

// The service's weight opens the edit dialog as the field allows it, and Save sends
// what the field shows.
void ManageCategoriesPageTest::editedWeightsAsTheFieldAllows()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, sent);
    const QJsonArray tags{tag(61, "weighted", stored)};
    QVERIFY(openPage(tags));
    QVERIFY(m_service.script("GET", "/categories", tagsReply(tags)));
    QVERIFY(m_service.script("PUT", "/categories/61", Reply::withJson(200, QJsonObject{})));
    QVERIFY(clickCell(0, false));
    QTRY_VERIFY(panel()->openCategoryDialog());
    QPointer<CategoryDialog> dialog = panel()->openCategoryDialog();
    QCOMPARE(dialog->weightEdit()->text(), shown);
    QVERIFY(dialog->weightEdit()->hasAcceptableInput());
    QVERIFY(click(dialog->saveButton(), dialog->saveButton()->rect().center()));
    QTRY_VERIFY(!dialog);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("PUT", "/categories/61"), 1, 5000);
    QCOMPARE(m_service.received("PUT", "/categories/61").first().json(),
             QJsonObject({{"name", "weighted"}, {"cnt_use", sent}}));
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("GET", "/categories"), 2, 5000);
}

void ManageCategoriesPageTest::doubleEsc_data()
{
    QTest::addColumn<bool>("ticketShown");
    QTest::addColumn<bool>("twice");
    QTest::newRow("from the list, one Esc") << false << false;
    QTest::newRow("from the list, two") << false << true;
}

void ManageCategoriesPageTest::doubleEsc()
{
    QFETCH(bool, twice);
    QVERIFY(openPage(ownTags));
    m_form->activateWindow();
    QTRY_VERIFY(m_form->isActiveWindow());
    // The page takes the keyboard when it opens.
    QTRY_VERIFY(panel()->view()->hasFocus());
    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_VERIFY(m_form->m_categoriesEscArmed);
    if (twice) {
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_COMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketsListPage);
        QVERIFY(MessageCapture::count("Double Esc on manageCategories") == 1);
        return;
    }
    // The flag runs out: a later Esc only arms it again.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->m_categoriesEscArmed, 3000);
    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_VERIFY(m_form->m_categoriesEscArmed);
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->manageCategoriesPage);
}

void ManageCategoriesPageTest::projectPressLeavesThePage()
{
    QVERIFY(openPage(ownTags));
    QVERIFY(clickCell(0, false));
    QTRY_VERIFY(panel()->openCategoryDialog());
    QPointer<CategoryDialog> dialog = panel()->openCategoryDialog();
    part<CheckBoxLabel>("suggested")->setChecked(true);
    panel()->m_showSuggested = true;
    QVERIFY(m_service.script("GET", "/categories", tagsReply(ownTags)));
    m_form->onReturnFromManageCategories(1);
    QCOMPARE(ui()->ticketsStackedWidget->currentWidget(), ui()->ticketsListPage);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
    QVERIFY(!panel()->m_showSuggested);
    QTRY_COMPARE_WITH_TIMEOUT(requestCount("GET", "/categories"), 2, 5000);
}

void ManageCategoriesPageTest::signOutOnUnauthorized()
{
    QVERIFY(openPage(ownTags));
    Globals::instance()->setMainWindow(m_form.get());
    QSignalSpy signedOut(m_form.get(), &MainForm::logout);
    QVERIFY(clickCell(1, false));
    QTRY_VERIFY(panel()->openCategoryDialog());
    QPointer<CategoryDialog> dialog = panel()->openCategoryDialog();
    dialog->setValues("x", "1");
    QVERIFY(m_service.script("PUT", "/categories/22", Reply::withJson(401, QJsonObject{})));
    QVERIFY(click(dialog->saveButton(), dialog->saveButton()->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(signedOut.count(), 1, 5000);
    QTest::qWait(200);
    QCOMPARE(signedOut.count(), 1);
    QCOMPARE(requestCount("GET", "/categories"), 1);
    Globals::instance()->setMainWindow(nullptr);
    // The window takes the page away; nothing of the page is left on screen.
    m_form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::allWidgets())
        QVERIFY(!qobject_cast<CategoryDialog *>(w) && !qobject_cast<CategoryDialogConfirm *>(w));
}

TAVO_TEST_MAIN(ManageCategoriesPageTest)
#include "tst_managecategoriespage.moc"
