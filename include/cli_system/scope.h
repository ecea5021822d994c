/* Scope algebra: interface index ordering, interface range and VRF list set operations. */
#ifndef CLI_SYSTEM_SCOPE_H
#define CLI_SYSTEM_SCOPE_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
