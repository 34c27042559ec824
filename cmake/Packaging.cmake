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
  # hook is the chat client's library, loaded by it alone: a private folder,
  # so it needs neither a soname of its own nor ldconfig.
  set(LMU_DEB_MAINTAINER "LMUpdate maintainers <maintainers@users.noreply.c-seed-2ae02c43.example>"
      CACHE STRING "The Debian package's maintainer, also signing its changelog")
  set(LMU_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/lmupdate)
  install(TARGETS ${LMU_DIST_TARGETS} RUNTIME DESTINATION bin LIBRARY DESTINATION ${LMU_PRIVATE_LIBDIR})
  # The manual pages run the programs: not those of the sanitizer build, which
  # is never packaged.
  if(NOT LMU_SANITIZE)
    include(cmake/DebianDocs.cmake)
    # make dist's lintian check on a package made from this build.
    add_test(NAME deb_lintian_test COMMAND ${CMAKE_SOURCE_DIR}/scripts/lint-deb --make ${CMAKE_BINARY_DIR})
    set_tests_properties(deb_lintian_test PROPERTIES TIMEOUT 300)
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LMU_DEB_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"LMUpdate brings an installed Lumora chat client up to date: it fetches the
update manifest Update.ini over HTTP or HTTPS, downloads each changed file as
a one-entry ZIP package (.acm), checks it by its CRC-32 and, for a signed
release, by the SHA-256 the release's signed list gives, installs it, and runs
and registers what the manifest asks for, with a small progress window or
silently.

The package tools: acm packs, unpacks and lists packages; lmpublish turns the
client's build folder into a release, signs it with an Ed25519 key, re-signs
it before it expires and verifies a release folder or a served one (through
lmpublish-fetch).

The hook library (libhook.so), the chat client's registry of named message
callbacks, is installed in a private folder for the client to load.")
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  # The libraries it links (zlib, libcurl, Qt 6) as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
