// Voice messages from the composer of a real comments page: the microphone button held
// with the real pointer (xdotool) on the test X server, recording from the sound
// server's sine source, uploaded to the stand-in; a message with nothing to attach says so
// on the composer's status line.
#include "commentspageworld.h"
#include "processrunner.h"
#include "testmain.h"

#include "api/ticketsapi.h"
#include "app/privatefiles.h"
#include "browser/mainformui.h"
#include "editors/commenteditor.h"
#include "editors/commenttextedit.h"
#include "model/entitycollection.h"
#include "recording/audioconverter.h"
#include "recording/mediaframework.h"
#include "recording/recordaudiobase.h"
#include "widgets/clickablelabel.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>

#include <atomic>

using Reply = StandInService::Reply;

namespace {

// The media framework's start waits until the test lets it go: the first press comes
// before the recorder is ready.
std::atomic<bool> &frameworkHeld()
{
    static std::atomic<bool> held{true};
    return held;
}

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

bool pointerTo(const QPoint &global)
{
    return xdotool(
        {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y())});
}

QStringList voiceFiles()
{
    return QDir(PrivateFiles::processTempDir())
        .entryList({QStringLiteral("voice_message_*")}, QDir::Files);
}

QJsonObject voiceFile(int id, const QString &url)
{
    return QJsonObject{{"id", id},
                       {"is_image", false},
                       {"is_video", false},
                       {"is_audio", true},
                       {"mime_type", "audio/ogg"},
                       {"file_name", "voice.ogg"},
                       {"info", QJsonObject{{"file", QJsonObject{{"url", url}}}}}};
}

} // namespace

class ComposerVoiceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void pressBeforeTheRecorderIsReadyIsTold();
    void tapRecordsNothingAndSaysSo();
    void releasedInsideUploadsOneVoiceMessage();
    void releasedOutsideUploadsNothing();

private:
    MainFormUi *ui() const { return m_world.form->ui; }
    CommentEditor *editor() const { return ui()->commentEditor; }
    bool open();
    // The pointer on the microphone once the page has settled.
    bool pointAtMicrophone();
    // Holds the microphone for holdMs, then releases the button on it or above the composer.
    bool holdMicrophone(int holdMs, bool releaseInside);
    bool recorderReady();
    QString statusLine() const;

    QPoint m_micAtPress;
    QPoint m_micAtRelease;
    CommentsPageWorld m_world;
    StandInService &m_service = m_world.service;
};

void ComposerVoiceTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(), "xdotool is needed");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (scripts/test.sh)");
    MediaFramework::setWork([] {
        while (frameworkHeld())
            QThread::msleep(10);
        return MediaFramework::startGStreamer();
    });
    const QString error = m_world.setUp(QJsonObject{{"id", 1}, {"name", "Me"}, {"role", "owner"}},
                                        QRect(20, 20, 1200, 960));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    editor()->recorder()->converter()->setProgram(QStringLiteral(TAVO_FFMPEG_LINK));
}

void ComposerVoiceTest::init()
{
    QVERIFY(m_service.reset());
    for (const QString &name : voiceFiles())
        QFile::remove(PrivateFiles::processTempDir() + '/' + name);
    const QJsonArray listed{QJsonObject{{"id", 12},
                                        {"id_project", 1},
                                        {"number", 102},
                                        {"name", "Ticket"},
                                        {"status", "open"},
                                        {"is_open", true},
                                        {"priority_weight", 24}}};
    Globals::instance()->tickets()->setFromJson(listed);
    QVERIFY(
        m_service.script("GET", "/issues", Reply::withJson(200, QJsonObject{{"issues", listed}})));
    QVERIFY(m_world.connectSocket());
    QVERIFY(pointerTo(QPoint(1270, 1010)));
}

void ComposerVoiceTest::cleanup()
{
    xdotool({"mouseup", "1"});
    if (m_world.form->openedTicketId() != -1)
        m_world.form->onLeaveTicketComments();
    QTRY_VERIFY_WITH_TIMEOUT(!m_world.form->m_ticketsApi->isBusy(), 5000);
}

void ComposerVoiceTest::cleanupTestCase()
{
    m_world.tearDown();
}

bool ComposerVoiceTest::open()
{
    const QJsonObject first{{"id", 1},
                            {"id_issue", 12},
                            {"id_user", 5},
                            {"depth", 1},
                            {"is_read", true},
                            {"is_active", true},
                            {"author_name", "Ada"},
                            {"text", "<div>hello</div>"}};
    if (!m_service.script("GET", "/comments/index",
                          Reply::withJson(200, QJsonObject{{"comments", QJsonArray{first}}})))
        return false;
    m_world.form->onEnterTicketComments(12);
    return QTest::qWaitFor(
        [&] { return ui()->ticketsStackedWidget->currentWidget() == ui()->ticketCommentsPage; },
        5000);
}

bool ComposerVoiceTest::recorderReady()
{
    frameworkHeld() = false;
    // The framework starts once the event loop waits (a new home builds its registry
    // first): QTest's waits never let the loop wait, a spy's does.
    QSignalSpy ready(editor()->recorder(), &RecordAudioBase::ready);
    return editor()->recorder()->isReady() || ready.wait(scaledMs(60000));
}

QString ComposerVoiceTest::statusLine() const
{
    return m_world.form->m_statusFrame->isVisible() ? m_world.form->m_statusLabel->text()
                                                    : QString();
}

bool ComposerVoiceTest::pointAtMicrophone()
{
    ClickableLabel *mic = editor()->micLabel();
    // The page has settled: the button stays where the pointer goes.
    QPoint at = mic->mapToGlobal(QPoint());
    for (int still = 0; still < 3;) {
        QTest::qWait(scaledMs(150));
        const QPoint now = mic->mapToGlobal(QPoint());
        still = now == at ? still + 1 : 0;
        at = now;
    }
    m_micAtPress = mic->mapToGlobal(QPoint());
    return mic->isVisible() && pointerTo(mic->mapToGlobal(mic->rect().center()));
}

bool ComposerVoiceTest::holdMicrophone(int holdMs, bool releaseInside)
{
    ClickableLabel *mic = editor()->micLabel();
    if (!pointAtMicrophone())
        return false;
    QSignalSpy started(editor()->recorder(), &RecordAudioBase::micStarted);
    if (!xdotool({"mousedown", "1"}) || !started.wait(scaledMs(5000)))
        return false;
    // Sound flows only after the server's first block.
    const QString file = editor()->recorder()->fileName();
    if (!QTest::qWaitFor([&] { return QFileInfo(file).size() > 0; }, 8000))
        return false;
    QTest::qWait(holdMs);
    m_micAtRelease = mic->mapToGlobal(QPoint());
    const QPoint release = releaseInside
                               ? mic->mapToGlobal(mic->rect().center() + QPoint(3, 3))
                               : editor()->mapToGlobal(QPoint(editor()->width() / 2, -40));
    return pointerTo(release) && xdotool({"mouseup", "1"});
}

// Held and released while the media framework still starts: nothing is recorded and the
// status line says so.
void ComposerVoiceTest::pressBeforeTheRecorderIsReadyIsTold()
{
    if (editor()->recorder()->isReady())
        QSKIP("the recorder was ready before this test");
    QVERIFY(open());
    QVERIFY(pointAtMicrophone());
    QVERIFY(xdotool({"mousedown", "1"}));
    QTest::qWait(scaledMs(500));
    QVERIFY(!editor()->recorder()->isRecording());
    QVERIFY(pointerTo(editor()->micLabel()->mapToGlobal(editor()->micLabel()->rect().center())));
    QVERIFY(xdotool({"mouseup", "1"}));
    QTRY_COMPARE_WITH_TIMEOUT(statusLine(),
                              QStringLiteral("The microphone is not ready yet. Please try "
                                             "again in a moment."),
                              scaledMs(5000));
    QVERIFY(voiceFiles().isEmpty());
    QVERIFY(recorderReady());
    QVERIFY(editor()->attachments().isEmpty());
    QCOMPARE(m_service.received("POST", "/comments/create-attachments").size(), 0);
}

// A tap: released before the microphone handed over any sound.
void ComposerVoiceTest::tapRecordsNothingAndSaysSo()
{
    QVERIFY(recorderReady());
    QVERIFY(open());
    QVERIFY(pointAtMicrophone());
    QSignalSpy started(editor()->recorder(), &RecordAudioBase::micStarted);
    QVERIFY(xdotool({"click", "1"}));
    QVERIFY(started.wait(scaledMs(5000)));
    QTRY_COMPARE_WITH_TIMEOUT(statusLine(),
                              QStringLiteral("The microphone gave no sound. Nothing was recorded."),
                              scaledMs(5000));
    QTest::qWait(scaledMs(1000));
    QCOMPARE(m_service.received("POST", "/comments/create-attachments").size(), 0);
    QVERIFY(editor()->attachments().isEmpty());
    QVERIFY(voiceFiles().isEmpty());
    // The line clears itself.
    QTRY_COMPARE_WITH_TIMEOUT(statusLine(), QString(), scaledMs(BaseEditor::voiceNoticeMs + 3000));
}

void ComposerVoiceTest::releasedInsideUploadsOneVoiceMessage()
{
    QVERIFY(recorderReady());
    const QString url = m_service.apiBaseUrl() + "/files/voice.ogg";
    Reply uploaded =
        Reply::withJson(200, QJsonObject{{"comment_files", QJsonArray{voiceFile(41, url)}}});
    uploaded.times = 1;
    QVERIFY(m_service.script("POST", "/comments/create-attachments", uploaded));
    QVERIFY(
        m_service.script("POST", "/comments/create",
                         Reply::withJson(200, QJsonObject{{"comment", QJsonObject{{"id", 950}}}})));
    QVERIFY(m_service.script("GET", "/comments/950", Reply::withJson(200, QJsonObject())));
    QVERIFY(open());
    QVERIFY(holdMicrophone(2000, true));

    // Checked below, with what the recorder said when nothing came.
    (void)QTest::qWaitFor(
        [&] { return !m_service.received("POST", "/comments/create-attachments").isEmpty(); },
        scaledMs(10000));
    // What the recorder and the editor said, when nothing was uploaded.
    if (m_service.received("POST", "/comments/create-attachments").isEmpty()) {
        for (const QString &message : MessageCapture::messages())
            qWarning().noquote() << message.left(300);
        qWarning() << "microphone at the press" << m_micAtPress << "at the release"
                   << m_micAtRelease;
    }
    QCOMPARE(m_service.received("POST", "/comments/create-attachments").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(editor()->uploadsRunning(), 0, scaledMs(5000));
    const auto upload = m_service.received("POST", "/comments/create-attachments").first();
    QByteArray sent;
    for (const StandInService::Part &part : upload.parts)
        sent += part.data;
    QVERIFY(sent.startsWith("OggS"));
    QVERIFY(sent.contains("OpusHead"));
    // Uploaded, the recording is gone from disk.
    QTRY_VERIFY_WITH_TIMEOUT(voiceFiles().isEmpty(), scaledMs(3000));

    QTRY_VERIFY(editor()->sendButton()->isEnabled());
    QTest::mouseClick(editor()->sendButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_service.received("POST", "/comments/create").size(), 1,
                              scaledMs(5000));
    const QString text =
        m_service.received("POST", "/comments/create").first().json().value("text").toString();
    QVERIFY2(text.contains("class=\"bu-file\"") && text.contains("data-id=\"41\""),
             qPrintable(text));
    QTest::qWait(scaledMs(300));
    QCOMPARE(m_service.received("POST", "/comments/create-attachments").size(), 1);
}

void ComposerVoiceTest::releasedOutsideUploadsNothing()
{
    QVERIFY(recorderReady());
    QVERIFY(open());
    QVERIFY(holdMicrophone(1000, false));
    QTest::qWait(scaledMs(1500));
    QCOMPARE(m_service.received("POST", "/comments/create-attachments").size(), 0);
    QVERIFY(editor()->attachments().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(voiceFiles().isEmpty(), scaledMs(3000));
    QVERIFY(!editor()->recorder()->isRecording());
    // Cancelled by the user: nothing to tell.
    QVERIFY(!statusLine().contains("Nothing was recorded"));
}

TAVO_TEST_MAIN(ComposerVoiceTest)
#include "tst_composervoice.moc"
