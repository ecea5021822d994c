// Exported tables of command matching: the configure keyword forms and the command words
// that the shell treats as read access.
#include "cli_system/match.h"

// Rows are tried in this order: "s" is a form of "session", "sy" one of "sync".
const keyword_expansion_entry_t keyword_expansion_table[KEYWORD_EXPANSION_TABLE_SIZE] = {
    {KEYWORD_ID_CONFIGURE, "con", "configure"},
    {KEYWORD_ID_TERMINAL, "t", "terminal"},
    {KEYWORD_ID_SYNC, "sy", "sync"},
    {KEYWORD_ID_SESSION, "s", "session"},
};
const uint32_t keyword_expansion_table_size = KEYWORD_EXPANSION_TABLE_SIZE;

const char read_access_cmd_list[READ_ACCESS_CMD_COUNT][READ_ACCESS_CMD_SIZE] = {
    "dir", "cd", "terminal", "sleep", "telnet",
};
const uint32_t read_access_cmd_count = READ_ACCESS_CMD_COUNT;
