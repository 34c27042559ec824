# Run by CPack before it zips the Windows binaries (after they were stripped):
# signs every .exe and .dll with osslsigncode when the environment names a
# certificate and its key (make dist SIGN_CERT=... SIGN_KEY=...).
set(cert "$ENV{LMU_SIGN_CERT}")
set(key "$ENV{LMU_SIGN_KEY}")
if(cert STREQUAL "" AND key STREQUAL "")
  return()
endif()
if(cert STREQUAL "" OR key STREQUAL "")
  message(FATAL_ERROR "signing needs both SIGN_CERT and SIGN_KEY")
endif()
find_program(OSSLSIGNCODE osslsigncode REQUIRED)
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.dll")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND ${OSSLSIGNCODE} sign -certs ${cert} -key ${key} -h sha256
                          -n "LMUpdate" -in ${binary} -out ${binary}.signed
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${binary}.signed ${binary})
endforeach()
