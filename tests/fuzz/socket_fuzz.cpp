// Socket frame parser under libFuzzer. Built with SOCKET_FUZZ_CORPUS_MAIN, the
// same entry runs once over every file of the folders given on the command line.
#include "api/socketframe.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "socket frame invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

// Qt 5.15's JSON reader leaks the array or object it replaces when a key comes
// twice ({"a":[1],"a":[2]}); that is the library's, not the parser's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt5Core.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8 * 1024 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const SocketFrame frame = SocketFrame::parse(text);

    check(frame.isOpen || (frame.pingInterval == 0 && frame.pingTimeout == 0),
          "timing without an open packet");

    // What was read survives being written and read again.
    if (frame.event == SocketFrame::Event::ChangeOnline) {
        const QString again = SocketFrame::encodeEvent(
            QStringLiteral("change_online"),
            QJsonObject{{QStringLiteral("id_user"), frame.idUser},
                        {QStringLiteral("is_online"), frame.isOnline ? 1 : 0},
                        {QStringLiteral("is_timer_online"), frame.isTimerOnline ? 1 : 0},
                        {QStringLiteral("dta_activity"), frame.dtaActivity}});
        const SocketFrame back = SocketFrame::parse(again);
        check(back.event == frame.event && back.idUser == frame.idUser &&
                  back.isOnline == frame.isOnline && back.isTimerOnline == frame.isTimerOnline &&
                  back.dtaActivity == frame.dtaActivity,
              "change_online round trip");
    } else if (frame.event == SocketFrame::Event::NewIssueComment) {
        const QString again =
            SocketFrame::encodeEvent(QStringLiteral("new_issue_comment"),
                                     QJsonObject{{QStringLiteral("id_comment"), frame.idComment},
                                                 {QStringLiteral("id_issue"), frame.idIssue},
                                                 {QStringLiteral("is_end_list"), frame.isEndList}});
        const SocketFrame back = SocketFrame::parse(again);
        check(back.event == frame.event && back.idComment == frame.idComment &&
                  back.idIssue == frame.idIssue && back.isEndList == frame.isEndList,
              "new_issue_comment round trip");
    }
    return 0;
}

#ifdef SOCKET_FUZZ_CORPUS_MAIN
#include "corpusrunner.h"

int main(int argc, char **argv)
{
    return FuzzCorpus::report(FuzzCorpus::runFolders(argc, argv, 0));
}
#endif
