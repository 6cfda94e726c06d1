# Third-party libraries as imported targets with the same names in both builds:
#   velmora::zlib  velmora::minizip  velmora::pugixml  velmora::utf8proc  velmora::deflate
#   velmora::json  velmora::fmt
# Natively they come from Debian's -dev packages; for WebAssembly they are compiled
# from Debian's source packages fetched by scripts/fetch-wasm-sources.sh.

# Header-only libraries: the same Debian headers in both builds. For WebAssembly the
# headers are reached through a folder of their own so /usr/include never enters the
# include path.
set(_vm_hdr ${CMAKE_BINARY_DIR}/third-party-include)
file(MAKE_DIRECTORY ${_vm_hdr})
foreach(_d fmt nlohmann)
  if(NOT EXISTS ${_vm_hdr}/${_d})
    file(CREATE_LINK /usr/include/${_d} ${_vm_hdr}/${_d} SYMBOLIC)
  endif()
endforeach()
add_library(velmora_json INTERFACE)
target_include_directories(velmora_json SYSTEM INTERFACE ${_vm_hdr})
add_library(velmora::json ALIAS velmora_json)
add_library(velmora_fmt INTERFACE)
target_include_directories(velmora_fmt SYSTEM INTERFACE ${_vm_hdr})
target_compile_definitions(velmora_fmt INTERFACE FMT_HEADER_ONLY=1)
add_library(velmora::fmt ALIAS velmora_fmt)

if(NOT EMSCRIPTEN)
  find_package(PkgConfig REQUIRED)
  find_package(ZLIB REQUIRED)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
  pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
  add_library(velmora::zlib ALIAS ZLIB::ZLIB)
  add_library(velmora::minizip ALIAS PkgConfig::MINIZIP)
  add_library(velmora::pugixml ALIAS PkgConfig::PUGIXML)
  add_library(velmora::utf8proc ALIAS PkgConfig::UTF8PROC)
  add_library(velmora::deflate ALIAS PkgConfig::LIBDEFLATE)
  find_package(GTest REQUIRED)
  return()
endif()

set(VELMORA_DEPS "$ENV{VELMORA_DEPS}")
if(NOT VELMORA_DEPS)
  set(VELMORA_DEPS "$ENV{HOME}/.cache/velmora/src")
endif()
function(_vm_source_dir var pkg)
  file(GLOB _dirs LIST_DIRECTORIES true "${VELMORA_DEPS}/${pkg}-*")
  list(FILTER _dirs EXCLUDE REGEX "\\.(tar|dsc|diff)")
  if(NOT _dirs)
    message(FATAL_ERROR "No ${pkg} sources in ${VELMORA_DEPS}; run scripts/fetch-wasm-sources.sh")
  endif()
  list(GET _dirs 0 _dir)
  set(${var} ${_dir} PARENT_SCOPE)
endfunction()

_vm_source_dir(ZLIB_SRC zlib)
_vm_source_dir(PUGIXML_SRC pugixml)
_vm_source_dir(UTF8PROC_SRC utf8proc)
_vm_source_dir(LIBDEFLATE_SRC libdeflate)

add_library(vm_zlib STATIC
  ${ZLIB_SRC}/adler32.c ${ZLIB_SRC}/compress.c ${ZLIB_SRC}/crc32.c ${ZLIB_SRC}/deflate.c
  ${ZLIB_SRC}/infback.c ${ZLIB_SRC}/inffast.c ${ZLIB_SRC}/inflate.c ${ZLIB_SRC}/inftrees.c
  ${ZLIB_SRC}/trees.c ${ZLIB_SRC}/uncompr.c ${ZLIB_SRC}/zutil.c)
target_include_directories(vm_zlib SYSTEM PUBLIC ${ZLIB_SRC})
target_compile_definitions(vm_zlib PRIVATE HAVE_UNISTD_H)
target_compile_options(vm_zlib PRIVATE -O3 -w)
add_library(velmora::zlib ALIAS vm_zlib)

add_library(vm_minizip STATIC
  ${ZLIB_SRC}/contrib/minizip/ioapi.c ${ZLIB_SRC}/contrib/minizip/unzip.c
  ${ZLIB_SRC}/contrib/minizip/zip.c)
# Debian's -dev package installs these headers under <minizip/...>.
set(_mz_inc ${CMAKE_BINARY_DIR}/minizip-include)
file(MAKE_DIRECTORY ${_mz_inc})
if(NOT EXISTS ${_mz_inc}/minizip)
  file(CREATE_LINK ${ZLIB_SRC}/contrib/minizip ${_mz_inc}/minizip SYMBOLIC)
endif()
target_include_directories(vm_minizip SYSTEM PUBLIC ${_mz_inc} ${ZLIB_SRC}/contrib/minizip)
target_compile_definitions(vm_minizip PRIVATE NOCRYPT NOUNCRYPT USE_FILE32API)
target_compile_options(vm_minizip PRIVATE -O3 -w)
target_link_libraries(vm_minizip PUBLIC vm_zlib)
add_library(velmora::minizip ALIAS vm_minizip)

add_library(vm_pugixml STATIC ${PUGIXML_SRC}/src/pugixml.cpp)
target_include_directories(vm_pugixml SYSTEM PUBLIC ${PUGIXML_SRC}/src)
target_compile_options(vm_pugixml PRIVATE -O3)
add_library(velmora::pugixml ALIAS vm_pugixml)

add_library(vm_utf8proc STATIC ${UTF8PROC_SRC}/utf8proc.c)
target_include_directories(vm_utf8proc SYSTEM PUBLIC ${UTF8PROC_SRC})
target_compile_definitions(vm_utf8proc PUBLIC UTF8PROC_STATIC)
target_compile_options(vm_utf8proc PRIVATE -O3 -w)
add_library(velmora::utf8proc ALIAS vm_utf8proc)

# libdeflate: the portable sources; the processor-specific files only detect features
# and compile to nothing for WebAssembly.
file(GLOB _ld_sources ${LIBDEFLATE_SRC}/lib/*.c ${LIBDEFLATE_SRC}/lib/*/cpu_features.c)
add_library(vm_libdeflate STATIC ${_ld_sources})
target_include_directories(vm_libdeflate SYSTEM PUBLIC ${LIBDEFLATE_SRC})
target_compile_options(vm_libdeflate PRIVATE -O3 -w)
add_library(velmora::deflate ALIAS vm_libdeflate)

# GoogleTest for the WASM test runs: the sources of Debian's googletest package
# (/usr/src/googletest), the same version as the native libgtest-dev.
set(_gt /usr/src/googletest/googletest)
add_library(vm_gtest STATIC ${_gt}/src/gtest-all.cc)
target_include_directories(vm_gtest SYSTEM PUBLIC ${_gt}/include PRIVATE ${_gt})
target_compile_options(vm_gtest PRIVATE -O2 -w)
add_library(vm_gtest_main STATIC ${_gt}/src/gtest_main.cc)
target_link_libraries(vm_gtest_main PUBLIC vm_gtest)
add_library(GTest::gtest ALIAS vm_gtest)
add_library(GTest::gtest_main ALIAS vm_gtest_main)
