#pragma once
// The program's only options: --help and --version. Shared by the program and its
// simulated-instrument build.

// Answers -h/--help/--help-all and -v/--version on standard output and ends the process
// with exit code 0; returns when none of them is given. Runs before the application object
// exists, so it works without a display. Every other argument (Qt's own -platform, -style,
// ...) is left for the application object, unchanged.
void answerHelpAndVersion(int &argc, char *argv[]);
