# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix thread model, so
# that std::thread and std::mutex exist). OHM_WINDOWS_PREFIX and
# OHM_WINDOWS_QT (environment) are where scripts/build-windows.sh installs the libraries
# and Qt built for Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib CACHE FILEPATH "")

# scripts/build-windows.sh sets both in the environment.
set(OHM_WINDOWS_PREFIX "$ENV{OHM_WINDOWS_PREFIX}")
set(OHM_WINDOWS_QT "$ENV{OHM_WINDOWS_QT}")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${OHM_WINDOWS_PREFIX} ${OHM_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the .pc files of the Windows libraries only.
set(ENV{PKG_CONFIG_LIBDIR} "${OHM_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
