#include "mediatestkit.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"

#include "api/apiconstants.h"
#include "app/globals.h"
#include "app/uimetrics.h"
#include "comments/commenteditorgraphics.h"
#include "comments/commentimagelabel.h"
#include "comments/inlinevideoplayback.h"
#include "comments/interactiveviewer.h"
#include "comments/viewertextedit.h"
#include "gallery/displayimage.h"
#include "kits/waitingspinnerwidget.h"
#include "widgets/fontellobutton.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>
#include "testmain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {
QPixmap solid(int w, int h, const QColor &colour = QColor(200, 40, 40))
{
    QPixmap p(w, h);
    p.fill(colour);
    return p;
}

QByteArray png(int w, int h)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    solid(w, h).toImage().save(&buffer, "PNG");
    return bytes;
}

QColor pixel(QWidget *w, const QPoint &at)
{
    return w->grab().toImage().pixelColor(at);
}

// True when some process holds the fifo open for reading.
bool fifoHasReader(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Delayed work queued by the caption editor, run when the test says.
struct ManualDelays
{
    QList<int> delays;
    QList<std::function<void()>> pending;
    ViewerTextEdit::DelayRunner runner()
    {
        return [this](int ms, QObject *, std::function<void()> fn) {
            delays << ms;
            pending << std::move(fn);
        };
    }
    void runAll()
    {
        const auto fns = pending;
        pending.clear();
        for (const auto &fn : fns)
            fn();
    }
};
} // namespace

// The picture label, the editor's attachment preview and its caption editor.
class TestCommentImageWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void labelScalesToItsWidth_data();
    void labelScalesToItsWidth();
    void emptyPictureShowsNothing();
    void labelClicksNeedLeftPressAndReleaseInside_data();
    void labelClicksNeedLeftPressAndReleaseInside();
    void pictureClickOpensTheViewer_data();
    void pictureClickOpensTheViewer();
    void buttonsShowOnlyUnderThePointer();
    void outlineFollowsHoverAndEditing();
    void firstResizeOpensTheCaptionOnce();
    void captionButtonTogglesOrFocuses();
    void returnEndsEditingShiftReturnBreaksTheLine();
    void pendingCaptionOnlyAtTheFirstShow();
    void pastedHtmlBecomesPlainText();

private:
    std::unique_ptr<InteractiveViewer> shownViewer(ManualDelays *delays = nullptr,
                                                   const QString &caption = QString());

    StandInService m_service;
    QTemporaryDir m_dir;
};

void TestCommentImageWidgets::initTestCase()
{
    QCoreApplication::setOrganizationName("Morvatex");
    QCoreApplication::setApplicationName("Tavo");
    MediaTestKit::setUp();
    qRegisterMetaType<DisplayImage *>();
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_service.start(StandInService::Transport::Plain, {}, {}, &error), qPrintable(error));
}

void TestCommentImageWidgets::init()
{
    QVERIFY(m_service.reset());
    QVERIFY(ApiConstants::setApiUrl(m_service.apiBaseUrl()));
    MessageCapture::clear();
    QCursor::setPos(1200, 780);
}

void TestCommentImageWidgets::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<DisplayImage *>(w))
            delete w;
    }
}

void TestCommentImageWidgets::cleanupTestCase()
{
    MediaTestKit::tearDown(m_service);
}

std::unique_ptr<InteractiveViewer> TestCommentImageWidgets::shownViewer(ManualDelays *delays,
                                                                        const QString &caption)
{
    auto viewer = std::make_unique<InteractiveViewer>();
    if (delays)
        viewer->captionEditor()->setDelayRunner(delays->runner());
    viewer->setCaptionText(caption);
    CommentEditorGraphics *graphics = viewer->graphics();
    graphics->setSource(m_service.apiBaseUrl() + "/files/p.png");
    graphics->setMinimumSize(400, 300);
    graphics->setPixmap(solid(400, 300));
    viewer->move(100, 100);
    viewer->show();
    viewer->activateWindow();
    return viewer;
}

void TestCommentImageWidgets::labelScalesToItsWidth_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("shown"); // the label's size after the resize
    QTest::addColumn<int>("minimumWidth");
    QTest::newRow("400x300 at 300") << QSize(400, 300) << 1.0 << 300 << QSize(300, 225) << 282;
    QTest::newRow("never wider than 400")
        << QSize(400, 300) << 1.0 << 600 << QSize(400, 300) << 282;
    QTest::newRow("narrow picture") << QSize(200, 100) << 1.0 << 100 << QSize(200, 100) << 200;
    QTest::newRow("ratio 2") << QSize(800, 600) << 2.0 << 300 << QSize(300, 225) << 282;
    QTest::newRow("1x100000") << QSize(1, 100000) << 1.0 << 50 << QSize(1, 100000) << 1;
}

void TestCommentImageWidgets::labelScalesToItsWidth()
{
    QFETCH(QSize, picture);
    QFETCH(double, ratio);
    QFETCH(int, width);
    QFETCH(QSize, shown);
    QFETCH(int, minimumWidth);
    // Inside a parent, as in the list: a window 100000 pixels high is beyond X.
    QWidget parent;
    parent.resize(700, 400);
    auto &label = *new CommentImageLabel(&parent);
    QVERIFY(!label.sizeHint().isValid());
    QPixmap given = solid(picture.width(), picture.height());
    given.setDevicePixelRatio(ratio);
    label.setPixmap(given);
    QCOMPARE(label.sizeHint(),
             QSize(qRound(picture.width() / ratio), qRound(picture.height() / ratio)));
    QCOMPARE(label.maximumWidth(), label.sizeHint().width());
    QCOMPARE(label.minimumWidth(), minimumWidth);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    label.resize(width, 10);
    QCOMPARE(label.size(), shown);
    const QPixmap drawn = label.pixmap(Qt::ReturnByValue);
    QCOMPARE(drawn.width(), int(shown.width() * ratio));
    QCOMPARE(drawn.height(), qRound(shown.height() * ratio));
}

void TestCommentImageWidgets::emptyPictureShowsNothing()
{
    QWidget parent;
    parent.resize(700, 400);
    auto *label = new CommentImageLabel(&parent);
    auto *graphics = new CommentEditorGraphics(&parent);
    graphics->setVideoMode();
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    label->setPixmap(solid(400, 300));
    for (CommentImageLabel *l : {label, static_cast<CommentImageLabel *>(graphics)}) {
        // 0 x 0: no picture at all, and rescaling does nothing.
        l->setPixmap(QPixmap(0, 0));
        QVERIFY(!l->sizeHint().isValid());
        QVERIFY(l->pixmap(Qt::ReturnByValue).isNull());
        l->resize(200, 100);
        l->repaint();
        QVERIFY(l->pixmap(Qt::ReturnByValue).isNull());
    }
}

void TestCommentImageWidgets::labelClicksNeedLeftPressAndReleaseInside_data()
{
    QTest::addColumn<int>("pressButton");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::addColumn<int>("clicks");
    QTest::newRow("inside") << int(Qt::LeftButton) << QPoint(50, 50) << 1;
    QTest::newRow("released outside") << int(Qt::LeftButton) << QPoint(500, 50) << 0;
    QTest::newRow("right button") << int(Qt::RightButton) << QPoint(50, 50) << 0;
    QTest::newRow("no press") << 0 << QPoint(50, 50) << 0;
}

void TestCommentImageWidgets::labelClicksNeedLeftPressAndReleaseInside()
{
    QFETCH(int, pressButton);
    QFETCH(QPoint, releaseAt);
    QFETCH(int, clicks);
    CommentImageLabel label;
    label.setPixmap(solid(400, 300));
    label.resize(300, 10);
    QSignalSpy clicked(&label, &CommentImageLabel::clicked);
    const auto button = Qt::MouseButton(pressButton);
    if (pressButton)
        QTest::mousePress(&label, button, Qt::NoModifier, QPoint(40, 40));
    QTest::mouseRelease(&label, pressButton ? button : Qt::LeftButton, Qt::NoModifier, releaseAt);
    QCOMPARE(clicked.count(), clicks);
    // The release cleared the press: a lone release later does nothing.
    QTest::mouseRelease(&label, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(clicked.count(), clicks);
}

void TestCommentImageWidgets::pictureClickOpensTheViewer_data()
{
    QTest::addColumn<QString>("source"); // "served": the stand-in's picture
    QTest::addColumn<bool>("opens");
    QTest::newRow("served over http on loopback") << "served" << true;
    QTest::newRow("file") << QString("file://%1").arg(QDir::tempPath()) << false;
    QTest::newRow("local path") << "/dev/zero" << false;
    QTest::newRow("javascript") << "javascript:x" << false;
    QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("NUL") << "http://127.0.0.1:1/p%00.png" << false;
}

void TestCommentImageWidgets::pictureClickOpensTheViewer()
{
    QFETCH(QString, source);
    QFETCH(bool, opens);
    if (source == "served") {
        QVERIFY(m_service.script("GET", "/files/p.png",
                                 StandInService::Reply::withBody(200, png(40, 30))));
        source = m_service.apiBaseUrl() + "/files/p.png";
    }
    CommentEditorGraphics graphics;
    graphics.setSource(source);
    graphics.setPixmap(solid(400, 300));
    graphics.show();
    QVERIFY(QTest::qWaitForWindowExposed(&graphics));
    QSignalSpy opened(&graphics, &CommentEditorGraphics::imageViewerOpened);
    QTest::mouseClick(&graphics, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(opened.count(), opens ? 1 : 0);
    // A picture never gets a player.
    QVERIFY(graphics.playback()->isPlayerPending());
    if (!opens) {
        QCOMPARE(MessageCapture::count("CommentEditorGraphics media source refused"), 1);
        return;
    }
    QPointer<DisplayImage> viewer = opened.first().first().value<DisplayImage *>();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->url(), source);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->spinner()->isSpinning(), scaledMs(10000));
    QCOMPARE(viewer->pixmap().size(), QSize(40, 30));
    viewer->close();
    QTRY_VERIFY(viewer.isNull());
}

void TestCommentImageWidgets::buttonsShowOnlyUnderThePointer()
{
    auto viewer = shownViewer();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    CommentEditorGraphics *graphics = viewer->graphics();
    QVERIFY(!graphics->closeButton()->isVisible());
    QVERIFY(!graphics->captionButton()->isVisible());
    QCursor::setPos(graphics->mapToGlobal(QPoint(200, 150)));
    QTRY_VERIFY(graphics->closeButton()->isVisible());
    QVERIFY(graphics->captionButton()->isVisible());
    QCOMPARE(graphics->captionButton()->pos(), QPoint(uiMetric(15), uiMetric(15)));
    QCOMPARE(graphics->closeButton()->pos(),
             QPoint(graphics->width() - 1 - uiMetric(47), uiMetric(15)));
    QCOMPARE(graphics->closeButton()->size(), QSize(uiMetric(32), uiMetric(32)));

    QSignalSpy closed(graphics, &CommentEditorGraphics::closed);
    QTest::mouseClick(graphics->closeButton(), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);

    QCursor::setPos(1200, 780);
    QTRY_VERIFY(!graphics->closeButton()->isVisible());
    QVERIFY(!graphics->captionButton()->isVisible());
}

void TestCommentImageWidgets::outlineFollowsHoverAndEditing()
{
    auto viewer = shownViewer();
    QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
    ViewerTextEdit *editor = viewer->captionEditor();
    // The first layout opened the caption editor, which took the focus: editing.
    QTRY_VERIFY(editor->hasFocus());
    QVERIFY(viewer->isEditing());
    const QPoint onOutline(uiMetric(2), viewer->height() / 2);
    QTRY_COMPARE(pixel(viewer.get(), onOutline), InteractiveViewer::editingOutline);

    // Leaving the empty caption ends the editing; the pointer over the viewer shows the
    // hover outline.
    viewer->setFocus();
    QTRY_VERIFY(!viewer->isEditing());
    QVERIFY(!editor->isVisible());
    QVERIFY(pixel(viewer.get(), onOutline) != InteractiveViewer::hoverOutline);
    QCursor::setPos(viewer->graphics()->mapToGlobal(QPoint(200, 150)));
    QTRY_VERIFY(viewer->isHovered());
    QTRY_COMPARE(pixel(viewer.get(), onOutline), InteractiveViewer::hoverOutline);
    QCursor::setPos(1200, 780);
    QTRY_VERIFY(!viewer->isHovered());
    QVERIFY(pixel(viewer.get(), onOutline) != InteractiveViewer::hoverOutline);
}

void TestCommentImageWidgets::firstResizeOpensTheCaptionOnce()
{
    auto viewer = std::make_unique<InteractiveViewer>();
    CommentEditorGraphics *graphics = viewer->graphics();
    QSignalSpy caption(graphics, &CommentEditorGraphics::caption);
    graphics->setPixmap(solid(400, 300));
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    QCOMPARE(caption.count(), 1);
    QVERIFY(viewer->captionEditor()->isVisible());
    QCOMPARE(viewer->captionEditor()->maximumWidth(), graphics->width());
    graphics->setPixmap(solid(350, 200));
    viewer->adjustSize();
    QTest::qWait(20);
    QCOMPARE(caption.count(), 1);
    QVERIFY(viewer->captionEditor()->isVisible());
}

void TestCommentImageWidgets::captionButtonTogglesOrFocuses()
{
    auto viewer = shownViewer();
    QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
    ViewerTextEdit *editor = viewer->captionEditor();
    CommentEditorGraphics *graphics = viewer->graphics();
    QVERIFY(editor->isVisible());
    // Open and empty: the button closes it, and opens it again.
    emit graphics->caption();
    QVERIFY(!editor->isVisible());
    emit graphics->caption();
    QVERIFY(editor->isVisible());
    // Holding text: the button gives it the focus and leaves it open.
    editor->setPlainText("words");
    viewer->setFocus();
    QTRY_VERIFY(!editor->hasFocus());
    QVERIFY(editor->isVisible());
    emit graphics->caption();
    QTRY_VERIFY(editor->hasFocus());
    QVERIFY(editor->isVisible());
    QCOMPARE(viewer->captionText(), QString("words"));
}

void TestCommentImageWidgets::returnEndsEditingShiftReturnBreaksTheLine()
{
    auto viewer = shownViewer();
    QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
    ViewerTextEdit *editor = viewer->captionEditor();
    QTRY_VERIFY(editor->hasFocus());
    QSignalSpy lost(viewer.get(), &InteractiveViewer::lostFocus);
    QSignalSpy changed(viewer.get(), &InteractiveViewer::textChanged);
    const int oneLine = editor->height();
    QCOMPARE(oneLine, editor->startHeight());
    QTest::keyClicks(editor, "ab");
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, "c");
    QCOMPARE(lost.count(), 0);
    QCOMPARE(viewer->captionText(), QString("ab\nc"));
    QVERIFY(editor->height() > oneLine);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(viewer->captionText(), QString("ab\nc"));
    QCOMPARE(changed.last().first().toString(), QString("ab\nc"));
}

void TestCommentImageWidgets::pendingCaptionOnlyAtTheFirstShow()
{
    ManualDelays delays;
    auto viewer = shownViewer(&delays, "given caption");
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    ViewerTextEdit *editor = viewer->captionEditor();
    QTRY_VERIFY(editor->isVisible());
    QCOMPARE(delays.delays, QList<int>{100});
    QCOMPARE(editor->toPlainText(), QString());
    delays.runAll();
    QCOMPARE(viewer->captionText(), QString("given caption"));
    QCOMPARE(editor->textCursor().position(), QString("given caption").size());
    QVERIFY(editor->pendingText().isEmpty());

    // A caption given after the first show is never applied.
    viewer->setCaptionText("later");
    viewer->setCaptionText("");
    editor->hide();
    editor->show();
    QCOMPARE(delays.delays.size(), 1);
    QVERIFY(delays.pending.isEmpty());
    QCOMPARE(viewer->captionText(), QString("given caption"));
}

void TestCommentImageWidgets::pastedHtmlBecomesPlainText()
{
    const QString fifo = m_dir.filePath("pipe.fifo");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString picture = m_dir.filePath("p.png");
    {
        QFile f(picture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png(8, 8));
    }
    auto viewer = shownViewer();
    QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
    ViewerTextEdit *editor = viewer->captionEditor();
    QTRY_VERIFY(editor->hasFocus());
    auto *mime = new QMimeData;
    mime->setHtml(QString("<b>bold</b> <img src=\"file://%1\"><img src=\"file://%2\">"
                          "<span style=\"color:red\">x</span>")
                      .arg(fifo, picture));
    mime->setText("bold x");
    QApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), QString("bold x"));
    editor->grab();
    QVERIFY(!editor->toHtml().contains("<img"));
    // Neither the bold nor the colour came along.
    QVERIFY(!editor->toHtml().contains("font-weight:7"));
    QVERIFY(!editor->toHtml().contains("font-weight:6"));
    QVERIFY(!editor->toHtml().contains("#ff0000"));
    QVERIFY(!fifoHasReader(fifo));
    // Even asked for them, the document reads neither the picture nor the fifo (a read of
    // the fifo would block here).
    for (const QString &path : {picture, fifo}) {
        const QVariant loaded =
            editor->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(path));
        QVERIFY(loaded.toByteArray().isEmpty());
        QVERIFY(loaded.value<QImage>().isNull());
    }

    // HTML only, without a text form: nothing is inserted.
    auto *htmlOnly = new QMimeData;
    htmlOnly->setHtml(QString("<img src=\"file://%1\">").arg(fifo));
    QApplication::clipboard()->setMimeData(htmlOnly);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), QString("bold x"));
    QVERIFY(!fifoHasReader(fifo));
}

TAVO_TEST_MAIN(TestCommentImageWidgets)
#include "tst_commentimagewidgets.moc"
