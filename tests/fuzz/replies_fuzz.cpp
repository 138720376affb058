// Reply parsers of the service client under libFuzzer. The first byte of an input
// picks the parser, the rest is the reply body (or header value). Built with
// REPLIES_FUZZ_CORPUS_MAIN, the same entry runs over every file of the folders
// given on the command line, and over cut-off copies of each.
#include "api/accesstoken.h"
#include "api/apiconstants.h"
#include "api/appinitapi.h"
#include "api/getapi.h"
#include "api/userapi.h"
#include "api/userforeignapi.h"
#include "api/usersbyprojectapi.h"
#include "api/usersprofileapi.h"
#include "app/globals.h"
#include "fuzzapp.h"
#include "settings/options.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "reply parser invariant broken: %s\n", what);
        std::abort();
    }
}

// Reaches the error parser with a chosen status.
class ErrorProbe : public GetAPI
{
public:
    using GetAPI::GetAPI;
    QNetworkRequest createRequest() override { return QNetworkRequest(); }
    void parseReply(const QByteArray &) override {}
    void parseWithStatus(int status, const QByteArray &body)
    {
        resetError();
        setStatusCode(status);
        parseError(body);
    }
};

void setUp()
{
    FuzzApp::start("fuzz_replies");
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
    switch (data[0] % 8) {
    case 0:
    case 1:
    case 2: {
        static const int statuses[] = {400, 417, 500, 502, 404, 410, 422};
        ErrorProbe probe;
        QJsonParseError err;
        QJsonDocument::fromJson(body, &err);
        const bool parses = err.error == QJsonParseError::NoError;
        for (int status : statuses) {
            probe.parseWithStatus(status, body);
            check(probe.statusCode() == status, "status kept");
            if (status == 502 || status == 422) // a body that does not parse is reported as it came
                check(parses == probe.errorName().isEmpty(), "unparsed body named");
        }
        break;
    }
    case 3: {
        UserAPI api(7);
        api.parseReply(body);
        UsersProfileAPI profile;
        profile.parseReply(body);
        break;
    }
    case 4: {
        UserForeignAPI api(31);
        api.parseReply(body);
        break;
    }
    case 5: {
        UsersByProjectAPI api;
        api.parseReply(body);
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        check(api.users() == doc.object().value(QLatin1String("users")).toArray(),
              "users kept as sent");
        break;
    }
    case 6: {
        AppInitAPI api;
        api.parseReply(body);
        Settings *settings = Globals::instance()->settings();
        settings->applyServerSettings(QJsonDocument::fromJson(body).array());
        check(settings->rectangleColor().alpha() == 255, "colours opaque");
        break;
    }
    default: {
        int seconds = 0;
        BaseAPI::serverTimeDifference(body, QDateTime::currentDateTimeUtc(), &seconds);
        BaseAPI::holdsPassword(body);
        const QString url = QString::fromUtf8(body);
        const QString before = ApiConstants::apiUrl();
        if (ApiConstants::setApiUrl(url)) {
            check(ApiConstants::isAllowedApiUrl(QUrl(ApiConstants::apiUrl())),
                  "only allowed addresses taken");
            ApiConstants::setApiUrl(before);
        }
        break;
    }
    }
    return 0;
}

#ifdef REPLIES_FUZZ_CORPUS_MAIN
#include "corpusrunner.h"

int main(int argc, char **argv)
{
    int inputs = FuzzCorpus::runFolders(argc, argv, 48);
    if (inputs < 0)
        return 1;
    // A huge reply of each kind.
    QByteArray users = "{\"users\":[";
    for (int i = 0; i < 20000; ++i)
        users += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"user\"},";
    users += "{}]}";
    for (char selector : {'0', '3', '4', '5', '6'}) {
        FuzzCorpus::runOne(selector + users);
        ++inputs;
    }
    FuzzCorpus::runOne("6" + QByteArray(300000, '['));
    ++inputs;
    return FuzzCorpus::report(inputs);
}
#endif
