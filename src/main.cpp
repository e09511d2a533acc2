// treadstorm: the game's entry point; everything is in platform/app.
#include "platform/app/App.h"

int main(int argc, char** argv) { return ts::runApp(argc, argv); }
