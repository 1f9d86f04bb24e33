// The customisation screen's place: element and field.
#pragma once

namespace qk {

struct Customisation {
  int customElement;  // 0..11
  int customField;    // 0 attribute, 1 fill, 2 highlight
};

}  // namespace qk
