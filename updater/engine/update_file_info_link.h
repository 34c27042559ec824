// The owning list of update records, in manifest order.
#pragma once

#include "engine/update_file_info.h"

class CUpdateFileInfoLink {
 public:
  CUpdateFileInfoLink() = default;
  // Frees what the owner did not clear, so that no record is ever lost.
  virtual ~CUpdateFileInfoLink();
  CUpdateFileInfoLink(const CUpdateFileInfoLink&) = delete;
  CUpdateFileInfoLink& operator=(const CUpdateFileInfoLink&) = delete;

  // Appends `record` (a copy, or the record itself when moved in); constant time.
  bool Append(UpdateFileInfo record);
  bool Clear();

  UpdateFileInfo* head = nullptr;

 private:
  UpdateFileInfo* tail_ = nullptr;
};
