/*
 * Reports whether any argument is a single leading '/' or '-' followed by either registration
 * word, matched with ASCII-only case folding.
 */
#include "hoopdesk/startup/registrationswitch.h"

#include <algorithm>
#include <string_view>

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  // ranges::equal also requires equal lengths, so "RegServerX" or "--RegServer" never match.
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

bool IsSwitch(std::string_view arg) {
  if (arg.empty() || (arg.front() != '/' && arg.front() != '-')) return false;
  arg.remove_prefix(1);
  return SameWord(arg, "RegServer") || SameWord(arg, "UnregServer");
}

}  // namespace

bool IsRegistrationSwitch(const std::vector<std::string>& args) {
  return std::ranges::any_of(args, [](const std::string& arg) { return IsSwitch(arg); });
}
