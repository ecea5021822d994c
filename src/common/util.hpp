// The helpers every area of the library uses, by concern: bounded text (text.hpp), bytes of
// messages (bytes.hpp) and walks over linked records (list_walk.hpp).
#pragma once

#include "common/bytes.hpp"
#include "common/list_walk.hpp"
#include "common/text.hpp"

// Marks an internal function that the project's own tests reach; never in a public header.
// The tests link the static testing library, where every internal function is reachable;
// the shared library exports only the public headers' names, so the mark adds nothing.
#define CLI_INTERNAL_EXPORT
