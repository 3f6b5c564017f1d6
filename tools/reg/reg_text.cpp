// Writing and reading the registry editor's text format.
#include "reg/reg_text.h"

#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

// Converts between registry values in memory and REGEDIT4 text. Writing picks the most readable
// form that keeps the exact bytes: quoted text, then dword, then a hex list. Reading splits the
// text into lines, and ParseRegText walks them, opening a section at each key line and adding the
// values that follow to the latest section. ParseValueData may move the line index forward over a
// continued hex list. The small Take functions consume or check one token each and report failure
// by returning false.
constexpr std::size_t HEX_LINE_LIMIT = 77;

struct RootName {
  HKEY root;
  const char* name;
  const char* shortName;
};

const RootName ROOTS[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because toupper is undefined for negative values, which a plain char holds
    // for bytes above 0x7f on many platforms.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Removing \r as well lets files with Windows line ends be read, since the lines are split at \n
// alone.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A name or text between double quotes, with \\ and \" escaped.
std::string Quote(std::u16string_view text) {
  std::string quoted = "\"";
  // Escaping after the conversion to UTF-8 works byte by byte, because the bytes of a multi-byte
  // character are 0x80 or above and cannot equal a backslash or a quote.
  for (char c : Utf8FromUtf16(text)) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

// REG_SZ bytes that are exactly a printable UTF-16 text and one terminator.
bool IsPlainText(const std::vector<BYTE>& data, std::u16string* text) {
  // Decides whether the quoted form can give the same bytes back. The bytes 41 00 00 00 pass as
  // "A". With four more zero bytes, zeros remain in front of the last one, the control character
  // test fails, and the value is written as hex(1) instead. Line breaks are refused too, since a
  // value line cannot hold them. On failure *text is left with partial content.
  if (data.size() < 2 || data.size() % 2 != 0) return false;
  text->resize(data.size() / 2);
  std::memcpy(text->data(), data.data(), data.size());
  if (text->back() != u'\0') return false;
  text->pop_back();
  for (char16_t c : *text) {
    if (c < 0x20) return false;
  }
  // An unpaired surrogate has no UTF-8 form and would be replaced in the file, so such data must
  // go out as hex.
  return QStringView(*text).isValidUtf16();
}

// Reads a quoted text at the start of *rest and removes it from there.
bool TakeQuoted(std::string_view* rest, std::string* text) {
  if (rest->empty() || rest->front() != '"') return false;
  text->clear();
  for (std::size_t i = 1; i < rest->size(); ++i) {
    char c = (*rest)[i];
    if (c == '"') {
      rest->remove_prefix(i + 1);
      return true;
    }
    if (c == '\\') {
      if (++i == rest->size()) return false;
      c = (*rest)[i];
      if (c != '\\' && c != '"') return false;
    }
    *text += c;
  }
  return false;
}

bool TakeHexNumber(std::string_view text, std::uint32_t* number) {
  // Eight digits fill 32 bits. from_chars takes no 0x prefix and no sign here, and the end check
  // refuses trailing characters.
  if (text.empty() || text.size() > 8) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number, 16);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Appends to *data without clearing it. Spaces around a byte are accepted, but "01," fails because
// the token after the last comma is empty.
bool ParseHexBytes(std::string_view text, std::vector<BYTE>* data) {
  text = Trim(text);
  if (text.empty()) return true;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view token = Trim(text.substr(0, comma));
    std::uint32_t byte = 0;
    if (token.size() != 2 || !TakeHexNumber(token, &byte)) return false;
    data->push_back(static_cast<BYTE>(byte));
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

namespace {

std::vector<BYTE> TextBytes(std::u16string_view text) {
  std::vector<BYTE> data((text.size() + 1) * sizeof(char16_t), 0);
  std::memcpy(data.data(), text.data(), text.size() * sizeof(char16_t));
  return data;
}

// The data after "=" of a value line; hex lists may go on over the following lines, which
// *line then skips.
bool ParseValueData(std::string_view data, const std::vector<std::string_view>& lines, std::size_t* line,
                    RegValue* value) {
  std::string text;
  if (TakeQuoted(&data, &text)) {
    std::u16string wide;
    // Nothing but blanks may follow the closing quote.
    if (!Trim(data).empty() || !DecodeUtf8(text, &wide)) return false;
    value->type = REG_SZ;
    value->data = TextBytes(wide);
    return true;
  }
  std::uint32_t number = 0;
  if (data.substr(0, 6) == "dword:") {
    if (!TakeHexNumber(Trim(data.substr(6)), &number)) return false;
    value->type = REG_DWORD;
    value->data.resize(4);
    std::memcpy(value->data.data(), &number, 4);
    return true;
  }
  if (data.substr(0, 4) == "hex:") {
    value->type = REG_BINARY;
    data.remove_prefix(4);
  } else if (data.substr(0, 4) == "hex(") {
    // For "hex(2):41,00" the bracket is at index 5, so one digit is read from index 4 and seven
    // characters are removed, leaving "41,00".
    const std::size_t close = data.find("):");
    if (close == std::string_view::npos || !TakeHexNumber(data.substr(4, close - 4), &number)) return false;
    value->type = number;
    data.remove_prefix(close + 2);
  } else {
    return false;
  }
  std::string list(Trim(data));
  // The comma before the backslash stays in the list, so "01,02,\" followed by "03" joins to
  // "01,02,03". A backslash on the last line of the file is an error.
  while (!list.empty() && list.back() == '\\') {
    list.pop_back();
    if (++*line == lines.size()) return false;
    list += Trim(lines[*line]);
  }
  return ParseHexBytes(list, &value->data);
}

}  // namespace

bool DecodeUtf8(std::string_view text, std::u16string* wide) {
  // Stateless makes a character cut off at the end an error instead of input to be continued
  // later. *wide is written only on success.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString decoded = decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  if (decoder.hasError()) return false;
  wide->assign(reinterpret_cast<const char16_t*>(decoded.utf16()), static_cast<std::size_t>(decoded.size()));
  return true;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// Trailing backslashes are dropped, so "HKLM\Software\" gives the path "Software", and both "HKLM"
// and "HKLM\" give an empty path, meaning the root itself.
bool ParseKeyPath(std::string_view text, HKEY* root, std::u16string* path) {
  const std::size_t separator = text.find('\\');
  const std::string_view rootName = text.substr(0, separator);
  for (const RootName& known : ROOTS) {
    if (!SameLetters(rootName, known.name) && !SameLetters(rootName, known.shortName)) continue;
    *root = known.root;
    path->clear();
    if (separator == std::string_view::npos) return true;
    if (!DecodeUtf8(text.substr(separator + 1), path)) return false;
    while (!path->empty() && path->back() == u'\\') path->pop_back();
    return true;
  }
  return false;
}

std::string FormatKeyPath(HKEY root, std::u16string_view path) {
  std::string name = "?";
  for (const RootName& known : ROOTS) {
    if (known.root == root) name = known.name;
  }
  return path.empty() ? name : name + '\\' + Utf8FromUtf16(path);
}

void WriteRegHeader(std::ostream& out) { out << "REGEDIT4\n\n"; }

void WriteRegSectionStart(std::ostream& out, HKEY root, std::u16string_view path) {
  out << '[' << FormatKeyPath(root, path) << "]\n";
}

void WriteRegValue(std::ostream& out, const RegValue& value) {
  std::string line = (value.name.empty() ? std::string("@") : Quote(value.name)) + '=';
  std::u16string text;
  if (value.type == REG_SZ && IsPlainText(value.data, &text)) {
    out << line << Quote(text) << '\n';
    return;
  }
  // Sixteen bytes hold the longest pieces, "dword:" with eight digits and "hex(" with eight digits
  // and "):", each 14 characters and a terminator.
  char piece[16];
  if (value.type == REG_DWORD && value.data.size() == 4) {
    DWORD number = 0;
    std::memcpy(&number, value.data.data(), 4);
    std::snprintf(piece, sizeof piece, "dword:%08x", number);
    out << line << piece << '\n';
    return;
  }
  if (value.type == REG_BINARY) {
    line += "hex:";
  } else {
    std::snprintf(piece, sizeof piece, "hex(%x):", value.type);
    line += piece;
  }
  for (std::size_t i = 0; i < value.data.size(); ++i) {
    const bool last = i + 1 == value.data.size();
    std::snprintf(piece, sizeof piece, last ? "%02x" : "%02x,", value.data[i]);
    // Each byte is counted as three characters, its comma included. A continuation line starts
    // with two spaces and so takes 25 bytes, 2 + 25 * 3 = 77, before the backslash is added.
    if (line.size() + 3 > HEX_LINE_LIMIT) {
      out << line << "\\\n";
      line = "  ";
    }
    line += piece;
  }
  out << line << '\n';
}

bool ParseRegText(std::string_view text, std::vector<RegSection>* sections, std::string* error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  // The <= gives an empty last line when the text ends in \n, and one empty line for an empty
  // text. The views point into text, while the sections receive copies.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  sections->clear();
  bool headerSeen = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    // Taken before ParseValueData can advance i, so an error in a continued hex list names the
    // line where the value starts.
    const std::string where = "line " + std::to_string(i + 1) + ": ";
    if (line.empty() || line.front() == ';') continue;
    if (!headerSeen) {
      if (line != "REGEDIT4") {
        *error = where + "the file does not begin with REGEDIT4";
        return false;
      }
      headerSeen = true;
      continue;
    }
    if (line.front() == '[') {
      RegSection section;
      // A lone "[" fails the first test, so the length line.size() - 2 is never computed for it.
      if (line.back() != ']' || !ParseKeyPath(line.substr(1, line.size() - 2), &section.root, &section.path)) {
        *error = where + "malformed key name";
        return false;
      }
      sections->push_back(std::move(section));
      continue;
    }
    if (sections->empty()) {
      *error = where + "a value before the first [key] line";
      return false;
    }
    RegValue value;
    std::string_view rest = line;
    std::string name;
    // An unquoted @ leaves value.name empty, which is how the default value is named.
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else if (!TakeQuoted(&rest, &name) || !DecodeUtf8(name, &value.name)) {
      *error = where + "malformed value name";
      return false;
    }
    rest = Trim(rest);
    if (rest.empty() || rest.front() != '=' || !ParseValueData(Trim(rest.substr(1)), lines, &i, &value)) {
      *error = where + "malformed value data";
      return false;
    }
    sections->back().values.push_back(std::move(value));
  }
  // Reached without a header when the text holds nothing but blank lines and comments.
  if (!headerSeen) {
    *error = "the file does not begin with REGEDIT4";
    return false;
  }
  return true;
}
