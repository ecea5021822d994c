# 32-bit ARM, hard float: cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CLI_CROSS_TRIPLET arm-linux-gnueabihf)
set(CLI_CROSS_QEMU /usr/bin/qemu-arm)
set(CLI_CROSS_LOADER /lib/ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
