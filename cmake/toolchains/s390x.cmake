# 64-bit IBM Z, big-endian: cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CLI_CROSS_TRIPLET s390x-linux-gnu)
set(CLI_CROSS_QEMU /usr/bin/qemu-s390x)
set(CLI_CROSS_LOADER /lib/ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
