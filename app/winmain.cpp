// The Windows player's entry: the command line as UTF-16 from the system,
// handed on as UTF-8 like everywhere else.
#include <string>
#include <vector>

#include "app/saver.h"
#include "platform/shell/win32/wide.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(shell::win32::Narrow(argv[i]));
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return slidesaver::RunSaver(argc, pointers.data());
}
