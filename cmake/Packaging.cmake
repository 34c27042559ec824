# make dist: a Debian package of the Linux build (installed under /usr) and a
# zip of the Windows binaries, both through CPack.
set(LMU_DIST_TARGETS LMUpdate acm lmpublish lmpublish-fetch hook)
set(CPACK_PACKAGE_NAME lmupdate)
set(CPACK_PACKAGE_VENDOR "QUILLON")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Updater of the Lumora chat client, its package tools and the hook library")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Everything in the zip's root, as it sits beside the client.
  foreach(target IN LISTS LMU_DIST_TARGETS)
    if(TARGET ${target})
      install(TARGETS ${target} RUNTIME DESTINATION . LIBRARY DESTINATION .)
    endif()
  endforeach()
  # The shared libgcc of hook.dll on 32-bit Windows, and the thread library it needs.
  if(LMU_SHARED_LIBGCC_DLLS)
    install(FILES ${LMU_SHARED_LIBGCC_DLLS} DESTINATION .)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/SignWindows.cmake)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME LMUpdate-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME LMUpdate-${PROJECT_VERSION}-win32)
  endif()
else()
  include(GNUInstallDirs)
  install(TARGETS ${LMU_DIST_TARGETS}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "LMUpdate developers <lmupdate@localhost>")
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  # The libraries it links (zlib, libcurl, Qt 6) as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
