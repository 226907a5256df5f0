// windows.h for the Windows backends, without the macros that would rename
// this program's own functions (the W functions are always called by their
// full names here). Internal to platform/.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef RGB
#undef MessageBox
#undef TextOut
#undef LoadImage
#undef DrawText
#undef GetObject
#undef CreateWindow
#undef PostMessage
#undef SendMessage
