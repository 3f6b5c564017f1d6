# cmake -DFILES=a|b|... -DSTAMP=file -P check_standard_includes.cmake
# Fails, naming the file, when one of FILES includes in angle brackets a header that is not
# one of the C++ standard library's: plug-in code reaches the system only through the device
# API, whose headers it includes in quotes. Touches STAMP when every file passes.
cmake_minimum_required(VERSION 3.25)
set(standard
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution filesystem format forward_list fstream functional future initializer_list
  iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource
  mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
  semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
  string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version)
string(REPLACE "|" ";" files "${FILES}")
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*" "\\1" header "${line}")
    if(NOT header IN_LIST standard)
      message(FATAL_ERROR "${file}: <${header}> is not a C++ standard library header; "
                          "plug-in code reaches the system only through the device API")
    endif()
  endforeach()
endforeach()
file(TOUCH ${STAMP})
