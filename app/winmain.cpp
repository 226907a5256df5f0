// The Windows player's entry: the command line as UTF-16 from the system,
// handed on as UTF-8 like everywhere else.
#include "app/saver.h"
#include "platform/shell/win32/wide.h"

int wmain(int argc, wchar_t** argv) {
  shell::win32::Utf8Arguments args(argc, argv);
  return slidesaver::RunSaver(args.Count(), args.Values());
}
