#!/usr/bin/env python3
"""Reading declared names from header text (check_exports.py): each form of declaration
the public headers use, and the forms that declare nothing."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exports  # noqa: E402

HEADER = """
struct comp_entry;
typedef struct role_list { uint32_t count; struct role_entry *head; } role_list_t;
typedef int (*role_print_fn)(const char *fmt, ...);
typedef char name_t[33];
_Static_assert(sizeof(int) == 4, "int");
int init_role_list(role_list_t *list);
role_entry_t *get_new_role_entry(uint32_t id, const char *name,
                                 const role_attr_table_t *attr);
const char *expand_config_keyword(const char *text, uint32_t *mode);
void cli_lib_trace(uint32_t bit, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
extern const char read_access_cmd_list[5][32];
extern comp_entry_t *comp_table_tev;
extern int32_t comp_table_tev_entry_count;
extern int (*cli_print_hook)(const char *text);
extern FILE *g_cli_lib_debug_fp;
"""


class DeclaredNames(unittest.TestCase):
    def test_every_form_of_declaration_gives_its_name(self):
        names = {check_exports.declared_name(s) for s in check_exports.statements(HEADER)}
        names.discard(None)
        self.assertEqual(names, {
            "init_role_list", "get_new_role_entry", "expand_config_keyword", "cli_lib_trace",
            "read_access_cmd_list", "comp_table_tev", "comp_table_tev_entry_count",
            "cli_print_hook", "g_cli_lib_debug_fp"})

    def test_typedefs_records_and_assertions_declare_nothing(self):
        for stmt in ["struct comp_entry", "typedef char name_t[33]",
                     "typedef int (*role_print_fn)(const char *fmt, ...)",
                     "typedef struct a { int x; } a_t", "struct a { int x; }",
                     "_Static_assert(sizeof(int) == 4, \"int\")", ""]:
            self.assertIsNone(check_exports.declared_name(stmt), stmt)

    def test_a_version_script_reads_as_its_node_and_names(self):
        import tempfile
        with tempfile.NamedTemporaryFile("w", suffix=".map", delete=False) as f:
            f.write("/* comment */\nCLI_SYSTEM_1.0 {\n  global:\n    a;\n    b;\n  local:\n    *;\n};\n")
        try:
            self.assertEqual(check_exports.read_map(f.name), ("CLI_SYSTEM_1.0", {"a", "b"}))
        finally:
            os.unlink(f.name)


if __name__ == "__main__":
    unittest.main()
