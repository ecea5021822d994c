/* The shell's argument record, the command-line record and the rule pattern matcher. */
#ifndef CLI_SYSTEM_MATCH_H
#define CLI_SYSTEM_MATCH_H

#include "cli_system/common.h"
#include "cli_system/role.h"

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* ---- fully qualified command ------------------------------------------------------------
 * The mode path of a command and the command itself, steps separated by the byte 0x19:
 * 0x19 "ex" [0x19 "conf" [0x19 sub-mode command ...]] 0x19 command. */
#define CLI_FQ_STEP_SEP '\x19'
/* The nine bytes that begin every configuration-mode command. */
#define CLI_FQ_CONFIG_PREFIX "\x19" "ex" "\x19" "conf" "\x19"
#define CLI_FQ_CONFIG_PREFIX_LEN 9

/* ---- request kinds (cmd_type) ---- */
#define CLI_CMD_TYPE_EXEC 1u /* a command line to execute */
#define CLI_CMD_TYPE_HELP 2u /* an online-help entry to be shown or hidden */

/* ---- command classes (cmd_class) ---- */
#define CMD_CLASS_NONE 0u   /* no word in the command */
#define CMD_CLASS_SHOW 1u
#define CMD_CLASS_EXEC 2u   /* any other command outside configuration mode */
#define CMD_CLASS_CONFIG 3u /* the fully qualified command begins with the config prefix */
#define CMD_CLASS_DEBUG 4u
#define CMD_CLASS_CLEAR 5u

/* ---- access kinds (cmd_access) ---- */
#define CMD_ACCESS_NONE 0u
#define CMD_ACCESS_READ 1u       /* class show */
#define CMD_ACCESS_READ_WRITE 2u /* classes exec, config, debug, clear */

/* ---- match statuses ---- */
#define CLI_MATCH_NONE 0    /* no match */
#define CLI_MATCH_FULL 1    /* match */
#define CLI_MATCH_PARTIAL 2 /* online help: the command ran out inside the pattern's step */
#define CLI_MATCH_SUBMODE 3 /* the command leads into the pattern's mode path */

/* ---- match types of match_cmd_elem ---- */
#define CLI_MATCH_TYPE_FULL 1
#define CLI_MATCH_TYPE_HELP 2

/* ---- sizes ---- */
#define CMD_ELEM_MAX 16        /* steps held by an element list */
#define CMD_ELEM_SIZE 129      /* one step: at most 128 characters and a terminating zero */
#define CMD_KEYWORD_SIZE 128   /* keyword: at most 127 characters */
#define CLI_HELP_FQ_CMD_SIZE 1024 /* the library's help buffer: at most 1023 characters */
#define CLI_CMD_WORK_SIZE 4094 /* working copy of a command line: at most 4093 characters */
#define TOKEN_TEXT_SIZE 128    /* token text: at most 127 characters */

/* The shell's argument record of one permission question. */
typedef struct cli_role_parse_info {
    uint32_t cmd_type;            /* CLI_CMD_TYPE_EXEC or CLI_CMD_TYPE_HELP */
    const char *cmd_str;          /* the command line as typed in the current mode */
    const char *fq_cmd;           /* fully qualified command; for help only its mode part */
    const char *help_str;         /* the help entry's word (help filtering only) */
    role_attr_table_t *attr_info; /* scopes that the command names */
    uint32_t static_role;         /* the command's static-role mask */
    uint32_t is_chmode;           /* nonzero when the command enters a sub-mode */
    char *err_str;                /* the caller's 256-byte reason buffer */
} cli_role_parse_info_t;

/* A command or pattern cut into the steps of its mode path. */
typedef struct cmd_elem_list {
    uint32_t count;
    char elems[CMD_ELEM_MAX][CMD_ELEM_SIZE];
} cmd_elem_list_t;

/* The library's record of the command being checked (the global cmd_line_info). */
typedef struct cmd_line_info {
    uint32_t cmd_class;              /* CMD_CLASS_* */
    uint32_t cmd_access;             /* CMD_ACCESS_* */
    uint32_t cmd_type;               /* request kind; CLI_CMD_TYPE_HELP turns on help matching */
    char keyword[CMD_KEYWORD_SIZE];  /* the command's first significant word */
    const char *cmd_str;             /* command text of this check, not owned */
    const char *fq_cmd;              /* fully qualified command in force, not owned */
    uint32_t is_chmode;
    cmd_elem_list_t cmd_elems;       /* fq_cmd in steps, rewritten by every pattern match */
    uint32_t static_role;            /* the command's static-role mask */
} cmd_line_info_t;

/* ---- token reader ---- */
#define TOKEN_TYPE_UNKNOWN 0u   /* no word could be read at the cursor */
#define TOKEN_TYPE_EOL 1u       /* end of line: end of text, "|", ">", CR, LF or "<CR>" */
#define TOKEN_TYPE_WORD 2u
#define TOKEN_TYPE_WILDCARD 3u  /* "*" */
#define TOKEN_TYPE_SEPARATOR 4u /* ";" after a blank */

#define TOKEN_OP_START 1 /* start reading a text */
#define TOKEN_OP_NEXT 2  /* read the next token */
#define TOKEN_OP_SKIP 3  /* skip the rest of the text: end of line */

typedef struct token_info {
    const char *base;            /* the text being read */
    const char *start;           /* first character of the current token */
    const char *cursor;          /* where reading goes on */
    uint32_t type;               /* TOKEN_TYPE_* */
    char text[TOKEN_TEXT_SIZE];  /* the current token, at most 127 characters */
} token_info_t;

/* ---- configure keyword ---- */
#define KEYWORD_ABBREV_SIZE 33
#define KEYWORD_TEXT_SIZE 35
#define KEYWORD_EXPANSION_TABLE_SIZE 4

#define KEYWORD_ID_CONFIGURE 0u
#define KEYWORD_ID_TERMINAL 1u
#define KEYWORD_ID_SYNC 2u
#define KEYWORD_ID_SESSION 3u

/* Configuration kinds recognised by expand_config_keyword. */
#define CLI_CONFIG_MODE_TERMINAL 1u /* "config t" */
#define CLI_CONFIG_MODE_SYNC 2u     /* "config sync" */
#define CLI_CONFIG_MODE_SESSION 3u  /* "config s" */

typedef struct keyword_expansion_entry {
    uint32_t id;
    char abbreviation[KEYWORD_ABBREV_SIZE]; /* shortest accepted form */
    char keyword[KEYWORD_TEXT_SIZE];        /* the full keyword */
} keyword_expansion_entry_t;

#define READ_ACCESS_CMD_COUNT 5
#define READ_ACCESS_CMD_SIZE 32

/* ---- exported data ---- */
extern cmd_line_info_t cmd_line_info;
extern const keyword_expansion_entry_t keyword_expansion_table[KEYWORD_EXPANSION_TABLE_SIZE];
extern const uint32_t keyword_expansion_table_size; /* 4 */
/* "dir", "cd", "terminal", "sleep", "telnet": published for the shell. */
extern const char read_access_cmd_list[READ_ACCESS_CMD_COUNT][READ_ACCESS_CMD_SIZE];
extern const uint32_t read_access_cmd_count; /* 5 */

/* ---- the argument record ---- */
/* Sets every field to 0 (null), then is_chmode to 1. Returns 0, or -1 for a null record. */
int init_cli_role_parse_info(cli_role_parse_info_t *info);
/* Stores the seven values; is_chmode keeps its value. Returns 0, or -1 for a null record. */
int set_cli_role_parse_info(cli_role_parse_info_t *info, uint32_t cmd_type, const char *cmd_str,
                            const char *fq_cmd, const char *help_str, role_attr_table_t *attr_info,
                            uint32_t static_role, char *err_str);
/* Clears is_chmode when the name of the entered sub-mode is null or empty. Returns 0, or -1
 * for a null record. */
int set_cli_role_chmode_info(cli_role_parse_info_t *info, const char *mode_name);

/* ---- the command-line record ---- */
/* Class and access 0, keyword empty, texts null, element list zeroed; cmd_type, is_chmode
 * and static_role are left for the next set_cmd_line_info. */
void reset_cmd_line_info(void);
/* Fills cmd_line_info for one check. For a help request the fully qualified command is
 * fq_cmd followed by cmd_str in the library's help buffer (cut at 1023 characters).
 * Returns 0. */
int set_cmd_line_info(const char *cmd_str, const char *fq_cmd, uint32_t cmd_type,
                      uint32_t is_chmode, uint32_t static_role);
/* Sets cmd_class and keyword of cmd_line_info. Returns 0, or -1 (with the message "Null
 * token for permission check") when the command has no word. */
int classify_cmd_line(const char *cmd_str, const char *fq_cmd);
/* 1 when cmd_access is nonzero and not greater than the rule type, else 0. */
int cmd_access_allows(uint32_t rule_type);
/* 1 for 1, 2 for 2, 0 for anything else. */
int cmd_access_kind(uint32_t access);
/* 2 for a help request whose cmd_str is exactly "show", "debug" or "clear", else 0. */
int help_verb_match(void);
/* 1 when the keyword equals word, else help_verb_match(). */
int keyword_match(const char *word);

/* ---- the pattern matcher ---- */
/* op TOKEN_OP_START starts reading text (no effect for a null text), TOKEN_OP_NEXT reads
 * the next token, TOKEN_OP_SKIP yields end of line; any other op yields type 0 with the
 * text "<unknown>". Returns the token type, or -1 for a null token. A word longer than 127
 * characters is read whole and its text cut. */
int get_token(token_info_t *token, int op, const char *text);
/* 1 when word begins with the row's shortest form and is itself a beginning of the row's
 * keyword, else 0. */
int keyword_expansion_match(const keyword_expansion_entry_t *row, const char *word);
/* Recognises a configure command at the start of text: returns the position after it (just
 * after a step separator) or null, and sets *mode (when mode is not null) to
 * CLI_CONFIG_MODE_*.
 * The position points into text; nothing is allocated. */
const char *expand_config_keyword(const char *text, uint32_t *mode);
/* Cuts a fully qualified command into steps; with strip_no, a leading "no " of the last
 * step is removed. At most CMD_ELEM_MAX steps are stored, each cut at 128 characters.
 * Returns the number of elements stored, or -1 for a null list. */
int split_fq_cmd(cmd_elem_list_t *list, const char *fq_cmd, int strip_no);
/* Cuts a rule pattern into steps at every ";" that follows a blank. Storage as for
 * split_fq_cmd. Returns the number of elements stored, or -1 for a null list. */
int split_rule_pattern(cmd_elem_list_t *list, const char *pattern);
/* Match status (0, 1 or 2) of one pattern step against one command step; match_type
 * CLI_MATCH_TYPE_FULL or CLI_MATCH_TYPE_HELP. */
int match_cmd_elem(const char *pattern_step, const char *cmd_step, int match_type);
/* Match status (0 to 3) of the pattern for the command in cmd_line_info; rewrites
 * cmd_line_info.cmd_elems. */
int match_rule_pattern(const char *pattern, int strip_no);
/* 1 when the pattern and the fully qualified command have the same, nonzero number of
 * steps and every step matches in full; else 0. Leaves cmd_line_info untouched. */
int cli_regex_match(const char *pattern, const char *fq_cmd);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
