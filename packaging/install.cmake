# Install rules and the Debian package. Installed, `qk` is in bin/ and its
# menu program and modules in libexec/qk/; the programs find each other
# relative to their own location (platform/install_layout.h), so the tree
# can be installed under any prefix or DESTDIR.
include(GNUInstallDirs)
set(QK_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/qk)
set(QK_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/qk)

if(TARGET qk)
  install(TARGETS qk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS qk_exe RUNTIME DESTINATION ${QK_INSTALL_LIBEXECDIR})
# The window pass's twin, which qk_exe hands a window to: beside it.
if(TARGET qk_exe_window)
  install(TARGETS qk_exe_window RUNTIME DESTINATION ${QK_INSTALL_LIBEXECDIR})
endif()
foreach(module qkrender qkwindow)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${QK_INSTALL_LIBEXECDIR} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/examples/MENU.LB ${CMAKE_SOURCE_DIR}/examples/README.md
  DESTINATION ${QK_INSTALL_DATADIR}/examples)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/PAGES DESTINATION ${QK_INSTALL_DATADIR}/examples)
# The English twin of the example library.
install(FILES ${CMAKE_SOURCE_DIR}/examples/en/MENU.LB DESTINATION ${QK_INSTALL_DATADIR}/examples/en)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/en/PAGES DESTINATION ${QK_INSTALL_DATADIR}/examples/en)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/menu.png ${CMAKE_SOURCE_DIR}/docs/menu-en.png
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(QK_MAINTAINER "QK developers <qk@users.noreply.github.com>" CACHE STRING
  "The package's maintainer, in its changelog and control file")

# Man pages and the changelog are installed compressed, as Debian keeps them.
set(QK_GZ_DIR ${CMAKE_BINARY_DIR}/gz)
set(QK_GZ_FILES)
function(qk_gzip src name)
  add_custom_command(OUTPUT ${QK_GZ_DIR}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QK_GZ_DIR}
    COMMAND gzip -9n -c ${src} > ${QK_GZ_DIR}/${name}.gz
    DEPENDS ${src} VERBATIM)
  set(QK_GZ_FILES ${QK_GZ_FILES} ${QK_GZ_DIR}/${name}.gz PARENT_SCOPE)
endfunction()
qk_gzip(${CMAKE_SOURCE_DIR}/docs/qk.1 qk.1)
qk_gzip(${CMAKE_SOURCE_DIR}/docs/qk-library.5 qk-library.5)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
qk_gzip(${CMAKE_BINARY_DIR}/changelog changelog)
add_custom_target(qk_compressed_docs ALL DEPENDS ${QK_GZ_FILES})
install(FILES ${QK_GZ_DIR}/qk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QK_GZ_DIR}/qk-library.5.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES ${QK_GZ_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The editor item opens libraries in vim as CP932 with DOS line ends and
# keeps the end mark; Debian's vim reads vimfiles/ of the system's data.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vim/ftdetect/qklibrary.vim
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles/ftdetect)

# Shell completion, where Debian's bash-completion, zsh and fish look.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/completion/qk.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME qk)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/completion/_qk DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/completion/qk.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# The desktop's application menu starts the loop in its window.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/qk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/qk.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# cpack -G DEB: the package's shared-library dependencies are computed by
# dpkg-shlibdeps (packaging/cpack_config.cmake); the window module's (SDL2)
# are only recommended, as are the fonts: the terminal menu needs neither.
set(CPACK_PACKAGE_NAME qk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QK developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen menu launcher for the terminal")
# The synopsis is the summary above; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "QK keeps the commands you run often in a library file, shows them twenty
to a page on ten pages, runs the chosen one and comes back after it. It is
a PC-9801 launcher rebuilt for Linux: its library and batch files are
byte for byte those of the PC-98 program. It runs in any terminal, in a
window showing the 640 x 400 screen pixel for pixel, or headless for
automation and screenshots.")
set(CPACK_PACKAGE_CONTACT "${QK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(QK_SHLIBDEPS_FILES $<TARGET_FILE:qk_exe>)
foreach(t qk qkrender qk_exe_window)
  if(TARGET ${t})
    list(APPEND QK_SHLIBDEPS_FILES $<TARGET_FILE:${t}>)
  endif()
endforeach()
set(QK_SHLIBDEPS_WINDOW)
if(TARGET qkwindow)
  set(QK_SHLIBDEPS_WINDOW $<TARGET_FILE:qkwindow>)
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/cpack_shlibdeps.cmake
  CONTENT "set(QK_SHLIBDEPS_FILES \"${QK_SHLIBDEPS_FILES}\")
set(QK_SHLIBDEPS_WINDOW \"${QK_SHLIBDEPS_WINDOW}\")
set(QK_SHLIBDEPS_DIR \"${CMAKE_BINARY_DIR}/shlibdeps\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/cpack_config.cmake)
set(CPACK_QK_SHLIBDEPS_SCRIPT ${CMAKE_BINARY_DIR}/cpack_shlibdeps.cmake)
include(CPack)
