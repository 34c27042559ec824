/*
 * Names result codes through a switch generated from the LMU_ZIP_RESULTS list in the header.
 */
#include "archive/zip_result.h"

const char* ZipResultName(ZipResult result) {
  switch (result) {
#define LMU_ZIP_RESULT_NAME(name, value) \
  case ZipResult::name:                  \
    return #name;
    LMU_ZIP_RESULTS(LMU_ZIP_RESULT_NAME)
#undef LMU_ZIP_RESULT_NAME
  }
  return "unknown";
}
