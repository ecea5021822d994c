# 64-bit ARM: cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CLI_CROSS_TRIPLET aarch64-linux-gnu)
set(CLI_CROSS_QEMU /usr/bin/qemu-aarch64)
set(CLI_CROSS_LOADER /lib/ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
