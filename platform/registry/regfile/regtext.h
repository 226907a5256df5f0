// The text of a settings file, in the shape of a Windows REGEDIT4 export so
// that a person can read and edit it:
//
//   REGEDIT4
//   ; encoding: UTF-8. Names and strings are the saver's GBK text shown as UTF-8;
//   ; \xNN is a byte that is not text, \\ a backslash, \" a quote.
//
//   [HKEY_CURRENT_USER\Software\Vistaloom\我的假期照片]
//   "Effect"="\x01\x02\x03"
//   "Seconds"=dword:0000001e
//
// Names and values hold bytes in the saver's code page (GBK). Strings and
// value names are quoted; inside quotes \\ is a backslash, \" a quote and
// \xNN any byte. Printable ASCII and every GBK character are written as
// UTF-8 text; every other byte as \xNN, so bytes go through unchanged. A
// key name in a section header is written bare, or quoted the same way when
// it holds a byte that could be taken for syntax (\ ] ") or is not text:
// [HKEY_CURRENT_USER\Software\"A\\B"] is the one key "A\B", never a path.
// "@" names the key's unnamed value.
//
// The encoding comment before the first section makes text outside ASCII
// read as UTF-8 and go back to GBK. Files without it (written before it
// existed, with every byte outside ASCII escaped) keep such bytes as they
// are.
//
// A key gets a section when it holds values or has no subkeys; other keys
// are implied by the sections below them. Sections and values are sorted by
// name.
//
// Read leniently: CR LF line ends, blank lines, ';' comment lines, blanks
// around '=' and at either end of a line, 1 to 8 hex digits in either case,
// raw bytes inside quotes, a section repeated (later values win). An empty
// text is an empty store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry/keytree.h"

namespace registry {

// The file is a person's to edit, not a place for data; anything larger is
// refused rather than parsed.
inline constexpr std::size_t kMaxRegFileSize = 4u << 20;

// Throws StoreError saying "<fileName>, line <n>: <what is wrong>".
KeyNode ParseRegText(std::string_view text, const std::string& fileName);
std::string FormatRegText(const KeyNode& root);

}  // namespace registry
