// preview-host: plays the display settings' window for the Windows
// end-to-end test. It opens a window with a 152 x 112 child pane, starts
// the player with "/p <pane>", and ends when the player has ended or after
// the given milliseconds. Like the X11 peers beside it, it is a program
// around the saver, never the saver itself, so it speaks Win32 directly.
//   preview-host PLAYER MILLISECONDS
// Before it closes the pane it prints what the player put there.
//   preview-host PLAYER MILLISECONDS /c
// starts the player with "/c:<window>" instead, as the Settings button does,
// prints how the settings dialog stands to the window, closes the dialog
// and prints whether the window takes input again.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

// Runs our messages until done() or the time is up; true when done.
template <typename Done>
bool PumpUntil(DWORD until, Done done) {
  MSG msg;
  while (GetTickCount() < until) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (done()) return true;
    Sleep(20);
  }
  return false;
}

struct PlayerWindow {
  DWORD process;
  HWND found;
};

// A visible top-level window with a caption of the player's process.
BOOL CALLBACK FindPlayerDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<PlayerWindow*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process || !IsWindowVisible(window)) return TRUE;
  if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION) != WS_CAPTION) return TRUE;
  search->found = window;
  return FALSE;
}

// "/c:<frame>": the dialog the player shows, as the display settings see it.
int RunSettings(HWND frame, const PROCESS_INFORMATION& process, DWORD until) {
  PlayerWindow search{process.dwProcessId, nullptr};
  const bool shown = PumpUntil(until, [&] {
    search.found = nullptr;
    EnumWindows(FindPlayerDialog, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  });
  if (!shown) {
    wprintf(L"no dialog\n");
    return 5;
  }
  const HWND dialog = search.found;
  PumpUntil(GetTickCount() + 1000, [] { return false; });  // let it settle
  RECT d{}, f{};
  GetWindowRect(dialog, &d);
  GetWindowRect(frame, &f);
  const HWND owner = GetWindow(dialog, GW_OWNER);
  wprintf(L"dialog owner %ls, centre offset %ld,%ld, window %ls\n", owner == frame ? L"host" : L"other",
          (d.left + d.right) / 2 - (f.left + f.right) / 2, (d.top + d.bottom) / 2 - (f.top + f.bottom) / 2,
          IsWindowEnabled(frame) ? L"enabled" : L"disabled");
  fflush(stdout);
  // The dialog's close button; closing saves and ends the player.
  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  const bool ended = PumpUntil(GetTickCount() + 10000,
                               [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; });
  wprintf(L"after the dialog: player %ls, window %ls\n", ended ? L"ended" : L"running",
          IsWindowEnabled(frame) ? L"enabled" : L"disabled");
  fflush(stdout);
  if (!ended) TerminateProcess(process.hProcess, 1);
  return ended ? 0 : 6;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool settings = argc == 4 && std::wstring(argv[3]) == L"/c";
  if (argc != 3 && !settings) return 2;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = L"PreviewHost";
  RegisterClassW(&wc);
  // For the settings, a window larger than the dialog, off the screen's
  // corner, so that a dialog centred on it is not centred on the screen.
  const RECT place = settings ? RECT{40, 30, 680, 510} : RECT{0, 0, 400, 300};
  const HWND frame = CreateWindowExW(0, L"PreviewHost", settings ? L"Display settings" : L"Preview host",
                                     WS_POPUP | WS_VISIBLE, place.left, place.top, place.right - place.left,
                                     place.bottom - place.top, nullptr, nullptr, instance, nullptr);
  const HWND pane = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 100, 80, 152,
                                    112, frame, nullptr, instance, nullptr);
  const std::wstring player = L"\"" + std::wstring(argv[1]) + L"\"";
  std::wstring command = settings
                             ? player + L" /c:" + std::to_wstring(reinterpret_cast<std::uintptr_t>(frame))
                             : player + L" /p " + std::to_wstring(reinterpret_cast<std::uintptr_t>(pane));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 3;
  }
  const DWORD until = GetTickCount() + static_cast<DWORD>(_wtoi(argv[2]));
  if (settings) {
    const int result = RunSettings(frame, process, until);
    DestroyWindow(frame);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
  }
  MSG msg;
  while (GetTickCount() < until) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
  }
  // What the player put into the pane: "child WxH visible" on stdout.
  if (const HWND child = GetWindow(pane, GW_CHILD)) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, pane, reinterpret_cast<POINT*>(&r), 2);
    wprintf(L"child %ldx%ld at %ld,%ld %ls\n", r.right - r.left, r.bottom - r.top, r.left, r.top,
            IsWindowVisible(child) ? L"visible" : L"hidden");
  } else {
    wprintf(L"no child\n");
  }
  fflush(stdout);
  // Like the display settings closing the preview: the pane goes, and the
  // player with it.
  DestroyWindow(frame);
  const DWORD ended = WaitForSingleObject(process.hProcess, 5000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return ended == WAIT_OBJECT_0 && code == 0 ? 0 : 4;
}
