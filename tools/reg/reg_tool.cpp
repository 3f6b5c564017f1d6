// The commands of glimline-reg on the device layer's registry.
#include "reg/reg_tool.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include <QString>

#include "coredll/host.h"
#include "reg/reg_text.h"

namespace {

// Runs one registry command per call. RunRegTool answers help and version requests,
// ParseCommandLine sets the device root and splits options from words, and the command function
// named by the first word does the work. The commands check their input before they touch the
// registry; add and import then make their changes inside RunRegistryTransaction. Query and export
// collect their text in a string and print it when it is complete. Failures go to err through Fail
// or FailUsage, whose return value becomes the exit status.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_BAD_INPUT = 2;
constexpr std::uint32_t MAX_TEXT_SIZE = 1 << 20;

// Laid out as help2man reads it (the manual page is made from it): the usage lines, the
// description, the commands and the options, one per entry.
const char USAGE[] =
    "Usage: glimline-reg [--device-root DIR] COMMAND [ARGUMENT]...\n"
    "  or:  glimline-reg --help | --version\n"
    "Reads and writes the glimLine device registry, in the text form of registry files.\n"
    "KEY is HKLM\\Software\\... or HKEY_LOCAL_MACHINE\\... (also HKCU, HKCR); NAME \"\" is the\n"
    "key's default value. DATA is text (REG_MULTI_SZ items separated by \\0), a number\n"
    "(REG_DWORD, decimal or 0x..) or bytes as 01,0a,ff (REG_BINARY).\n"
    "\n"
    "Commands:\n"
    "  query KEY [NAME]             print the key's values and the names of its subkeys, or\n"
    "                               the one value\n"
    "  add KEY NAME TYPE DATA       set a value, making the key if needed; TYPE: REG_SZ,\n"
    "                               REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY\n"
    "  delete KEY [NAME]            delete the key with everything below it, or the one value\n"
    "  export [KEY]                 print the key and everything below it (the whole registry\n"
    "                               without KEY) as a registry file\n"
    "  import FILE                  write the keys and values of a registry file, all or none\n"
    "\n"
    "Options:\n"
    "  --device-root DIR            the device root whose registry is used\n"
    "  --size N                     with add: store a text as exactly N bytes, zero-padded\n"
    "  --help                       show this help and exit\n"
    "  --version                    show the version and exit\n";

struct CommandLine {
  std::vector<std::string> words;
  std::optional<std::uint32_t> size;
};

// Closes the key it holds when it goes out of scope.
struct HeldKey {
  HKEY key = nullptr;
  ~HeldKey() {
    if (key != nullptr) RegCloseKey(key);
  }
};

// Returns the status it was given, so a command can report and leave in one statement.
int Fail(std::ostream& err, int status, const std::string& message) {
  err << "glimline-reg: " << message << '\n';
  return status;
}

// A change to a registry that a running Today screen uses reaches its ticker only when it
// starts again: the ticker reads its settings once, and its next save keeps the change.
int Changed(std::ostream& err) {
  // The change is already made at this point, so the note goes to err and the status still means
  // success.
  if (IsTodayRunning())
    err << "glimline-reg: a Today screen is running on this device root; its ticker reads the change at its next "
           "start\n";
  return EXIT_DONE;
}

// A command line that does not fit the usage: one line.
// Why a key could not be opened: the registry could not be read at all, or it has no such key.
std::string MissingKey(HKEY root, const std::u16string& path) {
  std::string problem;
  // Asked before the key is blamed, because "no such key" would mislead the user when the registry
  // file itself could not be read.
  if (CheckRegistry(&problem) == RegistryState::Unreadable)
    return "the registry " + GetDeviceRoot() + "/registry.db cannot be read (" + problem + ")";
  return "no such key: " + FormatKeyPath(root, path);
}

// Why a change was refused: the registry cannot be written (a full or failing disk, a folder
// that cannot be written), or it refused the change itself.
std::string Refusal(const std::string& what) {
  std::string problem;
  const RegistryState state = CheckRegistry(&problem);
  // A usable registry means that the change itself was turned down. Otherwise the message says
  // whether writing or reading is the problem. Both texts promise that nothing changed, so call
  // this only after a failed transaction.
  if (state == RegistryState::Usable) return "the registry refused " + what + "; nothing changed";
  return "the registry " + GetDeviceRoot() + "/registry.db cannot be " +
         (state == RegistryState::ReadOnly ? "written" : "read") + " (" + problem + "); nothing changed";
}

int FailUsage(std::ostream& err, const std::string& message) {
  err << "glimline-reg: " << message << " (see --help)\n";
  return EXIT_BAD_INPUT;
}

bool ParseNumber(std::string_view text, std::uint32_t* number) {
  int base = 10;
  // "0x1F" is read as 31. A bare "0x" is too short for the prefix test, is read as decimal, and
  // fails because the x is left over. A number above 4294967295 fails with a range error from
  // from_chars.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number, base);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Separates the options from the words; false with a message for a bad option.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* line, std::string* error) {
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only arguments that begin with two dashes count as options, so "-5" or "-" can be used as a
    // name or as data. After a separate "--" even "--size" is an ordinary word.
    if (optionsEnd || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      line->words.push_back(argument);
    } else if (argument == "--") {
      optionsEnd = true;
    } else if (argument == "--device-root" || argument == "--size") {
      if (i + 1 == arguments.size()) {
        *error = argument + " needs a value";
        return false;
      }
      const std::string& value = arguments[++i];
      std::uint32_t size = 0;
      if (argument == "--device-root") {
        if (value.empty()) {
          *error = "--device-root needs a folder";
          return false;
        }
        // Takes effect during parsing, so the device root is set before a command opens the
        // registry, wherever the option stands on the line. If it is given twice, the later one
        // stays in force.
        SetDeviceRoot(value);
      } else if (!ParseNumber(value, &size) || size > MAX_TEXT_SIZE) {
        *error = "--size takes a number of bytes up to " + std::to_string(MAX_TEXT_SIZE);
        return false;
      } else {
        line->size = size;
      }
    } else {
      *error = "unknown option " + argument;
      return false;
    }
  }
  return true;
}

bool ParseKey(const std::string& text, HKEY* root, std::u16string* path, std::string* error) {
  if (ParseKeyPath(text, root, path)) return true;
  *error = "not a key: '" + text + "' (it must begin with HKLM, HKCU, HKCR or their long names)";
  return false;
}

// The bytes beyond the text stay zero, which supplies both the terminator and the padding. A size
// smaller than the text would cut it, so EncodeValue checks that first.
std::vector<BYTE> TextBytes(const std::u16string& text, std::size_t size) {
  std::vector<BYTE> data(size, 0);
  std::memcpy(data.data(), text.data(), std::min(size, text.size() * sizeof(char16_t)));
  return data;
}

// The type and bytes that add stores for TYPE and DATA.
bool EncodeValue(const std::string& typeName, const std::string& data, std::optional<std::uint32_t> size,
                 RegValue* value, std::string* error) {
  const struct {
    const char* name;
    DWORD type;
  } types[] = {{"REG_SZ", REG_SZ},
               {"REG_EXPAND_SZ", REG_EXPAND_SZ},
               {"REG_MULTI_SZ", REG_MULTI_SZ},
               {"REG_DWORD", REG_DWORD},
               {"REG_BINARY", REG_BINARY}};
  const auto known =
      std::find_if(std::begin(types), std::end(types), [&](const auto& t) { return typeName == t.name; });
  // Type names are compared exactly, so "reg_sz" is unknown.
  if (known == std::end(types)) {
    *error = "unknown type '" + typeName + "'";
    return false;
  }
  value->type = known->type;
  const bool isText = value->type == REG_SZ || value->type == REG_EXPAND_SZ;
  // The other types have lengths that follow from their data, so padding is refused instead of
  // being ignored.
  if (size && !isText) {
    *error = "--size applies only to REG_SZ and REG_EXPAND_SZ";
    return false;
  }
  if (value->type == REG_DWORD) {
    std::uint32_t number = 0;
    if (!ParseNumber(data, &number)) {
      *error = "REG_DWORD data must be a number from 0 to 4294967295 (or 0x0 to 0xffffffff): '" + data + "'";
      return false;
    }
    value->data.resize(4);
    std::memcpy(value->data.data(), &number, 4);
    return true;
  }
  if (value->type == REG_BINARY) {
    if (ParseHexBytes(data, &value->data)) return true;
    *error = "REG_BINARY data must be two-digit hexadecimal bytes separated by commas: '" + data + "'";
    return false;
  }
  std::u16string text;
  if (!DecodeUtf8(data, &text)) {
    *error = "the data is not UTF-8 text";
    return false;
  }
  // The loop turns the two characters \0 into one zero character. "a\0b" becomes a, zero, b, then
  // gets the zero pushed below, and TextBytes adds the last one: five characters, 10 bytes.
  if (value->type == REG_MULTI_SZ) {
    // Each item ends in a zero, and one more zero ends the list.
    for (std::size_t at; (at = text.find(u"\\0")) != std::u16string::npos;) text.replace(at, 2, 1, u'\0');
    text.push_back(u'\0');
  }
  // Counts the text without its terminator. "AB" needs 4 bytes, so --size 3 is refused, --size 8
  // gives four zero bytes after the text, and without --size 6 bytes are stored.
  const std::size_t needed = text.size() * sizeof(char16_t);
  if (size && *size < needed) {
    *error = "the text takes " + std::to_string(needed) + " bytes, more than --size " + std::to_string(*size);
    return false;
  }
  value->data = TextBytes(text, size ? *size : needed + sizeof(char16_t));
  return true;
}

// Reads one value; false when it is missing.
bool ReadValue(HKEY key, const std::u16string& name, RegValue* value) {
  value->name = name;
  for (;;) {
    DWORD size = 0;
    // The first call asks only for the size and the second fetches the bytes. The type is read
    // again with the bytes, so both belong to the same state of the value.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &value->type, nullptr, &size) != ERROR_SUCCESS) return false;
    value->data.resize(size);
    const LONG status = RegQueryValueExW(key, name.c_str(), nullptr, &value->type, value->data.data(), &size);
    if (status == ERROR_SUCCESS) {
      // The value may have become smaller between the two calls, so the buffer is cut to what was
      // really delivered.
      value->data.resize(size);
      return true;
    }
    // ERROR_MORE_DATA: another process made it larger in between; ask again.
    if (status != ERROR_MORE_DATA) return false;
  }
}

std::vector<RegValue> ReadValues(HKEY key) {
  std::vector<RegValue> values;
  std::u16string name(256, u'\0');
  // The index moves on only after a name has been read. When the name buffer is too short, it is
  // enlarged and the same index is asked again.
  for (DWORD index = 0;;) {
    // Has to be set anew in each round, because the call replaces the buffer size with the length
    // of the name.
    DWORD length = static_cast<DWORD>(name.size());
    const LONG status = RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) {
      name.resize(length);
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    RegValue value;
    // The buffer is longer than most names, so only the delivered length is used. A value deleted
    // since it was listed is left out.
    if (ReadValue(key, name.substr(0, length), &value)) values.push_back(std::move(value));
    ++index;
  }
  return values;
}

std::vector<std::u16string> ReadSubkeyNames(HKEY key) {
  std::vector<std::u16string> names;
  // Registry key names have at most 255 characters, so 256 leaves room for the terminator and no
  // retry is needed as it is for value names.
  WCHAR name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

std::u16string ChildPath(const std::u16string& path, const std::u16string& name) {
  // Without the test, a key directly below a root would get a leading backslash: "Software" must
  // not become "\Software".
  return path.empty() ? name : path + u'\\' + name;
}

// A key's section with its values, then every key below it; a root without values gets
// no section of its own.
void ExportTree(std::ostream& out, HKEY root, const std::u16string& path, HKEY key) {
  const std::vector<RegValue> values = ReadValues(key);
  // A key without values still gets its section when it is not a root, so that an import creates
  // the empty key again.
  if (!path.empty() || !values.empty()) {
    WriteRegSectionStart(out, root, path);
    for (const RegValue& value : values) WriteRegValue(out, value);
    out << '\n';
  }
  // The names are collected before the first child is opened. The recursion writes a parent ahead
  // of its children and holds one open key for each level.
  for (const std::u16string& name : ReadSubkeyNames(key)) {
    HeldKey child;
    if (RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, &child.key) == ERROR_SUCCESS)
      ExportTree(out, root, ChildPath(path, name), child.key);
  }
}

int Query(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.words.size() < 2 || line.words.size() > 3) return FailUsage(err, "query takes KEY [NAME]");
  HKEY root = nullptr;
  std::u16string path;
  std::string error;
  if (!ParseKey(line.words[1], &root, &path, &error)) return Fail(err, EXIT_BAD_INPUT, error);
  HeldKey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key.key) != ERROR_SUCCESS)
    return Fail(err, EXIT_FAILED, MissingKey(root, path));
  // Collected here first, so a missing value found later leaves out empty instead of holding a
  // header and a section without its value.
  std::ostringstream text;
  WriteRegHeader(text);
  WriteRegSectionStart(text, root, path);
  if (line.words.size() == 3) {
    RegValue value;
    std::u16string name;
    if (!DecodeUtf8(line.words[2], &name) || !ReadValue(key.key, name, &value))
      return Fail(err, EXIT_FAILED, "no value '" + line.words[2] + "' in " + FormatKeyPath(root, path));
    // Shown under the name it is stored with, whatever case was typed.
    for (const RegValue& stored : ReadValues(key.key)) {
      // ReadValue fills in the name as typed, so asking for "VERSION" would print that spelling
      // even if the value is stored as "Version". The listing supplies the stored spelling.
      if (QString::fromStdU16String(stored.name).compare(QString::fromStdU16String(name), Qt::CaseInsensitive) == 0)
        value.name = stored.name;
    }
    WriteRegValue(text, value);
  } else {
    for (const RegValue& value : ReadValues(key.key)) WriteRegValue(text, value);
    // Subkeys appear as sections without values, one level deep; their own content is not read.
    for (const std::u16string& name : ReadSubkeyNames(key.key)) {
      text << '\n';
      WriteRegSectionStart(text, root, ChildPath(path, name));
    }
  }
  out << text.str();
  return EXIT_DONE;
}

int Add(const CommandLine& line, std::ostream& err) {
  // Counts the command word too, so NAME must be given even for the default value, as an empty
  // argument.
  if (line.words.size() != 5) return FailUsage(err, "add takes KEY NAME TYPE DATA");
  HKEY root = nullptr;
  std::u16string path;
  std::string error;
  RegValue value;
  if (!ParseKey(line.words[1], &root, &path, &error) ||
      !EncodeValue(line.words[3], line.words[4], line.size, &value, &error))
    return Fail(err, EXIT_BAD_INPUT, error);
  if (!DecodeUtf8(line.words[2], &value.name)) return Fail(err, EXIT_BAD_INPUT, "the value name is not UTF-8 text");
  // Creating the key and setting the value belong in one transaction. If they were split, a
  // refused value could leave a new empty key behind, and the message from Refusal would be
  // untrue.
  const LONG status = RunRegistryTransaction([&] {
    HeldKey key;
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.key, nullptr) ==
               ERROR_SUCCESS &&
           RegSetValueExW(key.key, value.name.c_str(), 0, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
  });
  if (status != ERROR_SUCCESS) return Fail(err, EXIT_FAILED, Refusal("the value"));
  return Changed(err);
}

int Delete(const CommandLine& line, std::ostream& err) {
  if (line.words.size() < 2 || line.words.size() > 3) return FailUsage(err, "delete takes KEY [NAME]");
  HKEY root = nullptr;
  std::u16string path;
  std::string error;
  if (!ParseKey(line.words[1], &root, &path, &error)) return Fail(err, EXIT_BAD_INPUT, error);
  if (line.words.size() == 2) {
    // An empty path stands for the root itself, whether it was typed as "HKLM" or "HKLM\".
    if (path.empty()) return Fail(err, EXIT_BAD_INPUT, "a root key cannot be deleted");
    if (RegDeleteKeyW(root, path.c_str()) != ERROR_SUCCESS) return Fail(err, EXIT_FAILED, MissingKey(root, path));
    return Changed(err);
  }
  HeldKey key;
  std::u16string name;
  if (!DecodeUtf8(line.words[2], &name) ||
      RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key.key) != ERROR_SUCCESS ||
      RegDeleteValueW(key.key, name.c_str()) != ERROR_SUCCESS)
    return Fail(err, EXIT_FAILED, "no value '" + line.words[2] + "' in " + FormatKeyPath(root, path));
  return Changed(err);
}

int Export(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (line.words.size() > 2) return FailUsage(err, "export takes [KEY]");
  std::ostringstream text;
  WriteRegHeader(text);
  if (line.words.size() == 1) {
    // An export of a registry that cannot be read would be an empty backup.
    if (std::string problem; CheckRegistry(&problem) == RegistryState::Unreadable)
      return Fail(err, EXIT_FAILED, MissingKey(HKEY_LOCAL_MACHINE, u""));
    // The predefined roots serve as open keys, so each is passed both as the root to print and as
    // the key to read. No HeldKey is used, since they were not opened here.
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) ExportTree(text, root, u"", root);
  } else {
    HKEY root = nullptr;
    std::u16string path;
    std::string error;
    if (!ParseKey(line.words[1], &root, &path, &error)) return Fail(err, EXIT_BAD_INPUT, error);
    HeldKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key.key) != ERROR_SUCCESS)
      return Fail(err, EXIT_FAILED, MissingKey(root, path));
    // The path given is kept in the section names, so an export of one branch can be imported to
    // the same place.
    ExportTree(text, root, path, key.key);
  }
  out << text.str();
  return EXIT_DONE;
}

int Import(const CommandLine& line, std::ostream& err) {
  if (line.words.size() != 2) return FailUsage(err, "import takes FILE");
  const std::string& file = line.words[1];
  // Binary mode keeps the bytes as they are on each platform; the parser deals with the line ends
  // itself.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  // Inserting a stream buffer that delivers no characters sets the fail bit, so an empty file is
  // reported here and does not reach the parser.
  if (!in || !(content << in.rdbuf()) || in.bad()) return Fail(err, EXIT_BAD_INPUT, "cannot read " + file);
  std::vector<RegSection> sections;
  std::string error;
  // The whole file is parsed before the registry is touched, so a mistake in its last line changes
  // nothing. The sections own their strings and do not depend on the temporary text.
  if (!ParseRegText(content.str(), &sections, &error))
    return Fail(err, EXIT_BAD_INPUT, file + ": " + error + "; nothing changed");
  // Returning false at the first refusal makes the import fail as a whole. Sections are applied in
  // file order, so a value that occurs twice ends with the later data. Values the file does not
  // mention are left alone, since nothing is deleted here.
  const LONG status = RunRegistryTransaction([&] {
    for (const RegSection& section : sections) {
      HeldKey key;
      if (RegCreateKeyExW(section.root, section.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.key,
                          nullptr) != ERROR_SUCCESS)
        return false;
      for (const RegValue& value : section.values) {
        if (RegSetValueExW(key.key, value.name.c_str(), 0, value.type, value.data.data(),
                           static_cast<DWORD>(value.data.size())) != ERROR_SUCCESS)
          return false;
      }
    }
    return true;
  });
  if (status != ERROR_SUCCESS) return Fail(err, EXIT_FAILED, Refusal("the import"));
  return Changed(err);
}

}  // namespace

int RunRegTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // Looked for before the command line is parsed, so help is shown even when other arguments are
  // wrong. A name or data that reads "-h" or "--help" has to come after "--", where this search
  // stops.
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      out << USAGE;
      return EXIT_DONE;
    }
    if (argument == "--version") {
      out << "glimline-reg " GLIMLINE_VERSION "\n";
      return EXIT_DONE;
    }
  }
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(arguments, &line, &error)) return FailUsage(err, error);
  if (line.words.empty()) return FailUsage(err, "no command");
  const std::string& command = line.words[0];
  // The option is accepted anywhere on the line, so whether it fits can be judged only once the
  // command is known.
  if (line.size && command != "add") return FailUsage(err, "--size applies only to add");
  if (command == "query") return Query(line, out, err);
  if (command == "add") return Add(line, err);
  if (command == "delete") return Delete(line, err);
  if (command == "export") return Export(line, out, err);
  if (command == "import") return Import(line, err);
  return FailUsage(err, "unknown command '" + command + "'");
}
