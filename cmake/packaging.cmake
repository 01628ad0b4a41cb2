# The Debian package: `cpack -G DEB` in a configured build folder (or
# `cmake --build build --target package`). It holds what `cmake --install`
# puts under /usr and depends on the distribution's own GTK 3 and WebKitGTK
# 4.1 packages by name, so the system keeps them up to date.

set(CPACK_PACKAGE_NAME zorvanta)
set(CPACK_PACKAGE_VENDOR "Zorvanta")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Personal budget planner")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zorvanta <hello@zorvanta.org>")
set(CPACK_PACKAGE_FILE_NAME "zorvanta_${PROJECT_VERSION}_amd64")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zorvanta.org/")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libglib2.0-0 (>= 2.74), libgtk-3-0 (>= 3.24), libwebkit2gtk-4.1-0 (>= 2.40)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Plans one calendar year at a time: recurring incomes and expenses, one-off payments, account balances and net assets, with spending analysis by category. Data stays on the computer; Czech and English interface.")
# Menus and icon caches pick the new files up through the dpkg triggers of
# desktop-file-utils and the hicolor theme; nothing to run by hand.

include(CPack)
