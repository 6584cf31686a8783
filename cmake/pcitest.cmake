# Shared compile settings and the helper every subsystem uses.
set(PCITEST_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wformat=2)
# g++ 12's flow-based bounds and overlap warnings misfire inside libstdc++ once inlined at
# -O3 (string concatenation, vector resize and insert); ASan catches the real faults.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND PCITEST_WARNINGS -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow
       -Wno-stringop-overread)
endif()
if(PCITEST_WERROR)
  list(APPEND PCITEST_WARNINGS -Werror)
endif()

if(PCITEST_SANITIZE)
  # The sanitizers' instrumentation makes g++ 12 report maybe-uninitialized inside
  # libstdc++ (std::regex, std::function); the plain builds keep the warning.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
      $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
endif()
# libFuzzer builds (clang): every object carries coverage, so the fuzzers see the code
# under test and not only their own file.
if(PCITEST_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(PCITEST_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Interface target carrying include paths, warnings and dependencies for all our code.
add_library(pcitest_settings INTERFACE)
target_include_directories(pcitest_settings INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(pcitest_settings INTERFACE ${PCITEST_WARNINGS})
target_compile_definitions(pcitest_settings INTERFACE PCITEST_VERSION="${PROJECT_VERSION}")
# Where the tests find their fixtures and the built libraries; only code under tests/ and
# bench/ is given these, so nothing installed names the source or build tree.
set(PCITEST_TREE_DEFINITIONS PCITEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PCITEST_BINARY_DIR="${PROJECT_BINARY_DIR}")

# pcitest_subsystem(NAME [DEPENDS other...]): an OBJECT library of every .cpp in the
# calling directory. OBJECT rather than static so that objects holding only class
# registrars are never dropped by the linker.
function(pcitest_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} OBJECT ${sources})
  set_property(GLOBAL APPEND PROPERTY PCITEST_OBJECT_LIBS ${name})
  # For scripts/check-layers.sh: the objects and the declared dependencies.
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layers/${name}.objects
       CONTENT "$<JOIN:$<TARGET_OBJECTS:${name}>,\n>\n")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layers/${name}.depends CONTENT "${ARG_DEPENDS}\n")
  target_link_libraries(${name} PUBLIC pcitest_settings ${ARG_DEPENDS})
  target_link_libraries(${name} PUBLIC LibXml2::LibXml2 Boost::headers Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# pcitest_gtest(NAME [LIBS...]): one GoogleTest executable of every .cpp in the calling
# directory, linked against the core, the component's exported functions and LIBS (the
# objects under test above the core), so the test shares the core with every library it
# loads.
function(pcitest_gtest name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # Each test process keeps its named locks to itself (see privateruntimedir.cpp).
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/privateruntimedir.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/testmachine.cpp)
  target_link_libraries(${name} PRIVATE pcitestcore componentexports ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
      ENVIRONMENT "PCITEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# pcitest_component(NAME SOURCES...): a component library over the core: its sources and
# the C exports that forward to the core, found beside it. The core keeps the component's
# class records and factory and can outlive it (the libraries the component loads hold
# the core), so the component is never unmapped: one closed and opened again is the one
# the core knows.
function(pcitest_component name)
  add_library(${name} SHARED ${ARGN} $<TARGET_OBJECTS:componentexports>)
  target_link_libraries(${name} PRIVATE pcitestcore)
  set_target_properties(${name} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
  target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,-z,nodelete)
endfunction()
