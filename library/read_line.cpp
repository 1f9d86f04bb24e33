// Placeholder definitions; each is replaced by the real one.
#include "library/library.h"

namespace qk {

bool ReadLine(Library&) { return false; }

}  // namespace qk
