// glimline-reg [--device-root DIR] query KEY [NAME] | add KEY NAME TYPE DATA [--size N]
//              | delete KEY [NAME] | export [KEY] | import FILE
#include <iostream>

#include "reg/reg_tool.h"

int main(int argc, char** argv) {
  return RunRegTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
