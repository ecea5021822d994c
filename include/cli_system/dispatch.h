/* Rule dispatch by rule type: one rule matched against the command being checked. */
#ifndef CLI_SYSTEM_DISPATCH_H
#define CLI_SYSTEM_DISPATCH_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
