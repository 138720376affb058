// The shared-link popup on a private X server: its size follows the link, its keys act
// only while it has the keyboard, and only web links reach the desktop's opener.
#include "picturetestkit.h"
#include "testhome.h"

#include "app/uimetrics.h"
#include "widgets/linkpolicy.h"
#include "widgets/linkpreview.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>
#include "testmain.h"

static bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

class TestLinkPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sizeFollowsLink_data();
    void sizeFollowsLink();
    void showWindowFocusesCopy();
    void buttonsActAndHide_data();
    void buttonsActAndHide();
    void keysOfItsOwnWindow_data();
    void keysOfItsOwnWindow();
    void keysInAnotherWindowDoNothing();
    void onlyWebLinksOpen_data();
    void onlyWebLinksOpen();
    void closedByWindowManagerIsDeleted();
    void previewsLeftOpenGoAtTheEnd();

private:
    QStringList opened() const;
    // Makes `w` the X server's keyboard focus.
    static bool activate(QWidget *w);
    // Types `keys`, then an x into `sink`, and waits until the x arrived: every key
    // before it has been handled.
    static bool typeThenSync(const QString &keys, QLineEdit *sink);

    TestHome m_home;
    QString m_log;
};

void TestLinkPreview::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    PictureTestKit::setUp();
    // The desktop's opener is looked up once: the fake goes first on PATH before any open.
    const QString bin = m_home.path() + "/bin";
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::copy(TAVO_TEST_SUPPORT_DIR "/fakes/xdg-open", bin + "/xdg-open"));
    QFile(bin + "/xdg-open").setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    qputenv("PATH", (bin + ":").toLocal8Bit() + qgetenv("PATH"));
    m_log = m_home.path() + "/opened.txt";
    qputenv("FAKE_XDG_OPEN_LOG", m_log.toLocal8Bit());
}

void TestLinkPreview::init()
{
    QFile::remove(m_log);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
}

void TestLinkPreview::cleanup()
{
    LinkPolicy::setLinkOpener({});
}

QStringList TestLinkPreview::opened() const
{
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool TestLinkPreview::activate(QWidget *w)
{
    w->activateWindow();
    return QTest::qWaitFor([w] { return w->isActiveWindow(); }, 3000);
}

bool TestLinkPreview::typeThenSync(const QString &keys, QLineEdit *sink)
{
    const int before = sink->text().count('x');
    if (!xdotool({"key", "--clearmodifiers", keys}) || !xdotool({"type", "x"}))
        return false;
    return QTest::qWaitFor([&] { return sink->text().count('x') > before; }, 3000);
}

void TestLinkPreview::sizeFollowsLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("short picture link") << "https://ex.test/s/a1";
    QTest::newRow("long video link")
        << "https://ex.test/v/" + QString(120, 'q') + ".mp4?from=share&list=all";
}

void TestLinkPreview::sizeFollowsLink()
{
    QFETCH(QString, link);
    LinkPreview popup;
    popup.setLink(link);
    auto *field = popup.findChild<QLineEdit *>();
    QVERIFY(field);
    QVERIFY(field->isReadOnly());
    QCOMPARE(field->text(), link);
    QCOMPARE(popup.width(), field->fontMetrics().horizontalAdvance(link) + uiMetric(50));
    QCOMPARE(popup.height(), uiMetric(110));
    QCOMPARE(popup.windowTitle(), QStringLiteral("Your screenshot URL"));
    QVERIFY(popup.windowFlags() & Qt::WindowStaysOnTopHint);
    // The size holds once shown.
    popup.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QCOMPARE(popup.size(),
             QSize(field->fontMetrics().horizontalAdvance(link) + uiMetric(50), uiMetric(110)));
}

void TestLinkPreview::showWindowFocusesCopy()
{
    LinkPreview popup;
    popup.setLink(QStringLiteral("https://ex.test/s/b2"));
    popup.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QVERIFY(activate(&popup));
    auto *copy = popup.findChildren<QPushButton *>().value(0);
    QPushButton *open = nullptr;
    for (QPushButton *b : popup.findChildren<QPushButton *>()) {
        if (b->text() == QLatin1String("Copy"))
            copy = b;
        else if (b->text() == QLatin1String("Open"))
            open = b;
    }
    QVERIFY(copy && open);
    QVERIFY(open->x() < copy->x());
    QTRY_VERIFY(copy->hasFocus());
    QCOMPARE(popup.findChild<QLineEdit *>()->selectedText(),
             QStringLiteral("https://ex.test/s/b2"));
}

void TestLinkPreview::buttonsActAndHide_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Copy") << "Copy";
    QTest::newRow("Open") << "Open";
}

void TestLinkPreview::buttonsActAndHide()
{
    QFETCH(QString, button);
    const QString link = QStringLiteral("https://ex.test/s/c3");
    LinkPreview popup;
    popup.setLink(link);
    QSignalSpy closed(&popup, &LinkPreview::closed);
    popup.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    for (QPushButton *b : popup.findChildren<QPushButton *>()) {
        if (b->text() == button)
            b->click();
    }
    QVERIFY(!popup.isVisible());
    QCOMPARE(closed.count(), 1);
    if (button == "Copy") {
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QTest::qWait(200);
        QVERIFY(opened().isEmpty());
    } else {
        QTRY_COMPARE(opened(), QStringList{link});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
}

void TestLinkPreview::keysOfItsOwnWindow_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("fieldFocused");
    QTest::newRow("Ctrl+C, Copy focused") << "ctrl+c" << false;
    QTest::newRow("Ctrl+V, Copy focused") << "ctrl+v" << false;
    // The read-only field would keep Ctrl+C for itself.
    QTest::newRow("Ctrl+C, link field focused") << "ctrl+c" << true;
    QTest::newRow("Ctrl+V, link field focused") << "ctrl+v" << true;
}

void TestLinkPreview::keysOfItsOwnWindow()
{
    QFETCH(QString, keys);
    QFETCH(bool, fieldFocused);
    const QString link = QStringLiteral("https://ex.test/s/d4?x=1");
    LinkPreview popup;
    popup.setLink(link);
    QSignalSpy closed(&popup, &LinkPreview::closed);
    popup.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QVERIFY(activate(&popup));
    if (fieldFocused) {
        popup.findChild<QLineEdit *>()->setFocus();
        QTRY_VERIFY(popup.findChild<QLineEdit *>()->hasFocus());
    }
    QVERIFY(xdotool({"key", "--clearmodifiers", keys}));
    QTRY_VERIFY(!popup.isVisible());
    QCOMPARE(closed.count(), 1);
    if (keys == "ctrl+c") {
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), link);
    } else {
        QTRY_COMPARE(opened(), QStringList{link});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
}

void TestLinkPreview::keysInAnotherWindowDoNothing()
{
    const QString link = QStringLiteral("https://ex.test/s/e5");
    QWidget other;
    other.setGeometry(40, 300, 300, 60);
    auto *field = new QLineEdit(&other);
    field->setGeometry(10, 10, 250, 30);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    // Hidden popup, then a shown one: keys typed in the other program leave both alone.
    for (bool shown : {false, true}) {
        LinkPreview popup;
        popup.setLink(link);
        QSignalSpy closed(&popup, &LinkPreview::closed);
        if (shown) {
            popup.showWindow();
            QVERIFY(QTest::qWaitForWindowExposed(&popup));
        }
        QVERIFY(activate(&other));
        field->setFocus();
        QVERIFY(typeThenSync("ctrl+c", field));
        QVERIFY(typeThenSync("ctrl+v", field));
        QCOMPARE(popup.isVisible(), shown);
        QCOMPARE(closed.count(), 0);
        QVERIFY(opened().isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
}

void TestLinkPreview::onlyWebLinksOpen_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://ex.test/s/f6" << true;
    QTest::newRow("http") << "http://ex.test/s/f6" << true;
    QTest::newRow("HTTPS in capitals") << "HTTPS://ex.test/s/f6" << true;
    QTest::newRow("javascript") << "javascript:x" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("mailto") << "mailto:a@ex.test" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLinkPreview::onlyWebLinksOpen()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    QList<QUrl> handed;
    LinkPolicy::setLinkOpener([&handed](const QUrl &url) {
        handed << url;
        return true;
    });
    LinkPreview popup;
    popup.setLink(link);
    popup.showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    popup.openLinkInBrowser();
    QCOMPARE(handed.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(handed.first(), QUrl(link));
    // A refused link leaves the popup up, so the user can still copy it.
    QCOMPARE(popup.isVisible(), !opens);
    // Nor does it reach the desktop's opener by another way.
    QTest::qWait(200);
    QVERIFY(opened().isEmpty());
}

void TestLinkPreview::closedByWindowManagerIsDeleted()
{
    // As its users make it: no parent, deleted on close, also when Copy closes it.
    for (const QString how : {"close", "copy"}) {
        QPointer<LinkPreview> popup = new LinkPreview;
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->hide();
        popup->setLink(QStringLiteral("https://ex.test/s/g7"));
        QSignalSpy closed(popup.data(), &LinkPreview::closed);
        popup->showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        if (how == "close")
            popup->close();
        else
            popup->copyLinkToBuffer();
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY(popup.isNull());
    }
}

void TestLinkPreview::previewsLeftOpenGoAtTheEnd()
{
    // As the shares make them: no parent, deleted on close; one shown, one hidden again,
    // one closed and waiting for its deletion.
    auto make = [](const QString &link) {
        auto *popup = new LinkPreview;
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->hide();
        popup->setLink(link);
        popup->showWindow();
        return QPointer<LinkPreview>(popup);
    };
    const QPointer<LinkPreview> shown = make(QStringLiteral("https://ex.test/s/h1"));
    const QPointer<LinkPreview> hidden = make(QStringLiteral("https://ex.test/s/h2"));
    const QPointer<LinkPreview> closed = make(QStringLiteral("https://ex.test/s/h3"));
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    hidden->hide();
    closed->close();
    // Previews that others own are left to them.
    QWidget owner;
    const QPointer<LinkPreview> owned = new LinkPreview(&owner);
    LinkPreview kept;
    kept.setLink(QStringLiteral("https://ex.test/s/h4"));

    LinkPreview::deleteOpenPreviews();
    QVERIFY(shown.isNull());
    QVERIFY(hidden.isNull());
    QVERIFY(!owned.isNull());
    QCOMPARE(kept.link(), QStringLiteral("https://ex.test/s/h4"));
    // The closed one goes with its pending deletion, which the shutdown sends last.
    QVERIFY(!closed.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closed.isNull());
    QVERIFY(!owned.isNull());
}

TAVO_TEST_MAIN(TestLinkPreview)
#include "tst_linkpreview.moc"
