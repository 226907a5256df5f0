// The entry of a command-line program with its arguments in UTF-8 on every
// system: the program defines Utf8Main, and the target shell_entry brings
// the system's own entry that calls it (main; on Windows wmain, which gets
// the command line as UTF-16).
#pragma once

int Utf8Main(int argc, char** argv);
