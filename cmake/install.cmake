# The installed layout, all in one place:
#   bindir/pcidiag
#   includedir/pcitest/pcitest.h  the exported interface, a C header
#   libdir/pcitest/           the component, the core it and the others link, and the
#                             libraries it loads, whose generic names would clash in the
#                             system's library directory
#   libdir/cmake/pcitest/     the package config a host's build finds the component with
#   datadir/pcitest/          the machine format, the example simulated machines in
#                             machines/ and the real machines' dumps they use in data/
# Everything is found relative to its own location, so the tree can be moved whole.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PCITEST_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/pcitest)
set(PCITEST_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/pcitest)
set(PCITEST_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/pcitest)
# The libraries the component loads from its own directory.
set(PCITEST_LOADED_LIBRARIES kestu_dl tkrci imbapi ZuqDrvrQuorvel)

set_target_properties(pcitest PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
# Built with the run paths they are installed with: CMake would otherwise pad the build
# tree's run path with empty entries, which the loader takes for the current directory.
set_target_properties(pcitestcore pcitest ${PCITEST_LOADED_LIBRARIES} pcidiag PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
# Each finds the core beside it.
set_target_properties(pcitest ${PCITEST_LOADED_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")

file(RELATIVE_PATH pcidiag_to_libdir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/pcitest)
target_compile_definitions(pcidiag_core PRIVATE
    PCIDIAG_INSTALLED_COMPONENT="${pcidiag_to_libdir}/$<TARGET_LINKER_FILE_NAME:pcitest>")
# pcidiag finds the core there; in the build tree, whose libraries lie in lib/, that place
# leads to lib/, so one run path serves both trees.
set_target_properties(pcidiag PROPERTIES INSTALL_RPATH "$ORIGIN/${pcidiag_to_libdir}")
cmake_path(ABSOLUTE_PATH pcidiag_to_libdir BASE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} NORMALIZE
    OUTPUT_VARIABLE build_tree_libdir)
cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${build_tree_libdir} NORMALIZE build_tree_libdir_inside)
if(build_tree_libdir_inside AND NOT EXISTS ${build_tree_libdir})
  cmake_path(GET build_tree_libdir PARENT_PATH parent)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_LIBRARY_OUTPUT_DIRECTORY} ${build_tree_libdir} SYMBOLIC)
endif()

install(TARGETS pcidiag RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The core comes with the component in the CMake package, which names what it links.
install(TARGETS pcitest pcitestcore EXPORT pcitestTargets LIBRARY DESTINATION ${PCITEST_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pcitest)
install(TARGETS ${PCITEST_LOADED_LIBRARIES} LIBRARY DESTINATION ${PCITEST_INSTALL_LIBDIR})
# The exported interface's C header, for a host in C or C++.
install(FILES src/interfaces/pcitest.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pcitest)
install(FILES docs/machine-format.md DESTINATION ${PCITEST_INSTALL_DATADIR})
# The machines name the real machines' dumps they build on as ../data/..., so the dumps,
# with their licences, keep that place beside them.
install(DIRECTORY tests/machines DESTINATION ${PCITEST_INSTALL_DATADIR})
install(FILES tests/data/pci/tree-fujitsu-p8010.lspci tests/data/pci/tree-asus-p6t6.lspci
    tests/data/pci/COPYING.pciutils DESTINATION ${PCITEST_INSTALL_DATADIR}/data/pci)
install(FILES tests/data/smbios/SuperMicro-X9DBL.bin tests/data/smbios/LICENSE.u-root
    DESTINATION ${PCITEST_INSTALL_DATADIR}/data/smbios)

install(EXPORT pcitestTargets NAMESPACE pcitest:: DESTINATION ${PCITEST_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/pcitestConfig.cmake.in ${PROJECT_BINARY_DIR}/pcitestConfig.cmake
    INSTALL_DESTINATION ${PCITEST_INSTALL_CMAKEDIR} PATH_VARS PCITEST_INSTALL_DATADIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pcitestConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pcitestConfig.cmake ${PROJECT_BINARY_DIR}/pcitestConfigVersion.cmake
    DESTINATION ${PCITEST_INSTALL_CMAKEDIR})
