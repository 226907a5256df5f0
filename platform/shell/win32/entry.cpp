#include "platform/shell/entry.h"

#include "platform/shell/win32/wide.h"

// The command line as UTF-16 from the system, handed on as UTF-8 like
// everywhere else: titles, texts and file names in any script.
int wmain(int argc, wchar_t** argv) {
  shell::win32::Utf8Arguments args(argc, argv);
  return Utf8Main(args.Count(), args.Values());
}
