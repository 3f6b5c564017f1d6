// The glimline-reg command line: inspect, change, back up and restore the device registry.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs one command line (the arguments after the program name), writing results to out
// and messages to err. Answers the exit status: 0 done; 1 the registry lacks what was
// named or refused the change; 2 a bad command line or input. Nothing is changed unless
// the whole command succeeds.
int RunRegTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
