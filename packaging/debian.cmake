# The Debian package (`make deb`): CPack's DEB generator on the install rules.
# Library dependencies come from dpkg-shlibdeps; the rest are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kerbside)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kerbside developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D bus-driving mission game")
set(CPACK_PACKAGE_DESCRIPTION
    "Buy buses in the garage, pick one of fifteen levels that unlock one after
another, and drive a route of bus stops through a city against the clock:
park in each stop's bay, open the doors, let riders off and waiting
passengers on, close the doors and drive on. Fuel burns with speed and is
bought at fuel stations; hitting pedestrians or traffic costs health.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY kerbside)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KERBSIDE_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's OpenGL ES comes through EGL, which SDL opens at run time, and
# Mesa draws it; the fonts are Debian's when not installed with the game.
set(deps "libegl1, libgl1-mesa-dri")
if(KERBSIDE_SYSTEM_FONTS)
  string(APPEND deps ", fonts-dejavu-core")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${deps}")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
