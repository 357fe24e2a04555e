# Cross-compiles for 64-bit Windows with Debian's MinGW-w64. The "-posix"
# compilers are the ones whose C++ library has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Libraries come from the MinGW sysroot and from the prefix that
# scripts/windows-deps fills; tools (moc, uic) come from the host.
set(REPODESK_WINDOWS_PREFIX "$ENV{REPODESK_WINDOWS_PREFIX}" CACHE PATH "Windows libraries built by scripts/windows-deps")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${REPODESK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
