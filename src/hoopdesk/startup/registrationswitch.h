// The registration switches of the original program's COM module. Hoopdesk serves no classes of
// its own, so they only end the program.
#pragma once

#include <string>
#include <vector>

// True when any argument is "/RegServer", "/UnregServer", "-RegServer" or "-UnregServer", the
// switch word compared without regard to case.
bool IsRegistrationSwitch(const std::vector<std::string>& args);
