// Stepping rules of interface indexes: for each interface type that has one, the function
// that moves an index to the next or previous index of the same kind.
#pragma once

#include <cstdint>

namespace cli {

enum class IndexStep { next, prev };

// Moves one field of the index by one, as the type's rule says, and builds the index again;
// a field at its bound stays, and nothing carries into another field. 0 when the index
// does not read as the rule's type.
using IndexStepper = uint32_t (*)(uint32_t index, IndexStep step) noexcept;

// The stepping rule of a type code, or null for a type without one.
IndexStepper index_stepper(uint8_t type) noexcept;

}  // namespace cli
