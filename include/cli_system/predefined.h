/* Predefined role catalogue and role predicates. */
#ifndef CLI_SYSTEM_PREDEFINED_H
#define CLI_SYSTEM_PREDEFINED_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
