# Debian packages made by CPack from the install rules: `cpack -G DEB` in the build folder (or
# ./skyhop package) gives
#   skyhop        the game and the simulator, a desktop entry and its icon
#   skyhop-data   the scenes, assets and settings that the game and the verifier both play
#   skyhop-cloud  the data store server, its unit, user and /etc/skyhop/cloud.json, and an
#                 example HAProxy configuration for several of them on one database
#   skyhop-rooms  the room server, its unit, user and /etc/skyhop/rooms.json
# The servers' files under /etc and /lib go there for a /usr prefix (the packages) and under the
# prefix for any other (cmake --install --prefix DIR), so a trial install never writes to /etc.
include(GNUInstallDirs)
# Packing installs what is built; ./skyhop package builds it first (and not the tests).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(SKYHOP_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(SKYHOP_ICON ${CMAKE_BINARY_DIR}/generated/skyhop.svg)
add_custom_command(OUTPUT ${SKYHOP_ICON}
  COMMAND ${CMAKE_COMMAND} -DPIX=${CMAKE_SOURCE_DIR}/assets/sprites/rabbit.pix -DSVG=${SKYHOP_ICON}
          -P ${SKYHOP_PACKAGING_DIR}/pix_to_svg.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/assets/sprites/rabbit.pix ${SKYHOP_PACKAGING_DIR}/pix_to_svg.cmake
  COMMENT "Drawing the desktop icon from the rabbit sprite" VERBATIM)

# Files at a system path for a /usr install, under the prefix otherwise.
function(skyhop_install_system_file file dir component)
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(skyhop_dir \"/${dir}\")
    else()
      set(skyhop_dir \"\${CMAKE_INSTALL_PREFIX}/${dir}\")
    endif()
    file(INSTALL \"${file}\" DESTINATION \"\${skyhop_dir}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  " COMPONENT ${component})
endfunction()

foreach(pkg skyhop skyhop-data skyhop-cloud skyhop-rooms)
  set(component ${pkg})
  install(FILES ${SKYHOP_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${pkg}
          COMPONENT ${component})
  # Debian wants a changelog with every package (a native one: changelog.gz).
  set(changelog ${CMAKE_BINARY_DIR}/generated/${pkg}/changelog)
  file(WRITE ${changelog}
       "${pkg} (${PROJECT_VERSION}) unstable; urgency=medium\n\n  * Release ${PROJECT_VERSION}.\n\n"
       " -- skyhop developers <dev@skyhop.example>  Fri, 25 Dec 2026 00:00:00 +0000\n")
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND gzip -9nf -k ${changelog} DEPENDS ${changelog} VERBATIM)
  list(APPEND SKYHOP_CHANGELOGS ${changelog}.gz)
  install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${pkg} COMPONENT ${component})
endforeach()

add_custom_target(skyhop_packaging_files ALL DEPENDS ${SKYHOP_ICON} ${SKYHOP_CHANGELOGS})

install(FILES ${SKYHOP_PACKAGING_DIR}/skyhop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT skyhop)
install(FILES ${SKYHOP_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT skyhop)
skyhop_install_system_file(${SKYHOP_PACKAGING_DIR}/cloud.json etc/skyhop skyhop-cloud)
skyhop_install_system_file(${SKYHOP_PACKAGING_DIR}/skyhop-cloud.service lib/systemd/system skyhop-cloud)
skyhop_install_system_file(${SKYHOP_PACKAGING_DIR}/rooms.json etc/skyhop skyhop-rooms)
skyhop_install_system_file(${SKYHOP_PACKAGING_DIR}/skyhop-rooms.service lib/systemd/system skyhop-rooms)
install(FILES ${CMAKE_SOURCE_DIR}/docs/cloud.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skyhop-cloud
        RENAME README COMPONENT skyhop-cloud)
# HAProxy in front of several data store servers on one database: the configuration that
# `./skyhop serve cloud --instances N` uses, with the server lines of three processes on this
# machine (ports 8766 to 8768), as an example to copy and edit (docs/cloud.md, Several servers).
set(SKYHOP_HAPROXY_SOURCE ${CMAKE_SOURCE_DIR}/servers/cloud/haproxy.cfg)
set(SKYHOP_HAPROXY_EXAMPLE ${CMAKE_BINARY_DIR}/generated/skyhop-cloud/haproxy.cfg)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SKYHOP_HAPROXY_SOURCE})
file(READ ${SKYHOP_HAPROXY_SOURCE} skyhop_haproxy)
file(WRITE ${SKYHOP_HAPROXY_EXAMPLE}
     "# The skyhop-cloud package's example: the configuration below with, at its end, the server\n"
     "# lines of three processes on this machine, each on one PostgreSQL database:\n"
     "#   skyhop-cloud --port 8766 --proxy-protocol --db postgresql://...   (8767, 8768 alike)\n"
     "#   SKYHOP_CLOUD_LISTEN=0.0.0.0:8765 haproxy -f haproxy.cfg\n"
     "${skyhop_haproxy}    # One line per skyhop-cloud process, each started with --proxy-protocol.\n"
     "    server s1 127.0.0.1:8766\n    server s2 127.0.0.1:8767\n    server s3 127.0.0.1:8768\n")
install(FILES ${SKYHOP_HAPROXY_EXAMPLE} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skyhop-cloud/examples
        COMPONENT skyhop-cloud)
install(FILES ${CMAKE_SOURCE_DIR}/docs/rooms.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skyhop-rooms
        RENAME README COMPONENT skyhop-rooms)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skyhop)
set(CPACK_PACKAGE_VENDOR "skyhop developers")
set(CPACK_PACKAGE_CONTACT "skyhop developers <dev@skyhop.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)  # the install code above sees the /usr prefix
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL skyhop skyhop-data skyhop-cloud skyhop-rooms)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://skyhop.example")

set(CPACK_DEBIAN_SKYHOP_PACKAGE_NAME skyhop)
set(CPACK_DEBIAN_SKYHOP_PACKAGE_SECTION games)
set(CPACK_DEBIAN_SKYHOP_PACKAGE_DEPENDS "skyhop-data (= ${PROJECT_VERSION}), fonts-dotgothic16")
# With the data store server beside it, the game hosts its leaderboards when none answers.
# Names in scripts the pixel font lacks are drawn from Noto Sans CJK when it is installed.
set(CPACK_DEBIAN_SKYHOP_PACKAGE_RECOMMENDS "skyhop-cloud, fonts-noto-cjk")
set(CPACK_COMPONENT_SKYHOP_DESCRIPTION "portrait climbing game for one finger\nA rabbit or a squirrel climbs two lanes of floating platforms while eagles and\ndragons cross the view: Time Attack, Endless, a tutorial and an online battle\nfor two devices, with cloud leaderboards. Includes the headless simulator.")

set(CPACK_DEBIAN_SKYHOP-DATA_PACKAGE_NAME skyhop-data)
set(CPACK_DEBIAN_SKYHOP-DATA_PACKAGE_SECTION games)
set(CPACK_DEBIAN_SKYHOP-DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_COMPONENT_SKYHOP-DATA_DESCRIPTION "scenes, sprites and sounds of the skyhop climbing game\nThe scene files, pixel-art sprites, sounds and music that the game plays and\nthat the data store server plays again when it verifies a posted run.")

set(CPACK_DEBIAN_SKYHOP-CLOUD_PACKAGE_NAME skyhop-cloud)
set(CPACK_DEBIAN_SKYHOP-CLOUD_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SKYHOP-CLOUD_PACKAGE_DEPENDS "skyhop-data (= ${PROJECT_VERSION}), adduser")
set(CPACK_DEBIAN_SKYHOP-CLOUD_PACKAGE_CONTROL_EXTRA
    "${SKYHOP_PACKAGING_DIR}/cloud/conffiles;${SKYHOP_PACKAGING_DIR}/cloud/postinst;${SKYHOP_PACKAGING_DIR}/cloud/prerm;${SKYHOP_PACKAGING_DIR}/cloud/postrm")
set(CPACK_COMPONENT_SKYHOP-CLOUD_DESCRIPTION "data store server of the skyhop climbing game\nServes the leaderboards and the house ads over HTTP and JSON, on SQLite or\nPostgreSQL, and plays posted runs again before their scores rank.")

set(CPACK_DEBIAN_SKYHOP-ROOMS_PACKAGE_NAME skyhop-rooms)
set(CPACK_DEBIAN_SKYHOP-ROOMS_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SKYHOP-ROOMS_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SKYHOP-ROOMS_PACKAGE_CONTROL_EXTRA
    "${SKYHOP_PACKAGING_DIR}/rooms/conffiles;${SKYHOP_PACKAGING_DIR}/rooms/postinst;${SKYHOP_PACKAGING_DIR}/rooms/prerm;${SKYHOP_PACKAGING_DIR}/rooms/postrm")
set(CPACK_COMPONENT_SKYHOP-ROOMS_DESCRIPTION "room server of the skyhop climbing game\nMatches players for online battles and relays their climbs over UDP.")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
include(CPack)
