// The reply parsers of every request class under libFuzzer. The first byte of an
// input picks the request class, the rest is the reply body, given to its reply
// and its error parser. Built with REQUESTS_FUZZ_CORPUS_MAIN, the same entry runs
// over every file of the folders given on the command line, and over cut-off
// copies of each.
#include "api/accesstoken.h"
#include "api/activatelinkapi.h"
#include "api/activityinputapi.h"
#include "api/appinitapi.h"
#include "api/categoriesdeleteputapi.h"
#include "api/categorieslivenupputapi.h"
#include "api/categoriesputapi.h"
#include "api/commentcreateapi.h"
#include "api/commentcreateattachmentapi.h"
#include "api/commentgetapi.h"
#include "api/commentreadapi.h"
#include "api/commentreplyapi.h"
#include "api/commentsapi.h"
#include "api/deleteimageapi.h"
#include "api/forgotpasswordapi.h"
#include "api/getdrawimageapi.h"
#include "api/getsettingsapi.h"
#include "api/issuesstatsapi.h"
#include "api/loginapi.h"
#include "api/logsendapi.h"
#include "api/neweventapi.h"
#include "api/postticketsapi.h"
#include "api/projectsapi.h"
#include "api/putsettingsapi.h"
#include "api/screenshotcreateapi.h"
#include "api/shareimageapi.h"
#include "api/sharevideoapi.h"
#include "api/ticketassignapi.h"
#include "api/ticketcategoryapi.h"
#include "api/ticketcategorypostapi.h"
#include "api/ticketchangeblockapi.h"
#include "api/ticketchangebugapi.h"
#include "api/ticketchangecategoryapi.h"
#include "api/ticketchangenameapi.h"
#include "api/ticketchangepriorityapi.h"
#include "api/ticketchangestaredapi.h"
#include "api/ticketchangestaredcommentapi.h"
#include "api/ticketdueonapi.h"
#include "api/ticketinfoapi.h"
#include "api/ticketsapi.h"
#include "api/ticketspagefinderapi.h"
#include "api/ticketstatusapi.h"
#include "api/ticketwatchersapi.h"
#include "api/timerchangeapi.h"
#include "api/timerchangeendapi.h"
#include "api/timercreateapi.h"
#include "api/timersaggregateapi.h"
#include "api/timerslistapi.h"
#include "api/unreadticketcommentsapi.h"
#include "api/userapi.h"
#include "api/userforeignapi.h"
#include "api/usersbyprojectapi.h"
#include "api/usersprofileapi.h"
#include "app/globals.h"
#include "fuzzapp.h"
#include "model/comment.h"
#include "model/entitycollection.h"
#include "model/project.h"
#include "model/ticket.h"
#include "model/timer.h"
#include "settings/settings.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

EntityCollection *comments = nullptr;
EntityCollection *projects = nullptr;
EntityCollection *tickets = nullptr;
EntityCollection *timers = nullptr;

void setUp()
{
    if (comments)
        return;
    FuzzApp::start("fuzz_requests");
    comments = new EntityCollection([](QObject *p) -> EntityBase * { return new Comment(p); });
    projects = new EntityCollection([](QObject *p) -> EntityBase * { return new Project(p); });
    tickets = new EntityCollection([](QObject *p) -> EntityBase * { return new Ticket(p); });
    timers = new EntityCollection([](QObject *p) -> EntityBase * { return new Timer(p); });
}

// A reply and then an error reply with the same body.
void parseBoth(BaseAPI &api, const QByteArray &body)
{
    api.parseReply(body);
    api.parseError(body);
}

using Parser = std::function<void(const QByteArray &)>;

template <typename Api> Parser plain()
{
    return [](const QByteArray &b) {
        Api api;
        parseBoth(api, b);
    };
}

// A request class that fills a collection (made at set-up).
template <typename Api> Parser over(EntityCollection **collection)
{
    return [collection](const QByteArray &b) {
        Api api(*collection);
        parseBoth(api, b);
    };
}

// One per request class, in the order of their file names; the corpus files
// start with the index.
const std::vector<Parser> &parsers()
{
    static const std::vector<Parser> all{
        plain<ActivateLinkAPI>(),
        plain<ActivityInputAPI>(),
        plain<AppInitAPI>(),
        plain<CategoriesDeletePutAPI>(),
        plain<CategoriesLivenUpPutAPI>(),
        plain<CategoriesPutAPI>(),
        plain<CommentCreateAPI>(),
        plain<CommentCreateAttachmentAPI>(),
        over<CommentGetAPI>(&comments),
        plain<CommentReadAPI>(),
        plain<CommentReplyAPI>(),
        over<CommentsAPI>(&comments),
        plain<DeleteImageAPI>(),
        plain<ForgotPasswordAPI>(),
        plain<GetDrawImageAPI>(),
        plain<GetSettingsAPI>(),
        over<IssuesStatsAPI>(&timers),
        plain<LoginAPI>(),
        plain<LogSendAPI>(),
        plain<NewEventAPI>(),
        plain<PostTicketsAPI>(),
        over<ProjectsAPI>(&projects),
        [](const QByteArray &b) {
            PutSettingsAPI api(Globals::instance()->settings());
            parseBoth(api, b);
        },
        plain<ScreenshotCreateAPI>(),
        plain<ShareImageAPI>(),
        plain<ShareVideoAPI>(),
        plain<TicketAssignAPI>(),
        plain<TicketCategoryAPI>(),
        plain<TicketCategoryPostAPI>(),
        plain<TicketChangeBlockAPI>(),
        plain<TicketChangeBugAPI>(),
        plain<TicketChangeCategoryAPI>(),
        plain<TicketChangeNameAPI>(),
        plain<TicketChangePriorityAPI>(),
        plain<TicketChangeStaredAPI>(),
        plain<TicketChangeStaredCommentAPI>(),
        plain<TicketDueOnAPI>(),
        plain<TicketInfoAPI>(),
        over<TicketsAPI>(&tickets),
        plain<TicketsPageFinderAPI>(),
        plain<TicketStatusAPI>(),
        plain<TicketWatchersAPI>(),
        plain<TimerChangeAPI>(),
        plain<TimerChangeEndAPI>(),
        plain<TimerCreateAPI>(),
        plain<TimersAggregateAPI>(),
        over<TimersListAPI>(&timers),
        over<UnreadTicketCommentsAPI>(&tickets),
        [](const QByteArray &b) {
            UserAPI api(7);
            parseBoth(api, b);
        },
        [](const QByteArray &b) {
            UserForeignAPI api(7);
            parseBoth(api, b);
        },
        plain<UsersByProjectAPI>(),
        plain<UsersProfileAPI>(),
    };
    return all;
}

} // namespace

// Qt 5.15's JSON reader leaks the value it replaces when a key comes twice.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt5Core.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    if (size < 1 || size > 8 * 1024 * 1024)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    parsers().at(data[0] % parsers().size())(body);
    return 0;
}

#ifdef REQUESTS_FUZZ_CORPUS_MAIN
#include "corpusrunner.h"

int main(int argc, char **argv)
{
    int inputs = FuzzCorpus::runFolders(argc, argv, 24);
    if (inputs < 0)
        return 1;
    // Every parser once more with a large reply, an empty one and deep nesting.
    QByteArray items = "{\"items\":[";
    for (int i = 0; i < 5000; ++i)
        items += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"n\"},";
    items += "{}]}";
    for (size_t i = 0; i < parsers().size(); ++i) {
        const char selector = char(i);
        for (const QByteArray &body : {items, QByteArray(), QByteArray(100000, '[')}) {
            FuzzCorpus::runOne(selector + body);
            ++inputs;
        }
    }
    return FuzzCorpus::report(inputs);
}
#endif
