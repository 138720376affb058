#pragma once

// The main-process role of the executable (started by the launcher with "--main-process").
int runMainProcess(int argc, char **argv);
