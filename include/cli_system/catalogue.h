/* The compiled feature catalogue: component tables, index tables and lookup by name. */
#ifndef CLI_SYSTEM_CATALOGUE_H
#define CLI_SYSTEM_CATALOGUE_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
