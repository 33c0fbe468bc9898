// Folding the case of any bytes a folder can hold as a name: no read past the name, and the
// folded form is its own folded form and is recognised as the name's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/namecase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string folded = FoldNameCase(name);
  if (!FoldsTo(name, folded)) std::abort();
  if (FoldNameCase(folded) != folded) std::abort();
  return 0;
}
