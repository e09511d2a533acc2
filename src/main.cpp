// treadstorm: the game's entry point. The command line, the build list and the automated
// player are the game's host (src/host); the frame loop, the window, the scenario runner and
// the event scripts are the engine's app layer (src/platform/app).
#include "host/App.h"

int main(int argc, char** argv) { return runApp(argc, argv); }
