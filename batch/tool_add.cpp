#include "batch/tools.h"
namespace qk {
int AddCommand(BatchState&, int, const char* const*) { return 2; }
}
