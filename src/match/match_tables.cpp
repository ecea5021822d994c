// Exported tables of command matching: the configure keyword forms and the command words
// that the shell treats as read access.
#include "cli_system/match.h"
#include "match/config_keyword.hpp"

// Rows are tried in this order: "s" is a form of "session", "sy" one of "sync". Their texts
// are cli::kKeywordRows, which the matcher reads.
const keyword_expansion_entry_t keyword_expansion_table[KEYWORD_EXPANSION_TABLE_SIZE] = {
    cli::kKeywordRows[0],
    cli::kKeywordRows[1],
    cli::kKeywordRows[2],
    cli::kKeywordRows[3],
};
static_assert(KEYWORD_EXPANSION_TABLE_SIZE == 4, "the table holds every row of cli::kKeywordRows");
const uint32_t keyword_expansion_table_size = KEYWORD_EXPANSION_TABLE_SIZE;

const char read_access_cmd_list[READ_ACCESS_CMD_COUNT][READ_ACCESS_CMD_SIZE] = {
    "dir", "cd", "terminal", "sleep", "telnet",
};
const uint32_t read_access_cmd_count = READ_ACCESS_CMD_COUNT;
