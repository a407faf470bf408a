# cmake --install: the game and the simulator into games/ (on PATH on Debian, where the package
# puts them), the servers into bin/, the data they read at run time into share/skyhop/
# (scenes/, assets/, settings.json, and the data store's classes.json and ads.json at its top).
# A program finds it from its own location (DataDir), so the installed tree may be moved as a
# whole. Each rule belongs to the package (packaging/packaging.cmake) that ships it.
install(TARGETS skyhop skyhop-sim RUNTIME DESTINATION games COMPONENT skyhop)
install(TARGETS skyhop-cloud RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT skyhop-cloud)
install(TARGETS skyhop-rooms RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT skyhop-rooms)
install(DIRECTORY scenes assets DESTINATION ${CMAKE_INSTALL_DATADIR}/skyhop COMPONENT skyhop-data)
install(FILES settings.json servers/cloud/classes.json servers/cloud/ads.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/skyhop COMPONENT skyhop-data)
