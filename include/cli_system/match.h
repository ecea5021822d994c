/* The shell's argument record, the command-line record, the rule pattern matcher and rule dispatch. */
#ifndef CLI_SYSTEM_MATCH_H
#define CLI_SYSTEM_MATCH_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
