# What the Windows cross-build uses instead of the system's packages.
# windres compiles the program's resources.
enable_language(RC)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# libgcrypt and libgpg-error from Debian's mingw-w64 packages, linked in
# statically like zlib.
find_path(LMU_GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
find_library(LMU_GCRYPT_LIBRARY NAMES libgcrypt.a REQUIRED)
find_library(LMU_GPG_ERROR_LIBRARY NAMES libgpg-error.a REQUIRED)
add_library(Gcrypt::Gcrypt INTERFACE IMPORTED)
target_include_directories(Gcrypt::Gcrypt INTERFACE ${LMU_GCRYPT_INCLUDE_DIR})
target_link_libraries(Gcrypt::Gcrypt INTERFACE ${LMU_GCRYPT_LIBRARY} ${LMU_GPG_ERROR_LIBRARY} ws2_32)

# GoogleTest from Debian's sources, built with the cross compiler.
set(LMU_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
# It defines the GTest:: targets the tests link.
add_subdirectory(${LMU_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# A bare Windows has no mingw runtime DLLs: link them all in. A target with
# LMU_SHARED_LIBGCC (hook.dll and its callers on 32-bit Windows) shares libgcc
# and its thread library as DLLs instead, copied beside the programs and tests.
add_link_options("$<IF:$<BOOL:$<TARGET_PROPERTY:LMU_SHARED_LIBGCC>>,-static-libstdc++;-shared-libgcc,-static>")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(LMU_SHARED_LIBGCC_DLLS "")
  foreach(name libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name} OUTPUT_VARIABLE dll
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT IS_ABSOLUTE "${dll}")
      message(FATAL_ERROR "${name} not found beside the cross compiler")
    endif()
    list(APPEND LMU_SHARED_LIBGCC_DLLS ${dll})
    file(COPY ${dll} DESTINATION ${CMAKE_BINARY_DIR}/bin)
    file(COPY ${dll} DESTINATION ${CMAKE_BINARY_DIR}/tests)
  endforeach()
endif()

# The tests run under Wine, in the prefix scripts/test-windows makes.
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run)

# The Windows API in its wide-character form, without the rarely used parts.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

# -O2 as the Linux build: at -O3 mingw's GCC 12 warns falsely of overlapping
# copies inside std::string (-Wrestrict), which -Werror turns into errors.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)

# A version resource (file and product version, product name, `description`)
# compiled into `target`, a program or a DLL.
function(lmu_version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(LMU_FILE_TYPE VFT_DLL)
    set(LMU_FILE_NAME ${target}.dll)
  else()
    set(LMU_FILE_TYPE VFT_APP)
    set(LMU_FILE_NAME ${target}.exe)
  endif()
  set(LMU_TARGET ${target})
  set(LMU_FILE_DESCRIPTION "${description}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${PROJECT_BINARY_DIR}/version/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/version/${target}.rc)
endfunction()
