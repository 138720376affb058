#include "editortestkit.h"
#include "messagecapture.h"
#include "processrunner.h"
#include "standinservice.h"

#include "api/apiconstants.h"
#include "comments/attachwidget.h"
#include "editors/attachdocumentobject.h"
#include "editors/attachdocumentobjectline.h"
#include "editors/commenttextedit.h"
#include "editors/inlineobjectformat.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QWindow>
#include <QtTest>
#include "testmain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace EditorTestKit;

namespace {

// The input as the editors hold it: in a window, between two heights.
struct Input
{
    QWidget window;
    CommentTextEdit *edit;
    Input(int minHeight = 30, int maxHeight = 300)
    {
        window.resize(1000, 700);
        edit = new CommentTextEdit(&window);
        edit->setFixedWidth(900);
        edit->setMinimumTextHeight(minHeight);
        edit->setMaximumTextHeight(maxHeight);
        edit->clearAll();
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
};

void insertSeparator(CommentTextEdit *edit)
{
    QTextCursor cursor = edit->textCursor();
    cursor.beginEditBlock();
    cursor.insertText("\r\n");
    cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                      InlineObjectFormat::lineObjectFormat());
    cursor.insertText("\r\n");
    cursor.endEditBlock();
    edit->setTextCursor(cursor);
}

int countPixels(const QImage &image, const std::function<bool(QColor)> &match)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool fifoHasReader(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// loadResource is the document's way to the input.
struct ResourceProbe : CommentTextEdit
{
    using CommentTextEdit::loadResource;
};

} // namespace

// The input's own behaviour: height, hint, keys, separator lines, scrolling, pasted text.
class TestCommentTextEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void heightFollowsTheText();
    void hintShowsOnlyWhileEmpty();
    void sendKeys_data();
    void sendKeys();
    void separatorLine();
    void chipStaysOnItsObjectWhenScrolled();
    void screenChangeIsLoggedOncePerChange();
    void pastedHtmlStaysPlainText();
    void resourcesAreNeverLoaded();

private:
    StandInService m_service;
    QTemporaryDir m_dir;
};

void TestCommentTextEdit::initTestCase()
{
    const QString error = setUp(m_service);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(m_dir.isValid());
}

void TestCommentTextEdit::init()
{
    QVERIFY(resetForCase(m_service));
}

void TestCommentTextEdit::cleanupTestCase()
{
    tearDown(m_service);
}

void TestCommentTextEdit::heightFollowsTheText()
{
    Input input(40, 200);
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    QSignalSpy heights(input.edit, &CommentTextEdit::heightChanged);
    QCOMPARE(input.edit->height(), 40);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString("line %1").arg(i);
    input.edit->setPlainText(lines.join('\n'));
    QCOMPARE(input.edit->height(), 200);
    QCOMPARE(heights.last().at(0).toInt(), 200);
    input.edit->clearAll();
    QCOMPARE(input.edit->height(), 40);
    QCOMPARE(heights.last().at(0).toInt(), 40);

    // The bounds cross: the minimum wins.
    Input crossed(300, 100);
    QCOMPARE(crossed.edit->height(), 300);
    crossed.edit->setPlainText(lines.join('\n'));
    QCOMPARE(crossed.edit->height(), 300);
}

void TestCommentTextEdit::hintShowsOnlyWhileEmpty()
{
    Input input;
    input.edit->setHint("Reply to everyone", 1, QColor(0, 170, 0));
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    auto hintPixels = [&] {
        return countPixels(input.edit->viewport()->grab().toImage(), [](QColor c) {
            return c.green() > c.red() + 60 && c.green() > c.blue() + 60;
        });
    };
    QVERIFY(hintPixels() > 20);
    QTest::keyClick(input.edit, Qt::Key_X);
    QCOMPARE(hintPixels(), 0);
    input.edit->clearAll();
    QVERIFY(hintPixels() > 20);
    insertSeparator(input.edit); // an object alone hides it too
    QCOMPARE(hintPixels(), 0);
    input.edit->clearAll();
    input.edit->setPlaceholderText("placeholder");
    QCOMPARE(hintPixels(), 0);
}

void TestCommentTextEdit::sendKeys_data()
{
    QTest::addColumn<QString>("sendKey");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<int>("newLines");
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    const int keypad = Qt::KeypadModifier;
    for (const QString send : {"Enter", "Return"}) {
        QTest::addRow("%s: Return", qPrintable(send))
            << send << int(Qt::Key_Return) << 0 << true << 0;
        QTest::addRow("%s: keypad Enter", qPrintable(send))
            << send << int(Qt::Key_Enter) << keypad << true << 0;
        QTest::addRow("%s: Ctrl+Return", qPrintable(send))
            << send << int(Qt::Key_Return) << ctrl << false << 0;
    }
    QTest::newRow("Ctrl+Enter: Return") << "Ctrl+Enter" << int(Qt::Key_Return) << 0 << false << 1;
    QTest::newRow("Ctrl+Enter: Ctrl+Return")
        << "Ctrl+Enter" << int(Qt::Key_Return) << ctrl << true << 0;
    QTest::newRow("Ctrl+Enter: Ctrl+keypad Enter")
        << "Ctrl+Enter" << int(Qt::Key_Enter) << (ctrl | keypad) << true << 0;
    QTest::newRow("other: Return") << "Alt+S" << int(Qt::Key_Return) << 0 << false << 1;
    QTest::newRow("other: Ctrl+Return") << "Alt+S" << int(Qt::Key_Return) << ctrl << false << 0;
    for (const QString send : {"Enter", "Return", "Ctrl+Enter"}) {
        QTest::addRow("%s: Shift+Return", qPrintable(send))
            << send << int(Qt::Key_Return) << shift << false << 1;
        QTest::addRow("%s: Shift+keypad Enter", qPrintable(send))
            << send << int(Qt::Key_Enter) << (shift | keypad) << false << 1;
    }
}

void TestCommentTextEdit::sendKeys()
{
    QFETCH(QString, sendKey);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, sends);
    QFETCH(int, newLines);
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    input.edit->setSendKey(QKeySequence(sendKey));
    QSignalSpy finished(input.edit, &CommentTextEdit::editFinished);
    QSignalSpy backTab(input.edit, &CommentTextEdit::backTabPressed);
    QTest::keyClicks(input.edit, "ab");
    QTest::keyClick(input.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(finished.size(), sends ? 1 : 0);
    QCOMPARE(input.edit->document()->blockCount(), 1 + newLines);
    // A new paragraph, never a line break inside one.
    QVERIFY(!input.edit->document()->toRawText().contains(QChar::LineSeparator));

    QTest::keyClick(input.edit, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(backTab.size(), 1);
    QTest::keyClick(input.edit, Qt::Key_Backtab, Qt::ShiftModifier | Qt::KeypadModifier);
    QCOMPARE(backTab.size(), 2);
    QCOMPARE(finished.size(), sends ? 1 : 0);
}

void TestCommentTextEdit::separatorLine()
{
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    QTest::keyClicks(input.edit, "above");
    insertSeparator(input.edit);
    QTest::keyClicks(input.edit, "below");
    const QColor grey(0xc0, 0xc0, 0xc0);
    for (int editWidth : {900, 600}) {
        input.edit->setFixedWidth(editWidth);
        QApplication::processEvents();
        const int width = input.edit->viewport()->width();
        QTextDocument *doc = input.edit->document();
        QCOMPARE(doc->textWidth(), qreal(width));
        AttachDocumentObjectLine line;
        QCOMPARE(line.intrinsicSize(doc, 0, InlineObjectFormat::lineObjectFormat()),
                 QSizeF(width, 30));
        const QTextBlock block = doc->findBlockByNumber(1);
        const QRectF box = doc->documentLayout()->blockBoundingRect(block);
        QCOMPARE(box.height(), 30.0);
        const QImage image = input.edit->viewport()->grab().toImage();
        QList<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(1, y) == grey && image.pixelColor(width - 2, y) == grey &&
                image.pixelColor(width / 2, y) == grey)
                rows << y;
        }
        QCOMPARE(rows.size(), 2); // width 2
        QCOMPARE(rows.at(1), rows.at(0) + 1);
        QVERIFY(box.top() <= rows.at(0) && rows.at(1) < box.bottom());
    }
    // Drawn at half height, from the left edge to the right one, both truncated.
    QImage canvas(300, 60, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    AttachDocumentObjectLine().drawObject(&painter, QRectF(0.6, 10.7, 200.9, 30), nullptr, 0,
                                          InlineObjectFormat::lineObjectFormat());
    painter.end();
    for (int y = 0; y < canvas.height(); ++y) {
        const bool expected = y == 24 || y == 25;
        QCOMPARE(canvas.pixelColor(100, y) == grey, expected);
    }
    QCOMPARE(canvas.pixelColor(0, 25), grey);
    QCOMPARE(canvas.pixelColor(201, 25), grey); // the square cap
    QCOMPARE(canvas.pixelColor(203, 25), QColor(Qt::white));
    QVERIFY2(input.edit->toCommentHtml().contains(
                 "<div>above</div><div><hr /></div><div>below</div></body>"),
             qPrintable(input.edit->toCommentHtml()));
}

void TestCommentTextEdit::chipStaysOnItsObjectWhenScrolled()
{
    StandInService::Reply silent;
    silent.silent = true;
    QVERIFY(m_service.script("POST", "/comments/create-attachments", silent));
    Input input(30, 120);
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));
    input.edit->setPlainText("one\ntwo\nthree");
    input.edit->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setImage(picture(QSize(20, 20)));
    QTest::keyClick(input.edit, Qt::Key_V, Qt::ControlModifier);
    AttachWidget *chip = input.edit->chip(1);
    QVERIFY(chip);
    for (int i = 0; i < 40; ++i) {
        QTest::keyClicks(input.edit, QString("line %1").arg(i));
        QTest::keyClick(input.edit, Qt::Key_Return);
    }
    QScrollBar *bar = input.edit->verticalScrollBar();
    QVERIFY(bar->maximum() > 300);
    bar->setValue(0);
    QTRY_VERIFY(chip->isVisible());
    const int top = chip->y();
    const QTextBlock block = input.edit->document()->findBlockByNumber(3);
    QCOMPARE(top,
             input.edit->viewport()->y() +
                 int(input.edit->document()->documentLayout()->blockBoundingRect(block).top()));
    for (int value : {40, 300, bar->maximum(), 0}) {
        bar->setValue(value);
        QTRY_COMPARE(chip->y(), top - value);
    }
}

void TestCommentTextEdit::screenChangeIsLoggedOncePerChange()
{
    Input input;
    QVERIFY(QTest::qWaitForWindowActive(&input.window));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    input.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&input.window));
    emit input.window.windowHandle()->screenChanged(QGuiApplication::primaryScreen());
    QCOMPARE(MessageCapture::count("screen changed dpr"), 1);
    QCOMPARE(MessageCapture::count("ui scaling"), 1);
}

void TestCommentTextEdit::pastedHtmlStaysPlainText()
{
    const QString fifo = m_dir.filePath("pic.png");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString src = QUrl::fromLocalFile(fifo).toString();
    Input input;
    QVERIFY(QTest::qWaitForWindowExposed(&input.window));

    auto *withText = new QMimeData;
    withText->setHtml(
        QString("<link rel=\"stylesheet\" href=\"%1\"><b>bold</b><img src=\"%1\">").arg(src));
    withText->setText("bold");
    QApplication::clipboard()->setMimeData(withText);
    QTest::keyClick(input.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(input.edit->toPlainText(), QString("bold"));
    QVERIFY(!input.edit->document()->toHtml().contains("<img"));
    QVERIFY(!input.edit->document()->toHtml().contains("font-weight:600"));

    auto *htmlOnly = new QMimeData;
    htmlOnly->setHtml(QString("<img src=\"%1\">").arg(src));
    QApplication::clipboard()->setMimeData(htmlOnly);
    QTest::keyClick(input.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(input.edit->toPlainText(), QString("bold"));

    // Text wins over a picture: nothing is uploaded.
    auto *textAndImage = new QMimeData;
    textAndImage->setText(" and text");
    textAndImage->setImageData(picture(QSize(30, 30)));
    QApplication::clipboard()->setMimeData(textAndImage);
    QTest::keyClick(input.edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(input.edit->toPlainText(), QString("bold and text"));
    QCOMPARE(input.edit->attachmentCounter(), 0);
    QTest::qWait(scaledMs(100));
    QVERIFY(m_service.received("POST", "/comments/create-attachments").isEmpty());
    QVERIFY(!fifoHasReader(fifo));
}

void TestCommentTextEdit::resourcesAreNeverLoaded()
{
    const QString file = m_dir.filePath("local.png");
    QVERIFY(picture(QSize(8, 8)).save(file));
    ResourceProbe input;
    QVERIFY(!input.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(file)).isValid());
    QVERIFY(
        !input.loadResource(QTextDocument::ImageResource, QUrl(m_service.apiBaseUrl() + "/x.png"))
             .isValid());
    QTest::qWait(scaledMs(100));
    QVERIFY(m_service.received().isEmpty());
}

TAVO_TEST_MAIN(TestCommentTextEdit)
#include "tst_commenttextedit.moc"
