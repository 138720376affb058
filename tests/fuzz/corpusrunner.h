#pragma once

// Runs a libFuzzer entry over the committed corpus as an ordinary test: every file
// of the folders given on the command line, and cut-off copies of each (a cut every
// size / cutsPerFile bytes; 0 runs whole files only).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace FuzzCorpus {

inline void runOne(const QByteArray &bytes)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                           size_t(bytes.size()));
}

// Answers the number of inputs run, or -1 when a folder is empty or a file unreadable.
inline int runFolders(int argc, char **argv, int cutsPerFile)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir dir(QString::fromLocal8Bit(argv[i]));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            std::fprintf(stderr, "no corpus in %s\n", argv[i]);
            return -1;
        }
        for (const QString &name : files) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
                return -1;
            }
            const QByteArray bytes = f.readAll();
            runOne(bytes);
            ++inputs;
            if (cutsPerFile <= 0)
                continue;
            const int step = qMax(1, bytes.size() / cutsPerFile);
            for (int cut = 1; cut < bytes.size(); cut += step) {
                runOne(bytes.left(cut));
                ++inputs;
            }
        }
    }
    return inputs;
}

inline int report(int inputs)
{
    if (inputs <= 0)
        return 1;
    std::printf("%d passed, 0 failed\n", inputs);
    return 0;
}

} // namespace FuzzCorpus
