# The Debian package: `cpack -G DEB` in the build folder packs what `cmake --install`
# installs, under /usr. Included from the top-level CMakeLists, after every folder has
# added its install rules.

set(KC_PACKAGE_MAINTAINER "keyword-client developers <keyword-client@example.invalid>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keyword-client)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KC_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop client for registering a personal keyword with a QQ number")
set(CPACK_PACKAGE_DESCRIPTION
    "keyword-client registers a personal keyword, a short phrase such as a
declaration of love, on a keyword service, together with the user's QQ
number and QQ mailbox. Its one window, in Simplified Chinese, fetches a
captcha, checks and submits the form, shows the service's notices,
announcements and links, and shows a demonstration page in an embedded
web view.")
# The installed program carries no debugging information; a build folder keeps it.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KC_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
# dpkg-shlibdeps adds the libraries the program and its engine module link (Qt, libcurl),
# under the names of the release the package is built on (libqt6core6 on Debian 12,
# libqt6core6t64 on 13): a package is for that release. Nothing links what the Chinese
# interface needs: a Song (serif) CJK face for the captions, and Qt's Chinese translations
# for the toolkit's own texts; nor the QML modules that the demo page loads (the web view,
# its worker scripts, and the controls and templates of the engine's list of a text
# field's suggestions).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-noto-cjk | fonts-arphic-uming, qt6-translations-l10n, qml6-module-qtwebengine, qml6-module-qtqml-workerscript, qml6-module-qtquick-controls, qml6-module-qtquick-templates")
# Servers reached over https:// need the certificate authorities; on a Wayland desktop,
# Qt's Wayland platform lets the window run there natively rather than through Xwayland;
# link buttons hand their addresses to the desktop's opener, xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, qt6-wayland, xdg-utils")

include(CPack)
