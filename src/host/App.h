// The game's program: its command line, the back end it picks, and the run it starts.
#pragma once

int runApp(int argc, char** argv);
