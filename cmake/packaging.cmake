# The Debian package of the program (scripts/package makes and checks it): everything
# `cmake --install` installs, under /usr, as quenvar_VERSION_ARCH.deb. Its dependencies are
# the packages of the shared libraries the programs and the audio module link, found by
# dpkg-shlibdeps, and what the window loads without linking it: Qt's platform plugins.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenvar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sound set editor for classic TR1 to TR5 level files")
# The long description in one string: a CMake list would lose its semicolons.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quenvar lists the sound slots of a level file and changes \
their volume, radius, chance, pitch and flags, plays, adds, extracts, replaces and removes \
WAV samples, copies sounds between levels, and exports and imports them as a folder of WAV \
files. Everything that is not sound is written back byte for byte. It comes as a window \
program, quenvar, and a command-line companion, quenvar-cli.")
set(QUENVAR_PACKAGE_MAINTAINER "Quenvar developers <quenvar@example.org>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUENVAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own dialogs and buttons in the window's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, man-db")
include(CPack)
