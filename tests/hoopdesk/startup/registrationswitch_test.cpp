// The registration switches end the program wherever they stand on the command line.
#include "hoopdesk/startup/registrationswitch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A switch ends the program in any position, in any letter case and with a single "/" or "-"
// before it. It must be the whole argument: a bare name, an extra dash, a suffix or a path ending
// in the name do not count.
TEST(RegistrationSwitch, IsFoundInAnyArgument) {
  const struct {
    std::vector<std::string> args;
    bool ends;
  } cases[] = {
      {{}, false},
      {{"/RegServer"}, true},
      {{"-unregserver"}, true},
      {{"/home/ann/rose.10o", "/REGSERVER"}, true},
      {{"/home/ann/rose.10o/2", "-RegServer", "/home/ann/tulip.10o"}, true},
      {{"/Automation"}, false},
      {{"/Embedding", "/home/ann/rose.10o"}, false},
      {{"RegServer"}, false},
      {{"/RegServerX"}, false},
      {{"/home/ann/RegServer"}, false},
      {{"--RegServer"}, false},
  };
  for (const auto& c : cases) {
    std::string line;
    // The arguments are joined only to show the failing command line.
    for (const std::string& arg : c.args) line += arg + " ";
    EXPECT_EQ(IsRegistrationSwitch(c.args), c.ends) << line;
  }
}

}  // namespace
