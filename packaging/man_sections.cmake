# cmake -DPAGE=file.1 -P man_sections.cmake
# help2man makes every heading of a program's --help other than the ones it knows (Options,
# Environment, Examples ...) a subsection of the section before it; a command list is a
# section of its own in a manual page. Turns the subsection "Commands:" into the section
# COMMANDS.
cmake_minimum_required(VERSION 3.25)
file(READ ${PAGE} page)
string(REPLACE "\n.SS \"Commands:\"\n" "\n.SH COMMANDS\n" page "${page}")
file(WRITE ${PAGE} "${page}")
