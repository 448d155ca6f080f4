/*
 * Hands every argument, argv[0] included, to RunSetup with the window runner.
 */
#include <string>
#include <vector>

#include "app/SetupMain.h"
#include "app/SetupWindowRun.h"

int main(int argc, char** argv) {
  return orvane::RunSetup(std::vector<std::string>(argv, argv + argc), &orvane::RunSetupWindow);
}
