/*
 * POSIX entry point: passes argc and argv straight to Utf8Main.
 */
#include "platform/shell/entry.h"

int main(int argc, char** argv) { return Utf8Main(argc, argv); }
