// preview-host: plays the display settings' preview pane for the Windows
// end-to-end test. It opens a window with a 152 x 112 child pane, starts
// the player with "/p <pane>", and ends when the player has ended or after
// the given milliseconds. Like tests/support's X11 client, it is a program
// around the saver, never the saver itself, so it speaks Win32 directly.
//   preview-host PLAYER MILLISECONDS
// Before it closes the pane it prints what the player put there.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = L"PreviewHost";
  RegisterClassW(&wc);
  const HWND frame = CreateWindowExW(0, L"PreviewHost", L"Preview host", WS_POPUP | WS_VISIBLE, 0, 0, 400,
                                     300, nullptr, nullptr, instance, nullptr);
  const HWND pane = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 100, 80, 152,
                                    112, frame, nullptr, instance, nullptr);
  std::wstring command =
      L"\"" + std::wstring(argv[1]) + L"\" /p " + std::to_wstring(reinterpret_cast<std::uintptr_t>(pane));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 3;
  }
  const DWORD until = GetTickCount() + static_cast<DWORD>(_wtoi(argv[2]));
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
