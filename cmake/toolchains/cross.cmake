# Shared part of the cross toolchain files: Debian's cross compiler for CLI_CROSS_TRIPLET,
# the target's multiarch libraries and packages, and qemu-user (CLI_CROSS_QEMU) to run
# what the build makes: tests go through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CLI_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CLI_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CLI_CROSS_TRIPLET})

# Libraries, headers and packages of the target only: the cross compiler's own tree and the
# multiarch directories (/usr/lib/<triplet>, /usr/include/<triplet>); programs of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${CLI_CROSS_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CLI_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)

# The emulator runs programs with the target's dynamic loader: the multiarch run-time
# (libc6:<arch>, which the target's packages bring) when it is installed, else the cross
# compiler's own tree. Mixing the two would pair one C library's loader with the other's.
if(EXISTS ${CLI_CROSS_LOADER})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CLI_CROSS_QEMU})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CLI_CROSS_QEMU} -L /usr/${CLI_CROSS_TRIPLET})
endif()
