// Running other programs on Windows: CreateProcessW with a command line the
// C runtime splits back into the same arguments, and the environment in
// UTF-16 for the W functions and the C runtime's copy alike.
#include "platform/shell/process.h"

#include "platform/shell/win32/winapi.h"

#include <cstdlib>

#include "platform/shell/win32/wide.h"

namespace shell {

namespace {

// One argument as the C runtime's parser of the command line splits it.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  for (auto it = arg.begin();; ++it) {
    std::size_t backslashes = 0;
    for (; it != arg.end() && *it == L'\\'; ++it) ++backslashes;
    if (it == arg.end()) {
      quoted.append(backslashes * 2, L'\\');
      break;
    }
    quoted.append(*it == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    quoted.push_back(*it);
  }
  return quoted + L"\"";
}

HANDLE InheritableOutput(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(win32::Widen(path).c_str(), GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramResult RunProgramToFiles(const std::vector<std::string>& argv, const std::string& outPath,
                                const std::string& errPath, std::chrono::milliseconds timeout) {
  ProgramResult result;
  if (argv.empty()) return result;
  std::wstring commandLine;
  for (const std::string& a : argv) {
    if (!commandLine.empty()) commandLine += L' ';
    commandLine += QuoteArgument(win32::Widen(a));
  }
  const HANDLE out = InheritableOutput(outPath);
  const HANDLE err = errPath == outPath ? out : InheritableOutput(errPath);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // Without a console of its own: the program's output goes to the files.
  result.started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                   CreateProcessW(win32::Widen(argv[0]).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                  DETACHED_PROCESS, nullptr, nullptr, &startup, &process);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE && err != out) CloseHandle(err);
  if (!result.started) return result;
  const bool ended =
      WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  result.exitCode = ended ? static_cast<int>(code) : -1;
  return result;
}

void SetProcessEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(win32::Widen(name).c_str(), win32::Widen(value).c_str());
  _putenv_s(name.c_str(), value.c_str());
}

void RemoveProcessEnvironment(const std::string& name) {
  SetEnvironmentVariableW(win32::Widen(name).c_str(), nullptr);
  _putenv_s(name.c_str(), "");
}

// Windows ends a program by messages, which wait for its loop anyway.
struct HeldTerminationSignals::Saved {};
HeldTerminationSignals::HeldTerminationSignals() = default;
HeldTerminationSignals::~HeldTerminationSignals() = default;

}  // namespace shell
