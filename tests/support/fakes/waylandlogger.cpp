// Stand-in for the Wayland input helper, driven by the environment:
//   FAKE_WL_KEY     native key of the shared-memory block (default "virtualDisplay")
//   FAKE_WL_LOG     gets "rect=left,top,right,bottom" as read from the block, or "no block"
//   FAKE_WL_OUTPUT  file of chunks, each a 32-bit little-endian length and its bytes; each
//                   chunk is one write to standard output, FAKE_WL_PAUSE_MS (default 150)
//                   apart
//   FAKE_WL_EXIT    exit code once the chunks are written (default 0)
#include <QFile>
#include <QSharedMemory>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main()
{
    const QByteArray key =
        qgetenv("FAKE_WL_KEY").isEmpty() ? QByteArray("virtualDisplay") : qgetenv("FAKE_WL_KEY");
    QFile log(QString::fromLocal8Bit(qgetenv("FAKE_WL_LOG")));
    const bool logging = !log.fileName().isEmpty() && log.open(QIODevice::Append);
    QSharedMemory memory;
    memory.setNativeKey(QString::fromLocal8Bit(key));
    if (memory.attach(QSharedMemory::ReadOnly) && memory.size() >= 16) {
        const char *d = static_cast<const char *>(memory.constData());
        const QByteArray line = QByteArray("rect=") +
                                QByteArray::number(qFromLittleEndian<qint32>(d)) + ',' +
                                QByteArray::number(qFromLittleEndian<qint32>(d + 4)) + ',' +
                                QByteArray::number(qFromLittleEndian<qint32>(d + 8)) + ',' +
                                QByteArray::number(qFromLittleEndian<qint32>(d + 12)) + '\n';
        if (logging)
            log.write(line);
        memory.detach();
    } else if (logging) {
        log.write("no block\n");
    }
    if (logging)
        log.close();

    const int pauseMs =
        qgetenv("FAKE_WL_PAUSE_MS").isEmpty() ? 150 : qgetenv("FAKE_WL_PAUSE_MS").toInt();
    QFile chunks(QString::fromLocal8Bit(qgetenv("FAKE_WL_OUTPUT")));
    if (!chunks.fileName().isEmpty() && chunks.open(QIODevice::ReadOnly)) {
        const QByteArray all = chunks.readAll();
        int at = 0;
        while (at + 4 <= all.size()) {
            const int length = int(qFromLittleEndian<quint32>(all.constData() + at));
            at += 4;
            const QByteArray chunk = all.mid(at, length);
            at += length;
            usleep(useconds_t(pauseMs) * 1000);
            const char *p = chunk.constData();
            qsizetype left = chunk.size();
            while (left > 0) {
                const ssize_t n = write(STDOUT_FILENO, p, size_t(left));
                if (n <= 0)
                    return 3;
                p += n;
                left -= n;
            }
        }
    }
    return std::atoi(qgetenv("FAKE_WL_EXIT").constData());
}
