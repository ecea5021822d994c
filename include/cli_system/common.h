/* Shared definitions of the public headers: linkage, visibility, print function. */
#ifndef CLI_SYSTEM_COMMON_H
#define CLI_SYSTEM_COMMON_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
#define CLI_BEGIN_DECLS extern "C" {
#define CLI_END_DECLS }
#define CLI_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define CLI_BEGIN_DECLS
#define CLI_END_DECLS
#define CLI_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Everything declared between CLI_BEGIN_DECLS and CLI_END_DECLS of a public header is
 * exported; the libraries are built with hidden visibility for everything else. */
#if defined(__GNUC__)
#define CLI_VISIBILITY_PUSH _Pragma("GCC visibility push(default)")
#define CLI_VISIBILITY_POP _Pragma("GCC visibility pop")
#else
#define CLI_VISIBILITY_PUSH
#define CLI_VISIBILITY_POP
#endif

CLI_BEGIN_DECLS
CLI_VISIBILITY_PUSH

/* A printf-like function that the display operations write through; printf fits. */
typedef int (*role_print_fn)(const char *fmt, ...);

CLI_VISIBILITY_POP
CLI_END_DECLS

#endif
