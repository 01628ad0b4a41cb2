# The Debian package: `cpack -G DEB` in a configured build folder (or
# `cmake --build build --target package`). It holds what `cmake --install`
# puts under /usr and depends on the distribution's own GTK 3 and WebKitGTK
# 4.1 packages by name, so the system keeps them up to date.

set(CPACK_PACKAGE_NAME zorvanta)
set(CPACK_PACKAGE_VENDOR "Zorvanta")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Personal budget planner")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debian's formats require a maintainer with an address. This project has no
# address anyone reads yet, so the default is one in the reserved .invalid
# domain, which says so instead of sending mail nowhere; whoever distributes
# the package sets their own (and adds the matching entry to data/changelog).
set(ZORVANTA_PACKAGE_MAINTAINER "Zorvanta maintainers <maintainers@zorvanta.invalid>"
    CACHE STRING "Maintainer of the Debian package, \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${ZORVANTA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZORVANTA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_FILE_NAME "zorvanta_${PROJECT_VERSION}_amd64")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libstdc++6 (>= 12), libglib2.0-0 (>= 2.74), libgtk-3-0 (>= 3.24), libwebkit2gtk-4.1-0 (>= 2.40)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
# The extended description, one line per line of the control file (CPack
# indents each and writes an empty one as " ."): at most 79 characters with
# the indent, as Debian asks.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Zorvanta plans one calendar year at a time: recurring monthly incomes and"
  "expenses with their day of payment, one-off payments in single months, the"
  "balances of current accounts and cash month by month, and snapshots of"
  "savings, pension funds and loans."
  ""
  "From these it shows where the money stands today, at the end of the month"
  "and at the end of the year, the annual balance, net assets and the spending"
  "by category against target shares. Several profiles, each optionally"
  "protected by a password, share one installation. Months and years can be"
  "exported to and imported from CSV files and printed."
  ""
  "The data stays on the computer; the interface is in Czech and English.")
# Menus and icon caches pick the new files up through the dpkg triggers of
# desktop-file-utils and the hicolor theme; nothing to run by hand.

include(CPack)
