# What Debian asks of a package beside its programs: a manual page for each
# (made from its --help by help2man, with the sections of packaging/man/),
# the copyright file and the changelog, compressed as Debian wants them.
find_program(LMU_HELP2MAN help2man REQUIRED)
find_program(LMU_GZIP gzip REQUIRED)
set(LMU_DEB_DOCS ${CMAKE_BINARY_DIR}/debian-docs)
file(MAKE_DIRECTORY ${LMU_DEB_DOCS}/man)

# The changelog's newest entry is the version being packaged.
set(LMU_CHANGELOG ${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in)
file(STRINGS ${LMU_CHANGELOG} LMU_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT LMU_CHANGELOG_TOP MATCHES "^lmupdate \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "${LMU_CHANGELOG}: the first entry is not version ${PROJECT_VERSION}")
endif()
configure_file(${LMU_CHANGELOG} ${LMU_DEB_DOCS}/changelog @ONLY)
# -n: no name or time in the header, so the same text gives the same bytes.
add_custom_command(OUTPUT ${LMU_DEB_DOCS}/changelog.gz
  COMMAND ${LMU_GZIP} -9nkf ${LMU_DEB_DOCS}/changelog
  DEPENDS ${LMU_DEB_DOCS}/changelog)
set(LMU_DEB_DOC_FILES ${LMU_DEB_DOCS}/changelog.gz)

set(LMU_MAN_NAME_LMUpdate "bring an installed Lumora chat client up to date")
set(LMU_MAN_NAME_acm "make, unpack and list LMUpdate packages")
set(LMU_MAN_NAME_lmpublish "make, sign, re-sign and verify LMUpdate releases")
set(LMU_MAN_NAME_lmpublish-fetch "download a served LMUpdate release for lmpublish verify")
foreach(program IN ITEMS LMUpdate acm lmpublish lmpublish-fetch)
  set(page ${LMU_DEB_DOCS}/man/${program}.1)
  set(sections ${CMAKE_SOURCE_DIR}/packaging/man/${program}.h2m)
  # LMUpdate prints its usage on standard error.
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${LMU_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
            "--name=${LMU_MAN_NAME_${program}}" --include=${sections} --output=${page} $<TARGET_FILE:${program}>
    COMMAND ${LMU_GZIP} -9nf ${page}
    DEPENDS ${program} ${sections})
  list(APPEND LMU_DEB_DOC_FILES ${page}.gz)
  install(FILES ${page}.gz DESTINATION share/man/man1)
endforeach()
add_custom_target(lmu_debian_docs ALL DEPENDS ${LMU_DEB_DOC_FILES})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${LMU_DEB_DOCS}/changelog.gz
        DESTINATION share/doc/lmupdate)
