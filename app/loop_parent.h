// The menu program under the batch processor ends when its parent does.
#pragma once

namespace qk {

// Under qk (the end descriptor is set): a hang-up when the parent dies, so
// a menu whose loop was killed puts the terminal back and ends. A wrapper
// between qk and the program passes its own hang-up on the same way.
void EndWithParent();

}  // namespace qk
