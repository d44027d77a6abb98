# The 32-bit build (Kolvane32): the same sources for i386, against Debian's i386 libraries.
# Its programs run as they are where the kernel executes i386 programs, and under qemu-user
# where it cannot: the emulator cost the suite twenty times its native run time (a cell mix
# sweep: 49.5 s against 2.1 s). KOLVANE_I386_EMULATE=ON runs them under qemu anyway.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/i386-linux-gnu /usr)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Whether a small C++ program of this toolchain runs here: built and run once per configure (the
# toolchain file is read again by every compiler check, which the first answer spares).
if(NOT DEFINED ENV{KOLVANE_I386_RUNS_NATIVELY})
  set(probe_dir ${CMAKE_CURRENT_BINARY_DIR}/i386-probe)
  file(MAKE_DIRECTORY ${probe_dir})
  file(WRITE ${probe_dir}/probe.cpp
       "#include <cstdio>\nint main() { std::printf(\"%d\", int(sizeof(void*))); }\n")
  execute_process(COMMAND g++ -m32 ${probe_dir}/probe.cpp -o ${probe_dir}/probe
                  RESULT_VARIABLE built OUTPUT_QUIET ERROR_QUIET)
  set(native 0)
  if(built EQUAL 0)
    execute_process(COMMAND ${probe_dir}/probe RESULT_VARIABLE ran OUTPUT_VARIABLE said
                    ERROR_QUIET)
    if(ran EQUAL 0 AND said STREQUAL "4")
      set(native 1)
    endif()
  endif()
  file(REMOVE_RECURSE ${probe_dir})
  set(ENV{KOLVANE_I386_RUNS_NATIVELY} ${native})
endif()
option(KOLVANE_I386_EMULATE "Run the 32-bit programs under qemu-user even where they run natively" OFF)
# A native build is no cross build: its own tools run at build time as they are.
if(KOLVANE_I386_EMULATE OR NOT "$ENV{KOLVANE_I386_RUNS_NATIVELY}" STREQUAL "1")
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR i686)
  find_program(KOLVANE_QEMU_I386 qemu-i386 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KOLVANE_QEMU_I386})
endif()
