/* The umbrella header on its own, compiled as C11 with warnings as errors. */
#include <cli_system.h>

int cli_header_check_anchor(void);
int cli_header_check_anchor(void) { return (int)sizeof(role_entry_t) > 0; }
