// Stored-value unpacking under libFuzzer. An input is the plain stream form of a
// stored value; it is scrambled with a seed and unpacked. A value that reads back
// must pack and unpack again to a value of the same type. Built with
// PACKING_FUZZ_CORPUS_MAIN, the same entry runs over every file of the folders
// given on the command line, and over cut-off copies of each.
#include "app/variantpacking.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTimeZone>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A registered record like the recent-capture one, with a list of its own.
struct FuzzRecord
{
    QString name;
    QDateTime when;
    QList<int> ids;
};
Q_DECLARE_METATYPE(FuzzRecord)
QDataStream &operator<<(QDataStream &s, const FuzzRecord &r)
{
    return s << r.name << r.when << r.ids;
}
// As every record reader must: a date-time in an unknown zone cannot be written
// again, so it marks the stream damaged.
QDataStream &operator>>(QDataStream &s, FuzzRecord &r)
{
    s >> r.name >> r.when >> r.ids;
    if (r.when.timeSpec() == Qt::TimeZone && !r.when.timeZone().isValid())
        s.setStatus(QDataStream::ReadCorruptData);
    return s;
}

// Fontconfig keeps its font cache for the life of the process.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

const int seed = 0x5b13e7d9;
QGuiApplication *s_app = nullptr;

void setUp()
{
    if (s_app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_packing";
    static char *argv[] = {name, nullptr};
    s_app = new QGuiApplication(argc, argv);
    qRegisterMetaType<FuzzRecord>("FuzzRecord");
    qRegisterMetaTypeStreamOperators<FuzzRecord>("FuzzRecord");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    const QByteArray plain(reinterpret_cast<const char *>(data), int(size));
    const QVariant value = unpackVariant(QVariant(xorScramble(plain, seed)), seed);
    if (value.isValid()) {
        const QVariant again = unpackVariant(packVariant(value, seed), seed);
        if (again.userType() != value.userType()) {
            std::fprintf(stderr, "type %d read back as %d\n", value.userType(), again.userType());
            std::abort();
        }
    }
    return 0;
}

#ifdef PACKING_FUZZ_CORPUS_MAIN
#include "corpusrunner.h"

int main(int argc, char **argv)
{
    return FuzzCorpus::report(FuzzCorpus::runFolders(argc, argv, 48));
}
#endif
