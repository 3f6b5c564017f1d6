// The registry editor's text format: a "REGEDIT4" header line, then one [ROOT\path]
// section per key with its values, one per line:
//   "name"="text"        REG_SZ whose bytes are exactly the text and one terminator
//   "name"=dword:0000000a REG_DWORD of 4 bytes
//   "name"=hex:01,02      REG_BINARY
//   "name"=hex(N):..      any other type or size, N the type in hexadecimal
// "@" names the key's default (unnamed) value. Long hex lists go on over several lines,
// each but the last ending in a backslash. Text is UTF-8 in the file, UTF-16 in the registry.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "coredll/registry.h"

struct RegValue {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct RegSection {
  HKEY root = nullptr;
  std::u16string path;  // below the root, components separated by backslashes; empty for the root
  std::vector<RegValue> values;
};

// "HKLM\Software\x" or "HKEY_LOCAL_MACHINE\Software\x" (root names in any case). False
// for an unknown root.
bool ParseKeyPath(std::string_view text, HKEY* root, std::u16string* path);
// The full name of a key, "HKEY_LOCAL_MACHINE\Software\x", in UTF-8.
std::string FormatKeyPath(HKEY root, std::u16string_view path);

void WriteRegHeader(std::ostream& out);
void WriteRegSectionStart(std::ostream& out, HKEY root, std::u16string_view path);
void WriteRegValue(std::ostream& out, const RegValue& value);

// Reads a whole file's text. False with a message naming the line when anything in it is
// not in the format; sections is then unspecified.
bool ParseRegText(std::string_view text, std::vector<RegSection>* sections, std::string* error);

// Comma-separated two-digit hexadecimal bytes ("01,0a,ff"); an empty text is no bytes.
bool ParseHexBytes(std::string_view text, std::vector<BYTE>* data);

// UTF-8 to UTF-16; false for bytes that are not UTF-8.
bool DecodeUtf8(std::string_view text, std::u16string* wide);
std::string Utf8FromUtf16(std::u16string_view text);
