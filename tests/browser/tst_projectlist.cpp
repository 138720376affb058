// The project column offscreen at the base font: folding, filtering, ordering,
// painting and sizes, and the project access notice.
#include "browserviews.h"
#include "testhome.h"

#include "app/globals.h"
#include "mainwindow/joinprojectnotification.h"
#include "model/entitycollectionwithall.h"
#include "model/project.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>
#include "testmain.h"

namespace {
const QColor kProjectBadge(0xc4, 0x45, 0x12);
const QColor kInitials(0xed, 0x87, 0x4f);

QJsonObject project(int id, int position, const QString &name = QString())
{
    return QJsonObject{{"id", id},
                       {"position", position},
                       {"name", name.isEmpty() ? QString("Project %1").arg(id) : name}};
}

void setUnread(int id, int count)
{
    Globals::instance()->projectById(id)->setUnreadCount(count);
}
} // namespace

class TestProjectList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void foldsIntoOneRow();
    void expandedListsHiddenLast();
    void nothingHidden();
    void rolesOfRows();
    void equalPositionsKeepOrder();
    void sizeAndBadge();
    void noBadgeWithoutEvents_data();
    void noBadgeWithoutEvents();
    void hostileProjects();
    void hoverReported();

    void noticeHeadline_data();
    void noticeHeadline();
    void noticeButton();

private:
    // Display texts of the proxy's rows, top to bottom.
    QStringList shownRows() const;
    void showProjects();

    TestHome m_home;
    QScopedPointer<BrowserViews> m_views;
};

void TestProjectList::initTestCase()
{
    BrowserViews::setUpApplication();
}

void TestProjectList::init()
{
    m_views.reset(new BrowserViews);
}

void TestProjectList::cleanup()
{
    m_views.reset();
}

QStringList TestProjectList::shownRows() const
{
    QStringList rows;
    for (int row = 0; row < m_views->projectsProxy->rowCount(); ++row)
        rows << m_views->projectsProxy->index(row, 0).data().toString();
    return rows;
}

void TestProjectList::showProjects()
{
    m_views->projectList->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_views->projectList.data()));
    m_views->projectList->doItemsLayout();
}

void TestProjectList::foldsIntoOneRow()
{
    m_views->setProjects({project(10, 3, "Visible three"), project(11, 7), project(12, 3),
                          project(13, 3), project(14, 1, "Visible one")},
                         {11, 12, 13});
    setUnread(11, 2);
    setUnread(12, 4);
    setUnread(13, 1);
    setUnread(10, 9);
    ProjectsModel *model = m_views->projectsModel;
    QVERIFY(!model->showsAllProjects());
    QCOMPARE(model->hiddenCount(), 3);
    QCOMPARE(shownRows(), (QStringList{"All projects", "Visible one", "Visible three", "+3"}));

    int groupRows = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        groupRows += model->isHiddenGroupRow(model->index(row)) ? 1 : 0;
    QCOMPARE(groupRows, 1);
    QVERIFY(model->isHiddenGroupRow(model->index(3))); // the first hidden at position 3
    const QModelIndex group = m_views->projectsProxy->index(3, 0);
    QCOMPARE(group.data(ProjectsModel::UnreadCountRole).toInt(), 2 + 4 + 1);
    QCOMPARE(group.data(Qt::ToolTipRole).toString(), QString("Show hidden projects"));
    QCOMPARE(group.data(ProjectsModel::CursorRole).toInt(), int(Qt::PointingHandCursor));
    QCOMPARE(group.data(ProjectsModel::HiddenRole).toBool(), false);
    QVERIFY(!group.data(ProjectsModel::ProjectRole).isValid());
    QVERIFY(!group.data(Qt::DecorationRole).value<QPixmap>().isNull());
    QCOMPARE(m_views->projectsProxy->index(2, 0).data(ProjectsModel::UnreadCountRole).toInt(), 9);
}

void TestProjectList::expandedListsHiddenLast()
{
    m_views->setProjects({project(11, 7, "H7"), project(10, 3, "V3"), project(12, 3, "H3a"),
                          project(13, 2, "H2"), project(14, 1, "V1")},
                         {11, 12, 13});
    QCOMPARE(shownRows(), (QStringList{"All projects", "V1", "V3", "+3"}));
    QSignalSpy changed(m_views->projectsModel, &QAbstractItemModel::dataChanged);
    m_views->projectsModel->setShowHidden(true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), 5);
    m_views->projectsProxy->sort(0, Qt::AscendingOrder);
    QCOMPARE(shownRows(), (QStringList{"All projects", "V1", "V3", "H7", "H3a", "H2"}));
    QVERIFY(m_views->projectsModel->showsAllProjects());

    m_views->projectsModel->setShowHidden(false);
    m_views->projectsProxy->sort(0, Qt::AscendingOrder);
    QCOMPARE(shownRows(), (QStringList{"All projects", "V1", "V3", "+3"}));
    // The group stands at the smallest hidden position: H2.
    QVERIFY(m_views->projectsModel->isHiddenGroupRow(m_views->projectsModel->index(4)));
}

void TestProjectList::nothingHidden()
{
    m_views->setProjects({project(10, 2), project(11, 1)}, {});
    m_views->projectsModel->setShowHidden(false);
    QVERIFY(m_views->projectsModel->showsAllProjects());
    QCOMPARE(m_views->projectsModel->hiddenCount(), 0);
    QCOMPARE(shownRows(), (QStringList{"All projects", "Project 11", "Project 10"}));
    for (int row = 0; row < m_views->projectsModel->rowCount(); ++row)
        QVERIFY(!m_views->projectsModel->isHiddenGroupRow(m_views->projectsModel->index(row)));
    QVERIFY(!m_views->projectsModel->countIcon().isNull());
}

void TestProjectList::rolesOfRows()
{
    m_views->setProjects({project(10, 2, "Ten")}, {});
    ProjectsModel *model = m_views->projectsModel;
    QCOMPARE(model->rowCount(), 2);
    const QModelIndex all = model->index(0);
    QCOMPARE(all.data().toString(), QString("All projects"));
    QCOMPARE(all.data(Qt::ToolTipRole).toString(), QString("All projects"));
    auto *allProject = all.data(ProjectsModel::ProjectRole).value<Project *>();
    QVERIFY(allProject);
    QCOMPARE(allProject->id(), -1);
    QCOMPARE(allProject->position(), -1);
    QVERIFY(!all.data(Qt::DecorationRole).value<QPixmap>().isNull());
    const QModelIndex ten = model->index(1);
    QCOMPARE(ten.data().toString(), QString("Ten"));
    QVERIFY(ten.data(Qt::DecorationRole).value<QPixmap>().isNull()); // no logo yet
    QCOMPARE(ten.data(ProjectsModel::CursorRole).toInt(), 13);
    QCOMPARE(ten.data(ProjectsModel::HiddenRole).toBool(), false);
    QVERIFY(!ten.data(Qt::EditRole + 100).isValid());
    QVERIFY(!model->index(2).data().isValid());
    QVERIFY(!model->data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestProjectList::equalPositionsKeepOrder()
{
    m_views->setProjects({project(10, 5, "B"), project(11, 5, "A"), project(12, 5, "C")}, {});
    QCOMPARE(shownRows(), (QStringList{"All projects", "B", "A", "C"}));
}

void TestProjectList::sizeAndBadge()
{
    QCOMPARE(ProjectsModel::cellSide(), 51);
    QStyleOptionViewItem option;
    QCOMPARE(m_views->iconDelegate->sizeHint(option, QModelIndex()), QSize(51, 53));

    m_views->setProjects({project(10, 1, "Zeta Ypsilon")}, {});
    setUnread(10, 5);
    showProjects();
    const QImage image = m_views->grabProjects();
    const QRect row = m_views->projectList->visualRect(m_views->projectsProxy->index(1, 0));
    QCOMPARE(row.height(), 53);
    const double middle = (row.top() + row.bottom()) / 2;
    const double cellTop = middle - 51 / 2.0;
    const double cellLeft = (ProjectsModel::columnWidth() - 51) / 2.0;
    const QPoint bottomRight(qRound(cellLeft + 51) - 3, qRound(cellTop + 51) - 3);
    const QRect badge(bottomRight - QPoint(17, 17), QSize(18, 18));
    const QRect drawn = colourBounds(image, row, kProjectBadge, 4);
    QVERIFY2(badge.contains(drawn), qPrintable(QString("%1,%2 %3x%4")
                                                   .arg(drawn.x())
                                                   .arg(drawn.y())
                                                   .arg(drawn.width())
                                                   .arg(drawn.height())));
    QVERIFY(drawn.width() >= 16 && drawn.height() >= 16);
    // No logo: white initials on the generated colour, and no badge on "All projects".
    QVERIFY(countColour(image, row, kInitials, 4) > 100);
    const QRect allRow = m_views->projectList->visualRect(m_views->projectsProxy->index(0, 0));
    QCOMPARE(countColour(image, allRow, kProjectBadge, 4), 0);
}

void TestProjectList::noBadgeWithoutEvents_data()
{
    QTest::addColumn<int>("unread");
    QTest::newRow("none") << 0;
    QTest::newRow("negative") << -4;
}

void TestProjectList::noBadgeWithoutEvents()
{
    QFETCH(int, unread);
    m_views->setProjects({project(10, 1)}, {});
    setUnread(10, unread);
    showProjects();
    QCOMPARE(countColour(m_views->grabProjects(), m_views->grabProjects().rect(), kProjectBadge, 4), 0);
}

void TestProjectList::hostileProjects()
{
    const QString markup = "<img src=\"file:///dev/zero\"><span style=\"background:#00ff00\">GG"
                           "GGGG</span>";
    m_views->setProjects({project(10, 1, markup), project(10, 1, markup), project(11, INT_MIN),
                          project(12, INT_MAX, QString(20, QChar(0x200b))),
                          project(13, 0, QString::fromUtf8("שלום")), project(13, -1)},
                         {10, 11, 13});
    setUnread(10, -3);
    setUnread(11, 5);
    showProjects();
    const QImage image = m_views->grabProjects();
    QCOMPARE(countColour(image, image.rect(), QColor(0, 255, 0), 10), 0);
    int groupRows = 0;
    for (int row = 0; row < m_views->projectsProxy->rowCount(); ++row) {
        const QModelIndex index = m_views->projectsProxy->index(row, 0);
        if (index.data().toString().startsWith('+')) {
            ++groupRows;
            QVERIFY(index.data(ProjectsModel::UnreadCountRole).toInt() >= 0);
        }
    }
    QCOMPARE(groupRows, 1);
    m_views->projectsModel->setShowHidden(true);
    QCOMPARE(m_views->projectsProxy->rowCount(), m_views->projectsModel->rowCount());
    m_views->grabProjects();
}

void TestProjectList::hoverReported()
{
    m_views->setProjects({project(10, 1)}, {});
    showProjects();
    QSignalSpy hover(m_views->iconDelegate, &IconItemDelegate::hoverChanged);
    const QRect row = m_views->projectList->visualRect(m_views->projectsProxy->index(1, 0));
    QStyleOptionViewItem option;
    option.rect = row;
    const auto send = [&](QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        m_views->iconDelegate->editorEvent(&event, m_views->projectsProxy, option,
                                           m_views->projectsProxy->index(1, 0));
    };
    send(QEvent::MouseMove, row.center());
    send(QEvent::MouseMove, row.center() + QPoint(1, 0));
    send(QEvent::MouseButtonPress, row.bottomLeft() + QPoint(0, 5));
    QCOMPARE(hover.count(), 2);
    QCOMPARE(hover.at(0).at(0).toBool(), true);
    QCOMPARE(hover.at(1).at(0).toBool(), false);
}

void TestProjectList::noticeHeadline_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("bold");

    QTest::newRow("two, percent and markup")
        << QStringList{"A", "B%2"} << "<b>X</b>"
        << "You got access to A, B%2 projects owned by <b>X</b> company"
        << "A, B%2";
    QTest::newRow("one") << QStringList{"Alpha"} << "Co"
                         << "You got access to Alpha project owned by Co company"
                         << "Alpha";
    QTest::newRow("none") << QStringList() << "Co"
                          << "You got access to project owned by Co company"
                          << "";
    QTest::newRow("placeholders in names")
        << QStringList{"%1 %3", "<img src=\"file:///dev/zero\">"} << "%2"
        << "You got access to %1 %3, <img src=\"file:///dev/zero\"> projects owned by %2 company"
        << "%1 %3, <img src=\"file:///dev/zero\">";
}

void TestProjectList::noticeHeadline()
{
    QFETCH(QStringList, names);
    QFETCH(QString, company);
    QFETCH(QString, plain);
    QFETCH(QString, bold);
    JoinProjectNotification notice;
    notice.setProjects(names, company);
    QTextDocument document;
    document.setHtml(notice.headlineLabel()->text());
    QCOMPARE(document.toPlainText().simplified(), plain);
    // The bold run holds exactly the names.
    QString boldText;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontWeight() > QFont::Normal)
                boldText += it.fragment().text();
        }
    }
    QCOMPARE(boldText.simplified(), bold);
    QVERIFY(document.allFormats().size() > 0);
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    notice.grab();
}

void TestProjectList::noticeButton()
{
    JoinProjectNotification notice;
    QSignalSpy clicked(&notice, &JoinProjectNotification::clicked);
    QCOMPARE(notice.okayButton()->text(), QString("Okay"));
    QCOMPARE(notice.okayButton()->size(), QSize(135, 42));
    QCOMPARE(notice.okayButton()->cursor().shape(), Qt::PointingHandCursor);
    notice.okayButton()->click();
    QCOMPARE(clicked.count(), 1);
    QVERIFY(notice.findChild<QLabel *>("labelAccess")->text().contains("Instant messenger"));
    QVERIFY(notice.findChild<QLabel *>("labelUse")->text().contains(QChar(0xE863)));
}

TAVO_TEST_MAIN(TestProjectList)
#include "tst_projectlist.moc"
