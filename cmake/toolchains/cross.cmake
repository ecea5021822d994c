# Shared part of the cross toolchain files: Debian's cross compiler for CLI_CROSS_TRIPLET,
# the target's multiarch libraries and packages, and qemu-user (CLI_CROSS_QEMU) to run
# what the build makes: tests go through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CLI_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CLI_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CLI_CROSS_TRIPLET})

# Target packages that could not be installed beside the host's, unpacked by
# scripts/cross_sysroot.sh into a private tree, which then comes first in every search.
set(CLI_CROSS_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../../build-sysroot/${CLI_CROSS_TRIPLET})
get_filename_component(CLI_CROSS_SYSROOT ${CLI_CROSS_SYSROOT} ABSOLUTE)
if(NOT EXISTS ${CLI_CROSS_SYSROOT}/lib)
  unset(CLI_CROSS_SYSROOT)
endif()

# Libraries, headers and packages of the target only: the private tree, the cross
# compiler's own tree and the multiarch directories (/usr/lib/<triplet>,
# /usr/include/<triplet>); programs of the host.
set(CMAKE_FIND_ROOT_PATH ${CLI_CROSS_SYSROOT} /usr/${CLI_CROSS_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/include/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CLI_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
if(CLI_CROSS_SYSROOT)
  set(ENV{PKG_CONFIG_LIBDIR} ${CLI_CROSS_SYSROOT}/usr/lib/${CLI_CROSS_TRIPLET}/pkgconfig:$ENV{PKG_CONFIG_LIBDIR})
  foreach(lang C CXX)
    set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES ${CLI_CROSS_SYSROOT}/usr/include/${CLI_CROSS_TRIPLET}
      ${CLI_CROSS_SYSROOT}/usr/include)
  endforeach()
  set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-rpath-link,${CLI_CROSS_SYSROOT}/usr/lib/${CLI_CROSS_TRIPLET}:${CLI_CROSS_SYSROOT}/lib/${CLI_CROSS_TRIPLET}")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT ${CMAKE_EXE_LINKER_FLAGS_INIT})
  set(CMAKE_MODULE_LINKER_FLAGS_INIT ${CMAKE_EXE_LINKER_FLAGS_INIT})
endif()

# The emulator runs programs with the target's dynamic loader: the private tree (whose lib/
# is the cross compiler's run-time) when there is one, else the multiarch run-time
# (libc6:<arch>) when it is installed, else the cross compiler's own tree. Mixing two C
# libraries would pair one's loader with the other's library.
if(CLI_CROSS_SYSROOT)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CLI_CROSS_QEMU} -L ${CLI_CROSS_SYSROOT})
elseif(EXISTS ${CLI_CROSS_LOADER})
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CLI_CROSS_QEMU})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CLI_CROSS_QEMU} -L /usr/${CLI_CROSS_TRIPLET})
endif()
