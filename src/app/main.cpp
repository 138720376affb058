#include "app/launcher.h"
#include "app/mainprocess.h"

int main(int argc, char **argv)
{
    // Decided on the raw arguments, before any application object exists.
    if (isMainProcessRole(argc, argv))
        endMainProcess(runMainProcess(argc, argv));
    return runLauncher(argc, argv);
}
