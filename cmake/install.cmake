# cmake --install: the four programs into bin/, the data they read at run time into
# share/skyhop/ (scenes/, assets/, settings.json, and the data store's classes.json and
# ads.json at its top). A program finds it from its own location (DataDir), so the installed
# tree may be moved as a whole.
install(TARGETS skyhop skyhop-sim skyhop-cloud skyhop-rooms RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY scenes assets DESTINATION ${CMAKE_INSTALL_DATADIR}/skyhop)
install(FILES settings.json servers/cloud/classes.json servers/cloud/ads.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/skyhop)
