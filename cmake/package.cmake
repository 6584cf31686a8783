# `make package`: a Debian binary package of the installed tree (cmake/install.cmake),
# stripped, with its dependencies named by dpkg-shlibdeps from the libraries it links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pcitest)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PCI test component of a server hardware diagnostics suite")
set(CPACK_PACKAGE_DESCRIPTION "libpcitest.so, loaded by a diagnostics host, finds the
machine's PCI buses and functions and runs configuration-space tests on them. pcidiag
drives it from the command line, on this machine or on a simulated one.")
set(CPACK_PACKAGE_CONTACT "pcitest maintainers <root@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
