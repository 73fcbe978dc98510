# The installed layout (also what the .deb holds):
#   bin/pelion32 pelion pelion-sim
#   lib/pelion32/libplotix.so            loaded at run time, found from bin/ (graphs/plotix_host)
#   share/pelion32/help/                 found from bin/ (platform/help_page)
#   share/applications/pelion32.desktop, share/icons/hicolor/scalable/apps/pelion32.svg
#   share/man/man1/pelion.1.gz pelion-sim.1.gz
# The programs link nothing of ours dynamically, so they need no RPATH; the
# library folder is a private one that the loader never searches.
set(PELION_INSTALL_BINDIR bin)
set(PELION_INSTALL_PRIVATE_LIBDIR lib/pelion32)
set(PELION_INSTALL_DATADIR share/pelion32)

install(TARGETS pelion32 pelion pelion-sim RUNTIME DESTINATION ${PELION_INSTALL_BINDIR})
install(TARGETS plotix LIBRARY DESTINATION ${PELION_INSTALL_PRIVATE_LIBDIR})

# The help pages: in the build tree beside the programs, installed to the data folder.
if(EXISTS ${PROJECT_SOURCE_DIR}/help)
  add_custom_target(pelion_help ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/help ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help
    COMMENT "Copying the help pages beside the programs" VERBATIM)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${PELION_INSTALL_DATADIR}/help)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/share/pelion32.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/share/pelion32.svg DESTINATION share/icons/hicolor/scalable/apps)

# Man pages, compressed as Debian keeps them (-n: no time stamp, so the
# package is the same from one build to the next).
find_program(PELION_GZIP gzip REQUIRED)
set(man_outputs "")
foreach(page pelion pelion-sim)
  set(in ${PROJECT_SOURCE_DIR}/docs/man/${page}.1)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh ${PELION_GZIP} ${in} ${out}
    DEPENDS ${in} VERBATIM)
  list(APPEND man_outputs ${out})
endforeach()
add_custom_target(pelion_man ALL DEPENDS ${man_outputs})
install(FILES ${man_outputs} DESTINATION share/man/man1)

# cpack -G DEB: package pelion32, its Depends taken from the Qt libraries the
# programs and the graph control link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME pelion32)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure, watch and read out multi-path acoustic flowmeters")
set(CPACK_PACKAGE_DESCRIPTION
  "Pelion32 configures, watches and reads out multi-path acoustic flowmeters of the 3640 and 2930/2930+ families. pelion is its command line, pelion-sim a meter simulator.")
set(CPACK_PACKAGE_CONTACT "Pelion32 maintainers <pelion32@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
