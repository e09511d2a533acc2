// The program: command line, back-end selection and the frame loop.
#pragma once

namespace ts {
int runApp(int argc, char** argv);
}
