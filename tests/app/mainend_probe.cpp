// Ends the way the main process ends, with the code its first argument gives. With a second
// argument "folder" it first makes the process's temporary folder, puts a file in it and
// prints the folder's path (buffered: standard output is a pipe).
#include "app/mainprocess.h"
#include "app/privatefiles.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    if (argc > 2 && std::strcmp(argv[2], "folder") == 0) {
        const QString dir = PrivateFiles::processTempDir();
        QFile file(dir + QStringLiteral("/voice_message.ogg"));
        if (dir.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write("sound") != 5)
            return 3;
        file.close();
        std::printf("%s\n", qPrintable(dir));
    }
    endMainProcess(std::atoi(argv[1]));
}
