#include "batch/tools.h"
namespace qk {
int ImportCommand(BatchState&, int, const char* const*) { return 2; }
}
