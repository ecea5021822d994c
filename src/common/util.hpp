// The helpers every area of the library uses, by concern: bounded text (text.hpp), bytes of
// messages (bytes.hpp) and walks over linked records (list_walk.hpp).
#pragma once

#include "common/bytes.hpp"
#include "common/list_walk.hpp"
#include "common/text.hpp"

// Marks an internal function that the project's own tests reach; never in a public header.
#define CLI_INTERNAL_EXPORT __attribute__((visibility("default")))
